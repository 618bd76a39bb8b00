#include "engine/data/engine_helpers.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/path_helpers.h"
#include "engine/env/registry_text.h"
#include "platform/profile/profile.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
  return value;
}

TEST(JsonHelpersTest, MembersAsText) {
  const Json::Value record = Parse(R"({
    "count": 42, "negative": -7, "big": 4294967296, "price": 12.345, "whole": 3.0,
    "name": "标签 A", "at": "2024-05-01T08:30:15.123+08:00", "atz": "2024-05-01T08:30:15Z",
    "short": "2024-05-01T08:30", "date": "2024-05-01", "flag": true, "none": null,
    "list": [1], "object": {"a": 1}, "strValue": "2023-12-31T23:59:59"})");
  struct Case {
    const char* name;
    UString text;
    int integer;
  } cases[] = {
      {"count", u"42", 42},
      {"negative", u"-7", -7},
      {"big", u"4294967296", 0},
      {"price", u"12.35", 0},  // 12.345 is just above .345 in binary: rounds up
      {"whole", u"3.00", 0},
      {"name", u"标签 A", 0},
      {"at", u"2024-05-01 08:30:15", 0},
      {"atz", u"2024-05-01 08:30:15", 0},
      {"short", u"2024-05-01T08:30", 0},
      {"date", u"2024-05-01", 0},
      {"flag", u"", 0},
      {"none", u"", 0},
      {"list", u"", 0},
      {"object", u"", 0},
      {"missing", u"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonValueToText(record, c.name), c.text) << c.name;
    EXPECT_EQ(JsonGetInt(record, c.name), c.integer) << c.name;
  }
  EXPECT_EQ(JsonGetStrValue(record), u"2023-12-31 23:59:59");
  // Records that are not objects have no members.
  for (const char* text : {"[1, 2]", "\"strValue\"", "7", "null"}) {
    EXPECT_EQ(JsonGetStrValue(Parse(text)), u"") << text;
    EXPECT_EQ(JsonGetInt(Parse(text), "strValue"), 0) << text;
  }
}

TEST(TextHelpersTest, KeyValues) {
  struct Case {
    UString text, key, value;
  } cases[] = {
      {u"DSN=Labels;UID=admin;PWD=x", u"DSN=", u"Labels"},
      {u"UID=admin;DSN=Labels", u"DSN=", u"Labels"},
      {u"UID=admin", u"DSN=", u""},
      // ODBC compares keys without regard to case; a key is a whole key.
      {u"dsn=Labels", u"DSN=", u"Labels"},
      {u"XDSN=a;DSN=b", u"DSN=", u"b"},
      {u"PWD=aDSN=b;DSN=c", u"DSN", u"c"},
      {u"DSN=;UID=a", u"DSN=", u""},
      // A braced value is read whole, as written; "}}" inside stands for "}".
      {u"UID=u;PWD={a;b};DSN=x", u"PWD=", u"{a;b}"},
      {u"PWD={a;b}}c;DSN=y};DSN=x", u"DSN=", u"x"},
      {u"PWD={a;b}}c;DSN=y};DSN=x", u"PWD=", u"{a;b}}c;DSN=y}"},
      {u"PWD={never closed;DSN=x", u"DSN=", u""},
      {u" UID = u ;DSN=x", u"UID", u" u "},
  };
  for (const auto& c : cases) EXPECT_EQ(GetKeyValue(c.text, c.key), c.value) << platform::ToUtf8(c.text);
}

TEST(TextHelpersTest, SplitKeepsEmptyPieces) {
  struct Case {
    UString text;
    std::vector<UString> pieces;
  } cases[] = {
      {u"a,b,c", {u"a", u"b", u"c"}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u"a,", {u"a", u""}},
      {u",", {u"", u""}},
      {u"abc", {u"abc"}},
      {u"", {u""}},
  };
  for (const auto& c : cases) {
    std::vector<UString> pieces = {u"old"};
    EXPECT_EQ(SplitToStringArray(c.text, pieces, u','), static_cast<int>(c.pieces.size()));
    EXPECT_EQ(pieces, c.pieces) << platform::ToUtf8(c.text);
  }
}

TEST(TextHelpersTest, CentsAmounts) {
  struct Case {
    int cents;
    UString text;
  } cases[] = {{0, u"0"},        {1, u"0.01"},  {10, u"0.1"},   {100, u"1"},          {150, u"1.5"},
               {-205, u"-2.05"}, {1000, u"10"}, {-1, u"-0.01"}, {123456, u"1234.56"}, {1234567, u"12345.67"}};
  for (const auto& c : cases) EXPECT_EQ(FormatCentsAmount(c.cents), c.text) << c.cents;
}

TEST(TimeTextTest, LocalTimeTexts) {
  kvztest::ScopedTimeZone zone("CST-8");  // eight hours east of UTC, no daylight saving
  struct Case {
    std::int64_t time;
    UString text;
  } cases[] = {
      {0, u"1970-01-01 08:00:00"},
      {1700000000, u"2023-11-15 06:13:20"},
      {-86400, u"1969-12-31 08:00:00"},
      {INT64_MAX, u"0000-00-00 -1:-1:-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeText(c.time), c.text) << c.time;
  const UString now = GetNowText();
  ASSERT_EQ(now.size(), 19u);
  EXPECT_EQ(now.substr(0, 2), u"20");
  EXPECT_EQ(now[10], u' ');
}

TEST(TextFileHelpersTest, WrittenTextReadsBackWithoutLineBreaks) {
  const UString path = JoinPath(platform::FromUtf8(kvztest::MakeTempDir("txt")), u"\\sub.txt");
  EXPECT_TRUE(WriteTextFileUtf8(path, u"<doc a=\"中文\">\r\n  <x/>\r\n</doc>"));
  EXPECT_EQ(kvztest::ReadFileBytes(platform::ToUtf8(path)).substr(0, 4), "\xEF\xBB\xBF<");
  UString text = u"old";
  EXPECT_TRUE(ReadTextFileLines(path, text));
  EXPECT_EQ(text, u"<doc a=\"中文\">  <x/></doc>");
  EXPECT_FALSE(ReadTextFileLines(path + u".missing", text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(WriteTextFileUtf8(path + u".missing/x", u"x"));
}

// The profile values the registry test writes, removed again after it.
class RegistryTextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::Profile(MachineProfilePath()).Remove(kMachineKey, u"CLSID");
    platform::Profile::User().Remove(kDesignerKey, u"InstallPath");
  }
  static constexpr const char16_t* kMachineKey = u"SOFTWARE\\plvr\\3F2504E0-4F89-11D3-9A0C-0305E82C3301";
  static constexpr const char16_t* kDesignerKey = u"Software\\Mirovad\\Designer";
};

TEST_F(RegistryTextTest, ProfilesStandInForTheRegistry) {
  const UString key = kMachineKey;
  EXPECT_EQ(RegReadString(RegistryRoot::kLocalMachine, key, u"CLSID"), u"");
  platform::Profile machine(MachineProfilePath());
  ASSERT_TRUE(machine.WriteString(key, u"CLSID", u"machine-value"));
  EXPECT_EQ(RegReadString(RegistryRoot::kLocalMachine, platform::ToLower(key), u"clsid"), u"machine-value");
  EXPECT_EQ(RegReadString(RegistryRoot::kCurrentUser, key, u"CLSID"), u"");

  ASSERT_TRUE(platform::Profile::User().WriteString(kDesignerKey, u"InstallPath", u"/opt/d"));
  EXPECT_EQ(RegReadString(RegistryRoot::kCurrentUser, u"software\\mirovad\\designer", u"installpath"),
            u"/opt/d");
  EXPECT_EQ(RegReadString(RegistryRoot::kCurrentUser, u"Software\\Mirovad\\Designer", u"Version"), u"");
  EXPECT_EQ(RegReadString(RegistryRoot::kCurrentUser, u"Software\\Other", u"InstallPath"), u"");
}

}  // namespace
