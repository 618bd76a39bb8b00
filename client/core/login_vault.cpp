#include "client/core/login_vault.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/setting_cipher.h"
#include "engine/core/text_codecs.h"
#include "platform/profile/profile.h"

using platform::UString;

namespace {

constexpr char16_t kSettingsSection[] = u"Settings";
// Where the login is now: kKeyringMark, or kSealedPrefix and the sealed
// text.
constexpr char16_t kVaultValue[] = u"ParvexLogin";
constexpr char16_t kKeyringMark[] = u"keyring";
constexpr char16_t kSealedPrefix[] = u"sealed:";
// The old value: the login enciphered under the library's built-in key.
constexpr char16_t kOldSavedLoginValue[] = u"ParvexUID";
constexpr char kKeyFileName[] = "login.key";
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr mode_t kOwnerOnly = 0600;

const SecretSchema* LoginSchema() {
  static const SecretSchema schema = {
      "cn.mirovad.TamrixPrint.Login",
      SECRET_SCHEMA_NONE,
      {{"profile", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// A session bus to ask: without one libsecret would try to start a bus of
// its own, which on a machine without a desktop can hang or fail slowly.
bool SessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Reads the key file; false when it is missing, not the user's own or not
// a key. A key file anyone else may read or write is no secret: it is
// refused, and a new one replaces it at the next save.
bool ReadKey(const std::string& path, std::array<unsigned char, kKeyBytes>& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  const bool own = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                   (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeyBytes);
  const bool read = own && ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  return read;
}

// Makes a new random key file (mode 0600, written whole, then renamed over
// any old one); false on failure.
bool MakeKey(const std::string& path, std::array<unsigned char, kKeyBytes>& key) {
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
  const std::string fresh = path + ".new";
  ::unlink(fresh.c_str());
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(fresh.c_str(), path.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace

CTqzLoginVault::CTqzLoginVault(platform::Profile& profile, bool use_keyring)
    : m_profile(profile), m_useKeyring(use_keyring) {
  const std::string& path = m_profile.path();
  const std::size_t slash = path.find_last_of('/');
  m_keyFile = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + kKeyFileName;
}

bool CTqzLoginVault::Store(const UString& text) {
  m_profile.Remove(kSettingsSection, kOldSavedLoginValue);
  if (StoreInKeyring(text)) return m_profile.WriteString(kSettingsSection, kVaultValue, kKeyringMark);
  ClearKeyring();
  const UString sealed = SealWithKeyFile(text);
  if (sealed.empty()) {
    m_profile.Remove(kSettingsSection, kVaultValue);
    return false;
  }
  return m_profile.WriteString(kSettingsSection, kVaultValue, kSealedPrefix + sealed);
}

UString CTqzLoginVault::Load(bool* old_form) {
  if (old_form != nullptr) *old_form = false;
  const UString kept = m_profile.GetString(kSettingsSection, kVaultValue);
  UString text;
  if (kept == kKeyringMark) {
    if (LookUpInKeyring(text)) return text;
    return {};
  }
  if (kept.rfind(kSealedPrefix, 0) == 0) {
    if (OpenWithKeyFile(kept.substr(std::char_traits<char16_t>::length(kSealedPrefix)), text)) return text;
    return {};
  }
  const std::optional<UString> old = m_profile.Find(kSettingsSection, kOldSavedLoginValue);
  if (!old) return {};
  text = DecryptSettingText(*old);
  // A value that does not decipher is no login, and is left as it was.
  if (old_form != nullptr) *old_form = !text.empty();
  return text;
}

bool CTqzLoginVault::StoreInKeyring(const UString& text) {
  if (!m_useKeyring || !SessionBusKnown()) return false;
  GError* error = nullptr;
  const std::string secret = platform::ToUtf8(text);
  const gboolean stored = secret_password_store_sync(LoginSchema(), SECRET_COLLECTION_DEFAULT,
                                                     "TamrixPrint saved login", secret.c_str(), nullptr,
                                                     &error, "profile", m_profile.path().c_str(), nullptr);
  if (error != nullptr) g_error_free(error);
  return stored != FALSE;
}

bool CTqzLoginVault::LookUpInKeyring(UString& text) const {
  if (!m_useKeyring || !SessionBusKnown()) return false;
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(LoginSchema(), nullptr, &error, "profile",
                                              m_profile.path().c_str(), nullptr);
  if (error != nullptr) g_error_free(error);
  if (secret == nullptr) return false;
  text = platform::FromUtf8(secret);
  secret_password_free(secret);
  return true;
}

void CTqzLoginVault::ClearKeyring() {
  if (!m_useKeyring || !SessionBusKnown()) return;
  GError* error = nullptr;
  secret_password_clear_sync(LoginSchema(), nullptr, &error, "profile", m_profile.path().c_str(), nullptr);
  if (error != nullptr) g_error_free(error);
}

UString CTqzLoginVault::SealWithKeyFile(const UString& text) {
  std::array<unsigned char, kKeyBytes> key{};
  if (!ReadKey(m_keyFile, key) && !MakeKey(m_keyFile, key)) return {};
  const std::string plain = platform::ToUtf8(text);
  std::vector<unsigned char> sealed(kNonceBytes + plain.size() + kTagBytes);
  unsigned char* nonce = sealed.data();
  unsigned char* body = nonce + kNonceBytes;
  if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) return {};
  CipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  int last = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + length, &last) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          body + plain.size()) != 1)
    return {};
  UString out;
  Base64EncodeToText(sealed.data(), static_cast<int>(sealed.size()), out);
  return out;
}

bool CTqzLoginVault::OpenWithKeyFile(const UString& sealed_text, UString& text) const {
  std::array<unsigned char, kKeyBytes> key{};
  if (!ReadKey(m_keyFile, key)) return false;
  const std::string encoded = platform::ToUtf8(sealed_text);
  std::vector<unsigned char> sealed(
      static_cast<std::size_t>(Base64DecodedSize(static_cast<int>(encoded.size()))));
  int size = 0;
  if (sealed.empty() || Base64Decode(encoded.c_str(), sealed.data(), &size) != 0 ||
      static_cast<std::size_t>(size) < kNonceBytes + kTagBytes)
    return false;
  const std::size_t body_size = static_cast<std::size_t>(size) - kNonceBytes - kTagBytes;
  const unsigned char* nonce = sealed.data();
  const unsigned char* body = nonce + kNonceBytes;
  std::vector<unsigned char> tag(body + body_size, body + body_size + kTagBytes);
  std::string plain(body_size, '\0');
  CipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  int last = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, body,
                        static_cast<int>(body_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &last) != 1)
    return false;
  text = platform::FromUtf8(plain);
  return true;
}
