/*
 * Checks the setting cipher against openssl: RC4 under the MD5 digest of a password's UTF-8 bytes,
 * Base64 for setting text, and passwords read from the user profile with built-in defaults. The
 * fixture removes both password keys after each test so the next test starts from the defaults.
 */
#include "engine/core/setting_cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/digest.h"
#include "engine/core/text_codecs.h"
#include "platform/profile/profile.h"
#include "tests/support/required_tool.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

// The RC4 key of a password as hex: its MD5 digest.
std::string KeyHex(const UString& password) {
  // The password is hashed as UTF-8 and written as 32 hex digits plus a terminator, the form
  // openssl's -K option takes.
  const std::string bytes = platform::ToUtf8(password);
  CMD5Encode md5;
  md5.Update(bytes.data(), bytes.size());
  unsigned char digest[16];
  md5.Final(digest);
  char hex[33];
  Md5DigestToHex(digest, hex);
  return hex;
}

// The bytes openssl's RC4 (legacy provider) makes of plain under the key.
std::string OpensslRc4(const std::string& key_hex, const std::string& plain) {
  const std::string dir = kvztest::MakeTempDir("rc4");
  kvztest::WriteFileBytes(dir + "/in", plain);
  // With -K and -nosalt, openssl uses the given key as it is, with no derivation, so its output is
  // the RC4 stream applied to plain alone.
  const std::string command = "openssl enc -rc4 -provider legacy -provider default -nosalt -K " + key_hex +
                              " -in '" + dir + "/in' -out '" + dir + "/out' 2>&1";
  std::string messages;
  // On failure the returned marker carries openssl's messages, so the failing comparison shows
  // why.
  if (kvztest::RunShell(command, &messages) != 0) return "<openssl failed: " + messages + ">";
  return kvztest::ReadFileBytes(dir + "/out");
}

std::string Decode(const UString& text) {
  unsigned char* raw = nullptr;
  int length = 0;
  DecodeBase64Text(text, &raw, &length);
  std::string bytes(reinterpret_cast<char*>(raw), static_cast<size_t>(length));
  std::free(raw);
  return bytes;
}

class SettingCipherTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::Profile::User().Remove(u"Settings", u"TextCipherKey");
    platform::Profile::User().Remove(u"Settings", u"DesignerArgumentKey");
  }
};

TEST_F(SettingCipherTest, Rc4MatchesOpenssl) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("openssl", "version"));
  const struct {
    UString password;
    std::string plain;
  } cases[] = {
      {u"Key", "Plaintext"},
      {u"Lw9TcZ4pNb6", "C:/labels/a.mvdx|1786000000"},
      {u"密码", std::string(300, 'x')},  // longer than the key schedule
      {u"", "\x01\x02\x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain.substr(0, 20));
    std::string buffer = c.plain;
    const int n = static_cast<int>(buffer.size());
    // Success returns the byte count. The fourth argument is the length here as well, since
    // ArgumentChecks shows that one below the second gives 0.
    ASSERT_EQ(Rc4EncryptWithPassword(reinterpret_cast<unsigned char*>(buffer.data()), n, c.password, n), n);
    EXPECT_EQ(buffer, OpensslRc4(KeyHex(c.password), c.plain));
    // The same operation deciphers.
    Rc4EncryptWithPassword(reinterpret_cast<unsigned char*>(buffer.data()), n, c.password, n);
    EXPECT_EQ(buffer, c.plain);
  }
}

TEST_F(SettingCipherTest, SettingTextIsBase64OfOpensslRc4UnderTheConfiguredPassword) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("openssl", "version"));
  // The empty password skips the write, so the first pass uses the default. Both the default and
  // ab12CD34 are eight characters long.
  for (const UString& password : {UString(), UString(u"ab12CD34")}) {
    if (!password.empty()) {
      ASSERT_TRUE(platform::Profile::User().WriteString(u"Settings", u"TextCipherKey", password));
    }
    EXPECT_EQ(SettingCipherPassword().size(), 8u);
    const UString text = u"打印机 admin";
    const UString cipher = EncryptSettingText(text);
    // The cipher is checked against openssl byte for byte after Base64 decoding, not only
    // round-tripped.
    EXPECT_EQ(Decode(cipher), OpensslRc4(KeyHex(SettingCipherPassword()), platform::ToUtf8(text)));
    EXPECT_EQ(DecryptSettingText(cipher), text);
  }
}

TEST_F(SettingCipherTest, RoundTripsAndLengths) {
  const UString texts[] = {
      u"a", u"ab", u"abc", u"secret-Password_1", u"中文密码", u"😀 emoji", UString(500, u'z')};
  for (const auto& text : texts) {
    const UString cipher = EncryptSettingText(text);
    const size_t n = platform::ToUtf8(text).size();
    // The result is padded Base64 of the UTF-8 bytes: "abc" gives 4 characters, and the four
    // Chinese characters, 12 bytes, give 16.
    EXPECT_EQ(cipher.size(), (n + 2) / 3 * 4);
    EXPECT_NE(cipher, text);
    EXPECT_EQ(DecryptSettingText(cipher), text);
  }
  EXPECT_EQ(EncryptSettingText(u""), u"");
  EXPECT_EQ(DecryptSettingText(u""), u"");
  // Text stops at an embedded zero, so this enciphers as "ab" alone.
  EXPECT_EQ(EncryptSettingText(UString(u"ab\0cd", 5)), EncryptSettingText(u"ab"));
}

TEST_F(SettingCipherTest, FailedDecipherGivesEmptyText) {
  const UString cipher = EncryptSettingText(u"Ünïcödé password 中文");
  const UString inputs[] = {
      cipher.substr(0, cipher.size() - 1),             // not a multiple of 4
      cipher.substr(0, 4) + u"\n" + cipher.substr(4),  // line break inside
      u"not base64!",
      u"AAAA",  // deciphers to bytes that are not the stored text
  };
  for (const auto& input : inputs) EXPECT_EQ(DecryptSettingText(input), u"") << platform::ToUtf8(input);
  // A different password: the bytes are not UTF-8 (or hold a zero).
  ASSERT_TRUE(platform::Profile::User().WriteString(u"Settings", u"TextCipherKey", u"Other123"));
  // Deciphering reads the current setting, so after the key changes the same cipher deciphers to
  // empty text.
  EXPECT_EQ(DecryptSettingText(cipher), u"");
}

TEST_F(SettingCipherTest, PasswordsAreSettingsWithDefaults) {
  EXPECT_EQ(SettingCipherPassword().size(), 8u);
  EXPECT_EQ(DesignerArgumentPassword().size(), 11u);
  // The write uses lower-case section and key names, and DesignerArgumentPassword still reads the
  // value back.
  ASSERT_TRUE(platform::Profile::User().WriteString(u"settings", u"designerargumentkey", u"Mine"));
  EXPECT_EQ(DesignerArgumentPassword(), u"Mine");
  const UString a = EncryptTextToBase64(u"argument", DesignerArgumentPassword());
  const UString b = EncryptTextToBase64(u"argument", u"Other");
  EXPECT_NE(a, b);
}

TEST(Rc4KeyTest, ArgumentChecks) {
  unsigned char buffer[4] = {1, 2, 3, 4};
  // A null buffer, a zero length and a fourth argument below the length each give 0 and leave the
  // buffer as it was.
  EXPECT_EQ(Rc4EncryptWithPassword(nullptr, 4, u"k", 4), 0);
  EXPECT_EQ(Rc4EncryptWithPassword(buffer, 0, u"k", 4), 0);
  EXPECT_EQ(Rc4EncryptWithPassword(buffer, 4, u"k", 3), 0);
  EXPECT_EQ(DecryptWithFixedPassword(nullptr, 4), 0);
  EXPECT_EQ(DecryptWithFixedPassword(buffer, 0), 0);
  EXPECT_EQ(buffer[0], 1);
  CRc4Key key;
  // A key applies only between Derive and Release.
  EXPECT_FALSE(key.Apply(buffer, 4));
  key.Derive("k", 1);
  EXPECT_TRUE(key.Apply(buffer, 4));
  key.Release();
  EXPECT_FALSE(key.Apply(buffer, 4));
}

}  // namespace
