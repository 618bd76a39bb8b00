// Where the client keeps its saved login (the account, the machine it was
// saved on and the password, as ComposeSavedLoginText writes them). The
// text goes into the desktop's Secret Service through libsecret when a
// session keyring answers; otherwise it is enciphered (AES-256-GCM) under
// a random key of the user's own, kept in a file beside the profile that
// only the user may read. The profile then holds only which of the two it
// is, never anything a reader of profile.ini alone could turn back into
// the password.
//
// Earlier versions kept the text in the profile enciphered under a key
// built into the library; such a text is read once, and its caller writes
// it anew (the client without the password when auto-login is off).
#pragma once

#include <string>

#include "platform/text/ustring.h"

namespace platform {
class Profile;
}

class CTqzLoginVault {
 public:
  // The vault of a profile; use_keyring false keeps the Secret Service out
  // (the key file is used alone).
  CTqzLoginVault(platform::Profile& profile, bool use_keyring);

  // Keeps the text; false when neither place took it (the profile then
  // holds no login).
  bool Store(const platform::UString& text);
  // The kept text, empty when there is none or it cannot be read. A text
  // kept the old way is read as it is and stays there until the caller
  // keeps it anew (Store takes the old value away); *old_form, when given,
  // tells which.
  platform::UString Load(bool* old_form = nullptr);

  // The key file beside the profile.
  const std::string& key_file() const { return m_keyFile; }

 private:
  bool StoreInKeyring(const platform::UString& text);
  bool LookUpInKeyring(platform::UString& text) const;
  void ClearKeyring();
  // Enciphers under the key file's key (made when missing); empty on
  // failure.
  platform::UString SealWithKeyFile(const platform::UString& text);
  // Deciphers a sealed text; false when it does not open.
  bool OpenWithKeyFile(const platform::UString& sealed, platform::UString& text) const;

  platform::Profile& m_profile;
  bool m_useKeyring;
  std::string m_keyFile;
};
