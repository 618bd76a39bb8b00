/*
 * Tests reading of machine identity: the UUID from a product file, rejection of placeholder UUIDs,
 * new GUID text, an OS description line built from os-release, locale and kernel fields, bitness,
 * and the derived machine-wide and fallback ids. The fixture points every source at paths in a
 * fresh temporary directory, sets fixed kernel strings and removes the stored id from the user
 * profile, so each test starts with no files at all. Tests create files through Write and change
 * the kernel fields through SetKernel before querying; TearDown puts the saved sources back.
 */
#include "engine/core/machine_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/profile/profile.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

// Points every source at files of the test's own and restores the system's
// afterwards.
class MachineIdentityTest : public ::testing::Test {
 protected:
  // The current sources are saved before being replaced so that TearDown can restore them, even
  // after a failed assertion.
  void SetUp() override {
    saved_ = GetMachineIdentitySources();
    dir_ = kvztest::MakeTempDir("machine");
    MachineIdentitySources sources;
    sources.product_uuid_path = dir_ + "/product_uuid";
    sources.machine_id_path = dir_ + "/machine-id";
    // Two os-release paths: the first is read when present, and the second only when the first is
    // missing.
    sources.os_release_paths = {dir_ + "/os-release", dir_ + "/usr-os-release"};
    sources.locale_paths = {dir_ + "/locale"};
    sources.kernel_release = "6.1.0-18-amd64";
    sources.kernel_version = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)";
    sources.kernel_machine = "x86_64";
    SetMachineIdentitySources(sources);
    // The stored fallback id is removed so FallbackIdChain starts with none; it is removed here in
    // lower case but read back later as "Settings"/"MID", and the test expects both spellings to
    // reach the same entry.
    platform::Profile::User().Remove(u"settings", u"mid");
  }
  void TearDown() override { SetMachineIdentitySources(saved_); }

  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(kvztest::WriteFileBytes(dir_ + "/" + name, text));
  }
  // Reads the current sources first so that only the three kernel fields change and the temporary
  // paths remain.
  void SetKernel(const std::string& release, const std::string& version, const std::string& machine) {
    MachineIdentitySources sources = GetMachineIdentitySources();
    sources.kernel_release = release;
    sources.kernel_version = version;
    sources.kernel_machine = machine;
    SetMachineIdentitySources(sources);
  }

  MachineIdentitySources saved_;
  std::string dir_;
};

TEST_F(MachineIdentityTest, ProductUuidIsReadInUpperCaseWhenWellFormed) {
  // Nothing has been written yet, so the product file is missing and the answer is empty.
  EXPECT_EQ(QueryMachineUuid(), u"");  // unreadable
  struct Case {
    std::string file;
    UString uuid;
  } cases[] = {
      {"4c4c4544-0042-3510-8052-b4c04f4e4d32\n", u"4C4C4544-0042-3510-8052-B4C04F4E4D32"},
      {"  4C4C4544-0042-3510-8052-B4C04F4E4D32  \n", u"4C4C4544-0042-3510-8052-B4C04F4E4D32"},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff\n", u"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
      {"Not Settable\n", u""},
      {"4c4c4544-0042-3510-8052-b4c04f4e4d3\n", u""},
      {"4c4c4544+0042-3510-8052-b4c04f4e4d32\n", u""},
      {"", u""},
  };
  // Each case overwrites the same file. Accepted text is trimmed and upper-cased; a short UUID, a
  // wrong separator, other text or an empty file all give empty.
  for (const auto& c : cases) {
    Write("product_uuid", c.file);
    EXPECT_EQ(QueryMachineUuid(), c.uuid) << c.file;
  }
}

TEST_F(MachineIdentityTest, PlaceholderUuidsAreRejectedExactly) {
  struct Case {
    UString uuid;
    bool invalid;
  } cases[] = {
      {u"03000200-0400-0500-0006-000700080009", true},
      {u"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", true},
      {u"FEFEFEFE-FEFE-FEFE-FEFE-FEFEFEFEFEFE", true},
      {u"00000000-0000-0000-0000-000000000000", true},
      {u"88888888-8788-8888-8888-878888888888", true},
      {u"01010101-0101-0101-0101-010101010101", true},
      {u"11111111-1111-1111-1111-111111111111", true},
      {u"ffffffff-ffff-ffff-ffff-ffffffffffff", false},
      {u"fefefefe-fefe-fefe-fefe-fefefefefefe", false},
      {u"4C4C4544-0042-3510-8052-B4C04F4E4D32", false},
      {u"", false},
  };
  // Only the upper-case forms are expected to be rejected; the same patterns in lower case pass,
  // as does the empty string.
  for (const auto& c : cases) EXPECT_EQ(IsInvalidMachineUuid(c.uuid), c.invalid) << platform::ToUtf8(c.uuid);
}

TEST_F(MachineIdentityTest, NewGuidStringsAreLowerCaseAndDistinct) {
  const UString a = NewGuidString(), b = NewGuidString();
  EXPECT_NE(a, b);
  for (const UString& g : {a, b}) {
    ASSERT_EQ(g.size(), 36u);
    for (size_t i = 0; i < g.size(); ++i) {
      // Hyphens at 8, 13, 18 and 23 give the 8-4-4-4-12 layout of 36 characters.
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ(g[i], u'-');
      } else {
        EXPECT_TRUE((g[i] >= u'0' && g[i] <= u'9') || (g[i] >= u'a' && g[i] <= u'f')) << platform::ToUtf8(g);
      }
    }
  }
}

// The expected line is PRETTY_NAME (or NAME and VERSION_ID joined), bitness, the kernel release,
// the build taken from the number after '#' in the kernel version ("#1 SMP" gives 1), and a number
// chosen from LANG's locale, 0 when the locale is unknown.
TEST_F(MachineIdentityTest, OsDescriptionFromOsReleaseKernelAndLocale) {
  struct Case {
    std::string os_release;
    std::string locale;
    std::string machine;
    UString line;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "LANG=zh_CN.UTF-8\n",
       "x86_64", u"Debian GNU/Linux 12 (bookworm), 64-bit Linux 6.1.0-18-amd64 (build 1) 2052"},
      {"NAME='Ubuntu'\nVERSION_ID='22.04'\n", "LANG=\"en_GB.UTF-8\"\n", "aarch64",
       u"Ubuntu 22.04, 64-bit Linux 6.1.0-18-amd64 (build 1) 2057"},
      {"PRETTY_NAME=\"Quote \\\"Q\\\" OS\"\n", "# comment\nLANG=C.UTF-8\n", "x86_64",
       u"Quote \"Q\" OS, 64-bit Linux 6.1.0-18-amd64 (build 1) 1033"},
      {"PRETTY_NAME=Mini\n", "LANG=zh_TW.Big5\n", "x86_64",
       u"Mini, 64-bit Linux 6.1.0-18-amd64 (build 1) 1028"},
      {"PRETTY_NAME=Mini\n", "LANG=fr_CA.UTF-8\n", "x86_64",
       u"Mini, 64-bit Linux 6.1.0-18-amd64 (build 1) 1036"},
      {"PRETTY_NAME=Mini\n", "LANG=xx_YY.UTF-8\n", "x86_64",
       u"Mini, 64-bit Linux 6.1.0-18-amd64 (build 1) 0"},
  };
  for (const auto& c : cases) {
    Write("os-release", c.os_release);
    Write("locale", c.locale);
    SetKernel("6.1.0-18-amd64", "#1 SMP", c.machine);
    EXPECT_EQ(GetOsDescription(), c.line);
  }
}

// With neither os-release file present the description is plain "Linux"; a kernel version without
// '#' gives build 0.
TEST_F(MachineIdentityTest, OsDescriptionFallsBackToSecondFileAndPlainLinux) {
  Write("locale", "LANG=ja_JP.UTF-8\n");
  SetKernel("5.10.0", "#42 SMP", "x86_64");
  EXPECT_EQ(GetOsDescription(), u"Linux, 64-bit Linux 5.10.0 (build 42) 1041");
  Write("usr-os-release", "PRETTY_NAME=\"From usr\"\n");
  EXPECT_EQ(GetOsDescription(), u"From usr, 64-bit Linux 5.10.0 (build 42) 1041");
  SetKernel("5.10.0", "no build", "x86_64");
  EXPECT_EQ(GetOsDescription(), u"From usr, 64-bit Linux 5.10.0 (build 0) 1041");
}

// In a 64-bit process IsWow64 is false whatever the kernel; in a 32-bit process it follows the
// kernel machine: false for i686, true for x86_64.
TEST_F(MachineIdentityTest, BitnessFollowsProcessAndKernel) {
  SetKernel("6.1.0", "#1", "i686");
  if (sizeof(void*) == 8) {
    EXPECT_FALSE(IsWow64());
  } else {
    EXPECT_FALSE(IsWow64());
    SetKernel("6.1.0", "#1", "x86_64");
    EXPECT_TRUE(IsWow64());
  }
}

TEST_F(MachineIdentityTest, MachineWideIdIsDerivedNotTheMachineIdItself) {
  // A missing machine-id file and the text "uninitialized" both give an empty id.
  EXPECT_EQ(GetMachineWideId(), u"");
  Write("machine-id", "uninitialized\n");
  EXPECT_EQ(GetMachineWideId(), u"");
  const std::string machine_id = "0123456789abcdef0123456789abcdef";
  Write("machine-id", machine_id + "\n");
  const UString id = GetMachineWideId();
  ASSERT_EQ(id.size(), 36u);
  // Character 14 is the UUID version digit and character 19 the variant, so the id must be a
  // name-based UUID. The next check makes sure no part of the raw machine id shows through.
  EXPECT_EQ(id[14], u'3');  // name-based MD5 UUID
  EXPECT_TRUE(id[19] == u'8' || id[19] == u'9' || id[19] == u'a' || id[19] == u'b');
  EXPECT_EQ(platform::ToUtf8(id).find("0123456789"), std::string::npos);
  EXPECT_EQ(GetMachineWideId(), id);  // stable
  Write("machine-id", "fedcba9876543210fedcba9876543210\n");
  EXPECT_NE(GetMachineWideId(), id);
}

// With no machine-wide id, a new GUID is made and stored in the user profile, and a second call
// returns the stored value instead of making another.
TEST_F(MachineIdentityTest, FallbackIdChain) {
  // No machine-wide id: a new GUID, stored and then returned again.
  const UString first = GetFallbackMachineId();
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(platform::Profile::User().GetString(u"Settings", u"MID"), first);
  EXPECT_EQ(GetFallbackMachineId(), first);
  // A machine-wide id wins over the stored one.
  Write("machine-id", "0123456789abcdef0123456789abcdef\n");
  // Once a machine id exists, the derived machine-wide id is returned, and the GUID stored earlier
  // stays in the profile unchanged.
  EXPECT_EQ(GetFallbackMachineId(), GetMachineWideId());
  EXPECT_EQ(platform::Profile::User().GetString(u"settings", u"mid"), first);
}

}  // namespace
