#include "engine/records/text_record_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "tests/engine/records/record_table_text.h"
#include "tests/support/child_program.h"
#include "tests/support/encoded_text.h"
#include "tests/support/memory_limit.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using kvztest::ColumnsOf;
using kvztest::RowsOf;
using platform::UString;

UString U(const std::string& path) {
  return platform::FromUtf8(path);
}

// A source over a file holding `bytes`.
struct SourceFile {
  explicit SourceFile(const std::string& bytes, const std::string& name = "data.txt")
      : path(kvztest::MakeTempDir("rec") + "/" + name) {
    kvztest::WriteFileBytes(path, bytes);
  }
  std::string path;
};

// Sets the source to the mode and separator without a names line and has
// it read a file of the one record "old"; that file's path.
std::string ReadOldRecord(CMVTextDatabase& source, int mode, int separator) {
  const SourceFile before("old\n");
  source.m_fieldMode = mode;
  source.m_separator = separator;
  source.m_firstLineNames = false;
  EXPECT_TRUE(source.ImportFile(U(before.path), nullptr, nullptr, -1, 0));
  return before.path;
}

TEST(TextRecordSourceTest, ImportsRecordsAsTheSettingsSay) {
  // 2,500 GBK characters after one byte: a read piece of 4,096 bytes ends
  // inside a character.
  std::string longGbk = "x";
  UString longWide = u"x";
  for (int i = 0; i < 2500; ++i) {
    longGbk += "\xD6\xD0";
    longWide += u"中";
  }
  // A field of a whole block of the reader's: what follows is read later.
  const std::string block(DelimitedReader::kBlockBytes, 'x');
  const UString wideBlock(DelimitedReader::kBlockBytes, u'x');
  struct Case {
    const char* name;
    std::string bytes;
    int mode;
    int separator;
    bool names;
    int startLine;
    int maxRows;
    std::vector<UString> columns;
    std::vector<std::vector<UString>> rows;
  } cases[] = {
      // clang-format off
      {"header line", "a\tb\r\n1\t2\r\n", 0, '\t', true, 0, -1, {u"a", u"b"}, {{u"1", u"2"}}},
      {"no header", "a\tb\r\n1\t2\r\n", 0, '\t', false, 0, -1, {u"字段1", u"字段2"}, {{u"a", u"b"}, {u"1", u"2"}}},
      {"start line 2", "x\ny\na,b\n1,2\n", 0, ',', true, 2, -1, {u"a", u"b"}, {{u"1", u"2"}}},
      {"rows keep their own width", "a,b\n1\n1,2,3\n,\n", 0, ',', true, 0, -1, {u"a", u"b"},
       {{u"1"}, {u"1", u"2", u"3"}, {u"", u""}}},
      {"blank lines are no records", "\r\na,b\r\r\n1,2\n\n\n3,4\r", 0, ',', true, 0, -1, {u"a", u"b"},
       {{u"1", u"2"}, {u"3", u"4"}}},
      {"carriage returns alone end lines", "a\r1\r\"q\rr\"\r", 1, ',', true, 0, -1, {u"a"},
       {{u"1"}, {u"q\rr"}}},
      {"the first block read decides: a later line feed of a file of carriage returns is data",
       "a\r" + block + "\ny,1\rz,2\r", 0, ',', true, 0, -1, {u"a"}, {{wideBlock + u"\ny", u"1"}, {u"z", u"2"}}},
      {"a bare carriage return in a file of CR LF stays in its field", "n,m\r\nKV-100,Anvil\rcast iron\r\n", 0, ',',
       true, 0, -1, {u"n", u"m"}, {{u"KV-100", u"Anvil\rcast iron"}}},
      {"maximum counts the first record", "1\n2\n3\n4\n", 0, ',', false, 0, 3, {u"字段1"}, {{u"1"}, {u"2"}, {u"3"}}},
      {"quotes hold separators and doubled quotes", "n,m\n\"a,b\",\"say \"\"hi\"\"\"\n", 1, ',', true, 0, -1,
       {u"n", u"m"}, {{u"a,b", u"say \"hi\""}}},
      {"quoted line break continues the record", "n,m\n\"l1\r\nl2\",x\ny,z\n", 1, ',', true, 0, -1, {u"n", u"m"},
       {{u"l1\r\nl2", u"x"}, {u"y", u"z"}}},
      {"GBK second byte equal to the separator", "n|m\n\x81|\xD6\xD0|b\n", 0, '|', true, 0, -1, {u"n", u"m"},
       {{u"亅中", u"b"}}},
      {"a line longer than a read piece keeps its characters whole", "n,m\n" + longGbk + ",b\n", 0, ',', true, 0, -1,
       {u"n", u"m"}, {{longWide, u"b"}}},
      {"mode 2 reads no fields", "a,b\n1,2\n", 2, ',', false, 0, -1, {}, {{}, {}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFile file(c.bytes);
    CMVTextDatabase source;
    source.m_fieldMode = c.mode;
    source.m_separator = c.separator;
    source.m_firstLineNames = c.names;
    source.m_startLine = c.startLine;
    ASSERT_TRUE(source.ImportFile(U(file.path), nullptr, nullptr, c.maxRows, 0))
        << platform::ToUtf8(source.LastError());
    EXPECT_EQ(ColumnsOf(source.Records()), c.columns);
    EXPECT_EQ(RowsOf(source.Records()), c.rows);
    EXPECT_EQ(source.m_fileName, U(file.path));
    // Every import of the same source skips the same lines again.
    ASSERT_TRUE(source.Import(nullptr, nullptr, c.maxRows, 0));
    EXPECT_EQ(RowsOf(source.Records()), c.rows);
  }
}

// Quotes by mode: separator only reads them as data and every line is a
// record, but a field that opens a quote it never closes (a quoted value
// of a file written with quotes, which would split at its separators and
// line breaks) fails the import; with quotes a quoted field may hold
// separators and line breaks, and a quote without its match fails the
// import instead of taking in the rest of the file.
TEST(TextRecordSourceTest, QuotesAsTheModeSays) {
  constexpr bool kFails = false;
  struct Case {
    const char* name;
    std::string bytes;
    int mode;
    int separator;
    bool read;
    std::vector<std::vector<UString>> rows;
  } cases[] = {
      // clang-format off
      {"stray quote, separator only", "\"5 inch,A\nx,B\ny,C\n", 0, ',', kFails, {}},
      {"stray quote on a TAB line, separator only", "a\tb\n\"c\td\ne\tf\n", 0, '\t', kFails, {}},
      {"quoted word inside a field, separator only", "\"Best\" brand,12\n", 0, ',', true,
       {{u"\"Best\" brand", u"12"}}},
      {"inch marks, separator only", "12\" pipe,A\n\"1\"\"\",B\n", 0, ',', true,
       {{u"12\" pipe", u"A"}, {u"\"1\"\"\"", u"B"}}},
      {"quoted separator, separator only", "\"a,b\",c\n", 0, ',', kFails, {}},
      {"quote at the end of the file, separator only", "a,b\nc,\"", 0, ',', kFails, {}},
      {"CRLF after a quote, separator only", "\"l1\r\nl2\",x\r\n", 0, ',', kFails, {}},
      {"stray quote, with quotes", "\"5 inch,A\nx,B\ny,C\n", 1, ',', kFails, {}},
      {"quote inside a plain field, with quotes", "x\"y,z\n\"a\"b,c\n", 1, ',', true,
       {{u"x\"y", u"z"}, {u"ab", u"c"}}},
      {"quote at the end of the file, with quotes", "a,b\nc,\"", 1, ',', kFails, {}},
      {"CRLF inside quotes, with quotes", "\"l1\r\nl2\",x\r\ny,z\r\n", 1, ',', true,
       {{u"l1\r\nl2", u"x"}, {u"y", u"z"}}},
      {"doubled quotes, with quotes", "\"say \"\"hi\"\"\",\"\"\n", 1, ',', true, {{u"say \"hi\"", u""}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFile file(c.bytes);
    CMVTextDatabase source;
    const std::string before = ReadOldRecord(source, c.mode, c.separator);
    EXPECT_EQ(source.ImportFile(U(file.path), nullptr, nullptr, -1, 0), c.read);
    if (c.read) {
      EXPECT_EQ(RowsOf(source.Records()), c.rows);
      continue;
    }
    EXPECT_NE(source.LastError().find(u"quote"), UString::npos) << platform::ToUtf8(source.LastError());
    // The host tells the user of the quote in its own words.
    EXPECT_EQ(source.import_failure(), CMVTextDatabase::ImportFailure::kOpenQuote);
    EXPECT_EQ(RowsOf(source.Records()), (std::vector<std::vector<UString>>{{u"old"}}));
    EXPECT_EQ(source.m_fileName, U(before));
  }
}

// Bytes that are no text in the file's encoding are no data: a control
// character other than a tab or a line break (in any encoding), or bytes
// that are no character of it. The import fails naming the record, the
// source keeps its records and file, and says why in a way its host can
// tell apart. Tabs inside fields and quoted line breaks stay text.
TEST(TextRecordSourceTest, BytesThatAreNoTextFailTheImport) {
  std::mt19937 random(51);
  std::string noise(3000, '\0');
  for (char& byte : noise) byte = static_cast<char>(random() & 0xFF);
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    int mode;
    int record;  // the record the import fails at; 0: it reads
  } cases[] = {
      {"3000 random bytes", noise, 0, 1},
      {"a NUL byte", std::string("a,b\nc\0d,e\n", 11), 0, 2},
      {"an escape sequence", "a,b\nc,\x1B[0m\n", 0, 2},
      {"DEL", "a,b\n\x7F,e\n", 1, 2},
      {"a GBK lead byte before a space", "a,b\n\x81 x,e\n", 0, 2},
      {"a byte outside GBK", "a,\xFF\n", 0, 1},
      {"invalid UTF-8 after a mark", mark + "a,b\nc,\xC3\x28\n", 0, 2},
      {"a C1 control in UTF-8", "a,b\nc,\xC2\x85\n", 1, 2},
      {"a control character in UTF-16",
       std::string("\xFF\xFE"
                   "a\0,\0\x01\0\n\0",
                   10),
       0, 1},
      {"a form feed", "a,b\x0C\n", 0, 1},
      {"tabs inside fields", "a\tb,c\n", 0, 0},
      {"a quoted line break", "\"l1\r\nl2\",x\r\n", 1, 0},
      {"UTF-8 text", "名称,数量\n苹果,1\n", 0, 0},
      {"GBK text", "\xC3\xFB\xB3\xC6,1\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFile file(c.bytes);
    CMVTextDatabase source;
    const std::string before = ReadOldRecord(source, c.mode, ',');
    const bool read = source.ImportFile(U(file.path), nullptr, nullptr, -1, 0);
    EXPECT_EQ(read, c.record == 0) << platform::ToUtf8(source.LastError());
    if (read) {
      EXPECT_EQ(source.import_failure(), CMVTextDatabase::ImportFailure::kNone);
      continue;
    }
    EXPECT_EQ(source.import_failure(), CMVTextDatabase::ImportFailure::kNotText);
    const std::string reason = platform::ToUtf8(source.LastError());
    EXPECT_NE(reason.find("record " + std::to_string(c.record) + " "), std::string::npos) << reason;
    EXPECT_NE(reason.find("no text"), std::string::npos) << reason;
    EXPECT_EQ(RowsOf(source.Records()), (std::vector<std::vector<UString>>{{u"old"}}));
    EXPECT_EQ(source.m_fileName, U(before));
  }
}

// Files are read in blocks: wherever a block ends inside a record (inside
// quotes, between a doubled quote, between the two bytes of a GBK
// character, between a carriage return and its line feed), the record reads
// whole.
TEST(TextRecordSourceTest, RecordsAcrossReadBlocksReadWhole) {
  const std::string record = "\"a|\r\n\"\"b\"|\x81|\xD6\xD0|x\r\n";
  const std::vector<UString> fields = {u"a|\r\n\"b", u"亅中", u"x"};
  const std::string header = "n|m|o\n";
  for (std::size_t shift = 0; shift <= record.size(); ++shift) {
    SCOPED_TRACE(shift);
    // A padding record puts the block's end `shift` bytes before the
    // first of three records.
    const std::size_t pad = DelimitedReader::kBlockBytes - shift - header.size() - 5;
    const std::string padding(pad, 'p');
    SourceFile file(header + padding + "|2|3\n" + record + record + record);
    CMVTextDatabase source;
    source.m_fieldMode = CMVTextDatabase::kSeparatorAndQuotes;
    source.m_separator = '|';
    ASSERT_TRUE(source.ImportFile(U(file.path), nullptr, nullptr, -1, 0))
        << platform::ToUtf8(source.LastError());
    const std::vector<std::vector<UString>> expected = {
        {UString(pad, u'p'), u"2", u"3"}, fields, fields, fields};
    EXPECT_EQ(RowsOf(source.Records()), expected);
  }
}

// Plain runs are scanned several bytes at a time: a separator, a line end,
// a quote inside a plain field or a GBK character (its second byte the
// separator) at any place of a long field is still seen where it is.
TEST(TextRecordSourceTest, EverySpecialByteIsSeenInsideLongFields) {
  constexpr std::size_t kRun = 20;
  const UString after(12, u'b');
  struct Special {
    const char* name;
    std::string bytes;
    // The records a line of `prefix`, the special bytes and `after` reads as.
    std::vector<std::vector<UString>> (*records)(const UString& prefix, const UString& after);
  } specials[] = {
      {"separator", "|",
       [](const UString& p, const UString& a) {
         return std::vector<std::vector<UString>>{{p, a}};
       }},
      {"carriage return inside a line of a file of line feeds", "\r",
       [](const UString& p, const UString& a) { return std::vector<std::vector<UString>>{{p + u"\r" + a}}; }},
      {"line feed", "\n",
       [](const UString& p, const UString& a) {
         return p.empty() ? std::vector<std::vector<UString>>{{a}}
                          : std::vector<std::vector<UString>>{{p}, {a}};
       }},
      {"GBK character", "\x81|",
       [](const UString& p, const UString& a) { return std::vector<std::vector<UString>>{{p + u"亅" + a}}; }},
      {"quote inside a plain field", "x\"",
       [](const UString& p, const UString& a) {
         return std::vector<std::vector<UString>>{{p + u"x\"" + a}};
       }},
  };
  for (const Special& special : specials) {
    SCOPED_TRACE(special.name);
    std::string bytes;
    std::vector<std::vector<UString>> expected;
    for (std::size_t at = 0; at < kRun; ++at) {
      bytes += std::string(at, 'a') + special.bytes + std::string(after.size(), 'b') + "\n";
      for (auto& record : special.records(UString(at, u'a'), after)) expected.push_back(record);
    }
    SourceFile file(bytes);
    CMVTextDatabase source;
    source.m_separator = '|';
    source.m_firstLineNames = false;
    ASSERT_TRUE(source.ImportFile(U(file.path), nullptr, nullptr, -1, 0))
        << platform::ToUtf8(source.LastError());
    EXPECT_EQ(RowsOf(source.Records()), expected);
  }
}

TEST(TextRecordSourceTest, FailedImportKeepsTheOldRecordsAndName) {
  SourceFile good("a\n1\n2\n");
  const std::string folder = kvztest::MakeTempDir("rec");
  const std::string huge = folder + "/open_quote.txt";
  kvztest::WriteFileBytes(huge, "a\n\"" + std::string(CMVTextDatabase::kMaxRecordBytes + 10, 'x') + "\n");
  struct Case {
    const char* name;
    std::string path;
    int flags;
  } cases[] = {
      {"missing", folder + "/none.txt", 0},
      {"folder", folder, 0},
      {"device", "/dev/zero", 0},
      {"empty name", "", 0},
      {"asks for the file", good.path, CMVDatabase::kAskForFile},
      {"unclosed quote beyond the record limit", huge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMVTextDatabase source;
    ASSERT_TRUE(source.ImportFile(U(good.path), nullptr, nullptr, -1, 0));
    EXPECT_FALSE(source.ImportFile(U(c.path), nullptr, nullptr, -1, c.flags));
    EXPECT_FALSE(source.LastError().empty());
    EXPECT_EQ(source.m_fileName, U(good.path));
    EXPECT_EQ(ColumnsOf(source.Records()), std::vector<UString>{u"a"});
    EXPECT_EQ(RowsOf(source.Records()), (std::vector<std::vector<UString>>{{u"1"}, {u"2"}}));
  }
}

// A file larger than the profile allows is refused before a byte is read,
// and the reason names the setting.
TEST(TextRecordSourceTest, FileBeyondTheProfilesSizeLimitIsRefused) {
  const kvztest::ScopedProfileValue limit(u"Data", u"MaxFileMiB", u"1");
  SourceFile within("a\n" + std::string((1u << 20) - 3, '1') + "\n");
  SourceFile beyond("a\n" + std::string(1u << 20, '1') + "\n");
  CMVTextDatabase source;
  ASSERT_TRUE(source.ImportFile(U(within.path), nullptr, nullptr, -1, 0))
      << platform::ToUtf8(source.LastError());
  EXPECT_FALSE(source.ImportFile(U(beyond.path), nullptr, nullptr, -1, 0));
  EXPECT_NE(source.LastError().find(u"MaxFileMiB"), UString::npos) << platform::ToUtf8(source.LastError());
  EXPECT_EQ(source.m_fileName, U(within.path));
}

// Every record and field is held in a few dozen bytes however short it is,
// so a file of separators or short lines would take tens of times its size.
// Apart from their text the records may take what the profile lets a data
// file be large (here 1 MiB); a file whose records take more fails with the
// reason, and the records read before stay.
TEST(TextRecordSourceTest, RecordsHeldBeyondTheFileLimitAreRefused) {
  const kvztest::ScopedProfileValue limit(u"Data", u"MaxFileMiB", u"1");
  std::string separators;
  for (int i = 0; i < 100; ++i) separators += std::string(1000, ',') + "\n";
  std::string shortRecords = "code,name,qty\n";
  for (int i = 0; i < 2000; ++i) shortRecords += "KV-" + std::to_string(i) + ",Anvil,3\n";
  struct Case {
    const char* name;
    std::string bytes;
    int rows;  // -1: refused
  } cases[] = {
      {"100 lines of 1,000 separators", separators, -1},
      {"100,000 lines of one letter",
       [] {
         std::string lines;
         for (int i = 0; i < 100000; ++i) lines += "x\n";
         return lines;
       }(),
       -1},
      {"2,000 short records", shortRecords, 2000},
      // The text itself is bounded by the file's size.
      {"one field of 800,000 letters", "a\n" + std::string(800000, 'x') + "\n", 1},
  };
  SourceFile good("a\n1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFile file(c.bytes);
    CMVTextDatabase source;
    source.m_separator = ',';
    ASSERT_TRUE(source.ImportFile(U(good.path), nullptr, nullptr, -1, 0));
    const bool imported = source.ImportFile(U(file.path), nullptr, nullptr, -1, 0);
    const std::string error = platform::ToUtf8(source.LastError());
    if (c.rows >= 0) {
      ASSERT_TRUE(imported) << error;
      EXPECT_EQ(source.Records().GetRowCount(), c.rows);
      continue;
    }
    EXPECT_FALSE(imported);
    EXPECT_NE(error.find("too many records or fields"), std::string::npos) << error;
    EXPECT_NE(error.find("[Data] MaxFileMiB"), std::string::npos) << error;
    EXPECT_EQ(source.m_fileName, U(good.path));
    EXPECT_EQ(RowsOf(source.Records()), (std::vector<std::vector<UString>>{{u"1"}}));
  }
}

// 200 MB of separators or of short lines, within the default file limit:
// read in a child process that may take at most 1 GiB, the import fails
// with the reason well before that instead of taking gigabytes.
TEST(TextRecordSourceTest, HundredsOfMegabytesOfSeparatorsFailWithinAGibibyte) {
  constexpr std::size_t kFileBytes = 200u << 20;
  const struct Case {
    const char* name;
    std::string piece;
    const char* reason;
  } cases[] = {
      {"separators with a line break after every 1,000", std::string(1000, '\t') + "\n",
       "too many records or fields"},
      {"lines of one letter", "x\n", "too many records or fields"},
      {"separators on one line", "\t", "too long"},
  };
  const std::string folder = kvztest::MakeTempDir("huge");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/separators.txt";
    ASSERT_TRUE(kvztest::WriteRepeatedFile(path, c.piece, kFileBytes));
    const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(kvztest::kHostileInputMemory, [&] {
      CMVTextDatabase source;

      if (source.ImportFile(U(path), nullptr, nullptr, -1, 0))
        return "imported " + std::to_string(source.Records().GetRowCount()) + " rows";
      return platform::ToUtf8(source.LastError());
    });
    std::remove(path.c_str());
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_NE(run.answer.find(c.reason), std::string::npos) << run.answer;
    EXPECT_LT(run.peak_growth, kvztest::kHostileInputMemory);
  }
}

// The same records as each program writes them: GBK, UTF-8 with or without
// a mark, UTF-16 by its mark (in the mode with quotes, as one value holds
// the separator).
// Each reads alike, and an export writes the encoding read (UTF-16
// big-endian comes back little-endian).
TEST(TextRecordSourceTest, EveryCommonEncodingReadsAndWritesAlike) {
  const std::string text = "名称|数量\r\n苹果|1\r\n\"梨|大\"|2\r\n中文|\r\nplain|3\r\n";
  const std::vector<std::vector<UString>> rows = {
      {u"苹果", u"1"}, {u"梨|大", u"2"}, {u"中文", u""}, {u"plain", u"3"}};
  const std::pair<kvztest::FileEncoding, TextEncoding> found[] = {
      {kvztest::FileEncoding::kGbk, TextEncoding::kAnsi},
      {kvztest::FileEncoding::kUtf8, TextEncoding::kUtf8},
      {kvztest::FileEncoding::kUtf8Mark, TextEncoding::kUtf8Mark},
      {kvztest::FileEncoding::kUtf16Le, TextEncoding::kUtf16Le},
      {kvztest::FileEncoding::kUtf16Be, TextEncoding::kUtf16Be},
  };
  for (const kvztest::NamedFileEncoding& named : kvztest::FileEncodings()) {
    SCOPED_TRACE(named.name);
    const std::string bytes = kvztest::EncodeFileText(text, named.encoding);
    SourceFile file(bytes);
    CMVTextDatabase source;
    source.m_separator = '|';
    source.m_fieldMode = CMVTextDatabase::kSeparatorAndQuotes;
    source.m_firstLineNames = true;
    ASSERT_TRUE(source.ImportFile(U(file.path), nullptr, nullptr, -1, 0))
        << platform::ToUtf8(source.LastError());
    EXPECT_EQ(ColumnsOf(source.Records()), (std::vector<UString>{u"名称", u"数量"}));
    EXPECT_EQ(RowsOf(source.Records()), rows);
    for (const auto& [file_encoding, encoding] : found) {
      if (file_encoding == named.encoding) {
        EXPECT_EQ(source.m_encoding, encoding);
      }
    }
    const std::string out = kvztest::MakeTempDir("rec") + "/out.txt";
    ASSERT_TRUE(source.Export(U(out), nullptr, nullptr, nullptr, 0)) << platform::ToUtf8(source.LastError());
    const kvztest::FileEncoding written =
        named.encoding == kvztest::FileEncoding::kUtf16Be ? kvztest::FileEncoding::kUtf16Le : named.encoding;
    // The mode with quotes writes every field quoted.
    const std::string exported =
        "\"名称\"|\"数量\"\r\n\"苹果\"|\"1\"\r\n\"梨|大\"|\"2\"\r\n\"中文\"|\"\"\r\n\"plain\"|\"3\"\r\n";
    EXPECT_EQ(kvztest::ReadFileBytes(out), kvztest::EncodeFileText(exported, written));
  }

  // Plain ASCII is written as UTF-8; a character GBK lacks is kept in
  // UTF-8 and UTF-16, a pair of UTF-16 units across read blocks included.
  SourceFile ascii("a|b\r\n");
  CMVTextDatabase source;
  source.m_separator = '|';
  source.m_firstLineNames = false;
  ASSERT_TRUE(source.ImportFile(U(ascii.path), nullptr, nullptr, -1, 0));
  EXPECT_EQ(source.m_encoding, TextEncoding::kAscii);
  // The reads go in blocks of 256 KiB: the character after the separator
  // begins in the last byte (UTF-8) or unit (UTF-16, after its mark).
  const std::pair<kvztest::FileEncoding, std::size_t> crossings[] = {
      {kvztest::FileEncoding::kUtf8, 256 * 1024 - 2}, {kvztest::FileEncoding::kUtf16Le, 128 * 1024 - 2}};
  for (const auto& [encoding, before] : crossings) {
    SourceFile file(kvztest::EncodeFileText(std::string(before, 'x') + "|😀€\r\n", encoding));
    ASSERT_TRUE(source.ImportFile(U(file.path), nullptr, nullptr, -1, 0));
    EXPECT_EQ(RowsOf(source.Records()), (std::vector<std::vector<UString>>{{UString(before, u'x'), u"😀€"}}));
  }
}

TEST(TextRecordSourceTest, ProgressReportsAndStops) {
  std::string bytes = "n\n";
  for (int i = 0; i < 1000; ++i) bytes += std::to_string(i) + "\n";
  SourceFile file(bytes);
  std::vector<int> percents;
  RecordProgress all = [&](int, int percent) {
    percents.push_back(percent);
    return true;
  };
  CMVTextDatabase source;
  ASSERT_TRUE(source.ImportFile(U(file.path), nullptr, &all, -1, 0));
  EXPECT_EQ(source.Records().GetRowCount(), 1000);
  ASSERT_FALSE(percents.empty());
  for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
  EXPECT_EQ(percents.back(), 100);

  // Stopping an import keeps what was read; stopping an export keeps the
  // old file.
  RecordProgress stop = [](int rows, int) { return rows < 10; };
  ASSERT_TRUE(source.ImportFile(U(file.path), nullptr, &stop, -1, 0));
  EXPECT_GT(source.Records().GetRowCount(), 0);
  EXPECT_LT(source.Records().GetRowCount(), 1000);
  CMVTextDatabase full;
  ASSERT_TRUE(full.ImportFile(U(file.path), nullptr, nullptr, -1, 0));
  EXPECT_FALSE(full.Export(U(file.path), nullptr, &stop, nullptr, 0));
  EXPECT_EQ(kvztest::ReadFileBytes(file.path), bytes);
}

// Exports a table with one text column of `values` and imports it again.
std::vector<std::vector<UString>> RoundTrip(const std::vector<UString>& values, int mode, int separator,
                                            std::string* bytes) {
  CMVTextDatabase source;
  source.m_fieldMode = mode;
  source.m_separator = separator;
  CMVFieldTable table;
  table.AddColumn(CMVFieldName{u"code"});
  table.AddColumn(CMVFieldName{u"tail"});
  for (const UString& value : values) {
    CMVFieldRow* row = table.AddRow();
    CMVField field;
    field.type = 0;
    field.text = value;
    row->AddField(field);
    field.text = u"t";
    row->AddField(field);
  }
  const std::string path = kvztest::MakeTempDir("rec") + "/out.txt";
  EXPECT_TRUE(source.Export(U(path), &table, nullptr, nullptr, 0)) << platform::ToUtf8(source.LastError());
  *bytes = kvztest::ReadFileBytes(path);
  CMVTextDatabase reader;
  reader.m_fieldMode = mode;
  reader.m_separator = separator;
  EXPECT_TRUE(reader.ImportFile(U(path), nullptr, nullptr, -1, 0));
  EXPECT_EQ(ColumnsOf(reader.Records()), (std::vector<UString>{u"code", u"tail"}));
  return RowsOf(reader.Records());
}

TEST(TextRecordSourceTest, ExportedValuesReadBackWhole) {
  // With quotes every value reads back; separator only, every value
  // without its separator or a line break (quotes are data there).
  const std::vector<UString> anyValues = {u"a,b",      u"tab\there",  u"say \"hi\"", u"\"lead",
                                          u"l1\r\nl2", u"only\nfeed", u"007",        u"12345678901234567890",
                                          u"亅|中文",  u"",           u"a|b"};
  const std::vector<UString> plainValues = {u"say \"hi\"", u"\"lead\" on", u"lead\"", u"\"both\"",
                                            u"007",        u"亅中文",      u""};
  struct Case {
    int mode;
    int separator;
    const std::vector<UString>* values;
  } cases[] = {{0, ',', &plainValues}, {1, ',', &anyValues},   {0, '\t', &plainValues},
               {1, '|', &anyValues},   {0, '|', &plainValues}, {0, ';', &plainValues}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " separator " << c.separator);
    std::vector<std::vector<UString>> expected;
    for (const UString& value : *c.values) expected.push_back({value, u"t"});
    std::string bytes;
    EXPECT_EQ(RoundTrip(*c.values, c.mode, c.separator, &bytes), expected);
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);
  }
}

TEST(TextRecordSourceTest, ExportIsAnsiTextThatIconvReads) {
  std::string bytes;
  RoundTrip({u"中文", u"亅"}, 1, ',', &bytes);
  const std::string path = kvztest::MakeTempDir("rec") + "/gbk.txt";
  kvztest::WriteFileBytes(path, bytes);
  const std::string command = "iconv -f CP936 -t UTF-8 '" + path + "' 2>&1";
  std::string out;
  KVZ_REQUIRE_TOOL(kvztest::RunShell(command, &out) == 0 ? "" : "iconv failed: " + out);
  EXPECT_EQ(out, "\"code\",\"tail\"\r\n\"中文\",\"t\"\r\n\"亅\",\"t\"\r\n");
}

TEST(TextRecordSourceTest, ExportWritesNumbersAndMappings) {
  CMVFieldTable table;
  table.AddColumn(CMVFieldName{u"i"});
  table.AddColumn(CMVFieldName{u"r"});
  table.AddColumn(CMVFieldName{u"s"});
  CMVFieldRow* row = table.AddRow();
  CMVField field;
  field.type = 1;
  field.integer = 5;
  row->AddField(field);
  field.type = 2;
  field.real = 2.50;
  row->AddField(field);
  field.type = 0;
  field.text = u"x";
  row->AddField(field);
  const CMVDatabaseFieldList mapping = {{2, u"S", u""}, {9, u"gone", u""}, {0, u"I", u""}, {1, u"R", u"fix"}};
  struct Case {
    const char* name;
    int mode;
    bool names;
    const CMVDatabaseFieldList* mapping;
    std::string bytes;
  } cases[] = {
      {"mode 1 quotes text only", 1, true, nullptr, "\"i\",\"r\",\"s\"\r\n5,2.5,\"x\"\r\n"},
      {"mode 0", 0, false, nullptr, "5,2.5,x\r\n"},
      {"mapping", 0, true, &mapping, "s,,i,fix\r\nx,,5,fix\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMVTextDatabase source;
    source.m_fieldMode = c.mode;
    source.m_separator = ',';
    source.m_firstLineNames = c.names;
    const std::string path = kvztest::MakeTempDir("rec") + "/out.txt";
    ASSERT_TRUE(source.Export(U(path), &table, nullptr, c.mapping, 0));
    EXPECT_EQ(kvztest::ReadFileBytes(path), c.bytes);
    EXPECT_EQ(source.m_fileName, U(path));
  }
}

TEST(TextRecordSourceTest, FailedExportKeepsTheOldFile) {
  const std::string folder = kvztest::MakeTempDir("rec");
  const std::string path = folder + "/old.txt";
  kvztest::WriteFileBytes(path, "old\n");
  CMVFieldTable table;
  table.AddColumn(CMVFieldName{u"v"});
  CMVField field;
  field.type = 0;
  field.text = u"ok";
  table.AddRow()->AddField(field);
  field.text = u"smile \U0001F600";  // not in the ANSI code page
  table.AddRow()->AddField(field);
  CMVTextDatabase source;
  source.m_fileName = u"/before.txt";
  EXPECT_FALSE(source.Export(U(path), &table, nullptr, nullptr, 0));
  EXPECT_NE(source.LastError().find(u"code page"), UString::npos);
  EXPECT_EQ(kvztest::ReadFileBytes(path), "old\n");
  EXPECT_EQ(source.m_fileName, u"/before.txt");
  // Separator only, a value holding the separator or a line break would
  // read back as other fields or records, and one opening a quote it never
  // closes would not read back.
  for (const UString& value : {UString(u"a,b"), UString(u"l1\nl2"), UString(u"l1\rl2"), UString(u"\"lead")}) {
    SCOPED_TRACE(platform::ToUtf8(value));
    CMVFieldTable split;
    split.AddColumn(CMVFieldName{u"v"});
    field.text = value;
    split.AddRow()->AddField(field);
    CMVTextDatabase plain;
    plain.m_separator = ',';
    EXPECT_FALSE(plain.Export(U(path), &split, nullptr, nullptr, 0));
    EXPECT_NE(plain.LastError().find(u"separator"), UString::npos);
    EXPECT_EQ(kvztest::ReadFileBytes(path), "old\n");
  }
  EXPECT_FALSE(source.Export(U(folder + "/gone/out.txt"), &table, nullptr, nullptr, 0));
  EXPECT_FALSE(source.Export(u"", &table, nullptr, nullptr, 0));
  EXPECT_EQ(source.m_fileName, u"/before.txt");
  // Nothing but the old file is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(TextRecordSourceTest, DefinitionXml) {
  CMVTextDatabase source;
  source.m_fileName = u"/data/a&b.txt";
  UString xml;
  ASSERT_TRUE(source.GetDefinitionXml(xml));
  EXPECT_EQ(xml,
            u"<mvdbsfile filetype=\"Text\" filename=\"/data/a&amp;b.txt\" fieldtype=\"0\" comparechar=\"9\" "
            u"startline=\"0\" firstlfname=\"1\"/>");

  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<mvdbsfile firstlfname=\"0\" comparechar=\"44\" fieldtype=\"1\" "
                           "filename=\"/x.txt\" startline=\"\"/>"));
  CMVTextDatabase read;
  read.m_startLine = 4;
  EXPECT_TRUE(read.ReadDefinition(document.document_element()));
  EXPECT_FALSE(read.m_firstLineNames);
  EXPECT_EQ(read.m_startLine, 4);
  EXPECT_EQ(read.m_separator, 44);
  EXPECT_EQ(read.m_fieldMode, 1);
  EXPECT_EQ(read.m_fileName, u"/x.txt");

  CMVDatabase base;
  EXPECT_FALSE(base.ImportFile(u"/x.txt", nullptr, nullptr, -1, 0));
  EXPECT_FALSE(base.ReadDefinition(document.document_element()));
}

}  // namespace
