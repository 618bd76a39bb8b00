// The record exports: searching a record, choosing the current record and
// moving on after a print, on documents opened through the exports with
// their bound text data; the one-shot print's record search.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "engine/print/printer.h"
#include "tests/support/test_env.h"

namespace {

// The bound-records template in a new folder with its data file beside it
// (the template names a Windows path, so the file is found by its name).
// The search settings can be given instead of the fixture's (a search by
// the field Name).
std::string BoundTemplate(const std::string& records, const std::string& searchConfig = "1||Name") {
  const std::string dir = kvztest::MakeTempDir("rec");
  EXPECT_TRUE(kvztest::WriteFileBytes(dir + "/bound_records.csv", records));
  const std::string path = dir + "/bound.mvdx";
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
  const std::string fixtureConfig = "config=\"1||Name\"";
  const std::size_t at = xml.find(fixtureConfig);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) xml.replace(at, fixtureConfig.size(), "config=\"" + searchConfig + "\"");
  EXPECT_TRUE(kvztest::WriteFileBytes(path, xml));
  return path;
}

const char kFive[] =
    "Code,Name,Qty\nKV-1,Anvil,1\nKV-2,Bellows,1\nKV-3,Chisel,1\nKV-4,Drill,1\nKV-5,Easel,1\n";

int StartRecord(int handle) {
  CDocumentLock doc = CDocumentRegistry::Instance().Lock(handle);
  return !doc ? -999 : doc->m_pageFormat.m_startrecord;
}

std::u16string Value(int handle, const char16_t* name) {
  std::u16string value;
  EXPECT_EQ(KVZGetNamedVarValueCPPW(handle, name, value), KVZ_OK);
  return value;
}

}  // namespace

TEST(RecordExports, UnknownHandles) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  EXPECT_EQ(KVZSearchRecordW(987654, u"1"), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(KVZSearchRecordA(987654, "1"), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(KVZAfterPrintChange(987654, 1, 0, 0), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(KVZSetMVDatabasePos(987654, 1), KVZ_FALSE);
}

TEST(RecordExports, SearchMovesTheCurrentRecord) {
  const std::u16string path = platform::FromUtf8(BoundTemplate(kFive));
  int h = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &h), KVZ_OK);
  EXPECT_EQ(Value(h, u"Code"), u"KV-1");
  EXPECT_EQ(KVZSearchRecordW(h, u"Drill"), KVZ_OK);
  EXPECT_EQ(StartRecord(h), 4);
  EXPECT_EQ(Value(h, u"Code"), u"KV-4");
  EXPECT_EQ(KVZSearchRecordA(h, "Bellows"), KVZ_OK);
  EXPECT_EQ(Value(h, u"Name"), u"Bellows");
  EXPECT_EQ(KVZSearchRecordW(h, u"Hammer"), KVZ_ERR_NOT_FOUND);
  EXPECT_EQ(KVZSearchRecordW(h, nullptr), KVZ_ERR_NOT_FOUND);
  EXPECT_EQ(StartRecord(h), 2);
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
}

TEST(RecordExports, PositionIsStoredAsGiven) {
  const std::u16string path = platform::FromUtf8(BoundTemplate(kFive));
  int h = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &h), KVZ_OK);
  EXPECT_EQ(KVZSetMVDatabasePos(h, 3), KVZ_TRUE);
  EXPECT_EQ(StartRecord(h), 3);
  EXPECT_EQ(Value(h, u"Name"), u"Chisel");
  // Outside the records: stored unchanged, the values are empty.
  for (int record : {0, 6, -2}) {
    EXPECT_EQ(KVZSetMVDatabasePos(h, record), KVZ_TRUE);
    EXPECT_EQ(StartRecord(h), record);
    EXPECT_EQ(Value(h, u"Code"), u"");
  }
  // After a print of 3 labels from record 4 of 5 the next print starts at
  // the last record.
  EXPECT_EQ(KVZSetMVDatabasePos(h, 4), KVZ_TRUE);
  EXPECT_EQ(KVZAfterPrintChange(h, 3, 7, 7), KVZ_OK);
  EXPECT_EQ(StartRecord(h), 5);
  EXPECT_EQ(Value(h, u"Code"), u"KV-5");
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);

  // A document opened from XML without its data has no records: the
  // position is not stored.
  const std::string xml = kvztest::ReadFileBytes(platform::ToUtf8(path));
  const std::u16string text = platform::FromUtf8(xml);
  ASSERT_EQ(KVZOpenDocumentXMLW(text.c_str(), &h, 0), KVZ_OK);
  EXPECT_EQ(KVZSetMVDatabasePos(h, 3), KVZ_TRUE);
  EXPECT_EQ(StartRecord(h), 1);
  EXPECT_EQ(KVZSearchRecordW(h, u"Chisel"), KVZ_ERR_NOT_FOUND);
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
}

TEST(RecordExports, OneShotPrintSearchesTheRecords) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const std::u16string path = platform::FromUtf8(BoundTemplate(kFive));
  std::remove(CPrinter::OutputFilePath().c_str());
  // Found: the print starts at that record (one label per record, two
  // records left from record 4).
  EXPECT_EQ(KVZPrintLabelsW(u"file", path.c_str(), nullptr, u"Drill", 0, 0, 0), KVZ_OK);
  const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  EXPECT_NE(job.find("KV-4"), std::string::npos) << job;
  EXPECT_NE(job.find("KV-5"), std::string::npos) << job;
  EXPECT_EQ(job.find("KV-3"), std::string::npos) << job;
  EXPECT_EQ(KVZPrintLabelsW(u"file", path.c_str(), nullptr, u"Hammer", 0, 0, 0), KVZ_ERR_NOT_FOUND);
}

TEST(RecordExports, OnlyARecordThatExistsIsFound) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  struct Case {
    const char* config;  // search settings: 0 by number, 7 a kind that does not exist
    const char16_t* text;
    int found;  // the record found; 0 not found
  } cases[] = {
      {"0", u"2", 2},   {"0", u" 5 ", 5},        {"0", u"0", 0},    {"0", u"-3", 0},     {"0", u"6", 0},
      {"0", u"99", 0},  {"0", u"zzz", 0},        {"0", u"KV-3", 0}, {"0", u"3x", 0},     {"0", u"", 0},
      {"0", u"1.5", 0}, {"0", u"4294967299", 0}, {"7", u"2", 0},    {"7", u"Chisel", 0},
  };
  const std::u16string byNumber = platform::FromUtf8(BoundTemplate(kFive, "0"));
  const std::u16string otherKind = platform::FromUtf8(BoundTemplate(kFive, "7"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " " + platform::ToUtf8(c.text));
    int h = 0;
    const std::u16string& path = c.config[0] == '0' ? byNumber : otherKind;
    ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &h), KVZ_OK);
    ASSERT_EQ(KVZSetMVDatabasePos(h, 3), KVZ_TRUE);
    EXPECT_EQ(KVZSearchRecordW(h, c.text), c.found != 0 ? KVZ_OK : KVZ_ERR_NOT_FOUND);
    const int current = c.found != 0 ? c.found : 3;  // not found: where it was
    EXPECT_EQ(StartRecord(h), current);
    EXPECT_EQ(Value(h, u"Code"), u"KV-" + platform::FromUtf8(std::to_string(current)));
    EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);

    // The one-shot print of a text not found prints nothing.
    if (c.found != 0 || c.text[0] == 0) continue;
    std::remove(CPrinter::OutputFilePath().c_str());
    EXPECT_EQ(KVZPrintLabelsW(u"file", path.c_str(), u"", c.text, 1, 1, 0), KVZ_ERR_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(CPrinter::OutputFilePath()));
  }
}
