// The two places a script talks to a person: MsgBox and InputBox. The host
// connects an implementation only while a GUI is running; without one the
// functions return what pressing Enter would (the default button, the
// default text), so a print never waits for a dialog nobody sees.
#pragma once

#include <optional>

#include "platform/text/ustring.h"

namespace platform::script {

class ScriptDialogs {
 public:
  virtual ~ScriptDialogs() = default;
  // Shows `prompt` with the buttons and icon of `buttons` (the MsgBox
  // flags); returns the button chosen: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
  // 5 Ignore, 6 Yes, 7 No.
  virtual int MessageBox(const UString& prompt, int buttons, const UString& title) = 0;
  // Asks for a line of text; nullopt when the person cancels.
  virtual std::optional<UString> InputBox(const UString& prompt, const UString& title,
                                          const UString& default_text) = 0;
};

// The button a message box with these flags has as its default.
int DefaultMessageBoxResult(int buttons);

}  // namespace platform::script
