// The wait cursor held while a dialog waits for the web service.
#pragma once

#include <QApplication>

class CTqzWaitCursor {
 public:
  CTqzWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CTqzWaitCursor() { QApplication::restoreOverrideCursor(); }
  CTqzWaitCursor(const CTqzWaitCursor&) = delete;
  CTqzWaitCursor& operator=(const CTqzWaitCursor&) = delete;
};
