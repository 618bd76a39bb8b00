// The wait cursor over the whole program while a service call or another
// slow step runs on the user-interface thread.
#pragma once

class CTqzWaitCursor {
 public:
  // Shows the wait cursor until the object goes.
  CTqzWaitCursor();
  ~CTqzWaitCursor();
  CTqzWaitCursor(const CTqzWaitCursor&) = delete;
  CTqzWaitCursor& operator=(const CTqzWaitCursor&) = delete;
};
