// The saved login's plain text, before it is enciphered into the profile:
// the account, the machine id it was saved on and the password.
//
// Older files hold "account|machine|password" as it is, so a '|' inside the
// account or the password cut it short. We write a marked form instead, in
// which '|' and '\' inside a part are escaped with '\'; both forms are read.
#pragma once

#include "platform/text/ustring.h"

struct CTqzSavedLogin {
  platform::UString account;
  platform::UString machine_id;
  platform::UString password;
};

// The marked, escaped text of a saved login.
platform::UString ComposeSavedLoginText(const CTqzSavedLogin& login);

// The saved login of a text in either form. In the old form the parts are
// split at '|' and a missing part is empty.
CTqzSavedLogin ParseSavedLoginText(platform::UStringView text);
