// The bound data of a document: the reading options and field split of a
// delimited text file, the reduction of an ODBC connection text, loading
// records when a template opens (a moved file found beside the template,
// the current record kept in range, damaged files), the record-bound
// variables, the move after a print, the record search, the resolution
// of paths against the template's folder, and the data files a template
// from a template address may read.
#include "engine/document/bound_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/records/delimited_line.h"
#include "engine/records/text_record_source.h"
#include "tests/engine/records/record_table_text.h"
#include "tests/support/downloaded_template.h"
#include "tests/support/memory_limit.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

const char kRecords[] =
    "Code,Name,Qty,Start\r\nKV-100,Anvil,3,0009\r\nKV-200,Bellows,1,A0099\r\nKV-300,Chisel,2,  42 \r\n";

// The bound-records template with its connection's file and parameter (and
// optionally its start record) replaced.
std::string TemplateText(const std::string& file, const std::string& parameter, int startRecord = 1) {
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
  auto replace = [&xml](const std::string& from, const std::string& to) {
    const size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) xml.replace(at, from.size(), to);
  };
  replace("file=\"C:\\Labels\\bound_records.csv\"", "file=\"" + file + "\"");
  replace("parameter=\"0|0|0\"", "parameter=\"" + parameter + "\"");
  replace("startrecord=\"1\"", "startrecord=\"" + std::to_string(startRecord) + "\"");
  return xml;
}

// A data file of these bytes in a new folder; its path.
std::string DataFile(const std::string& bytes, const std::string& name = "data.csv") {
  const std::string path = kvztest::MakeTempDir("data") + "/" + name;
  EXPECT_TRUE(kvztest::WriteFileBytes(path, bytes));
  return path;
}

// A document opened from the template text bound to a data file.
struct BoundDoc {
  explicit BoundDoc(const std::string& bytes, const std::string& parameter = "0|0|0", int startRecord = 1) {
    GetGlobalInfo().Init();
    path = DataFile(bytes);
    EXPECT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(TemplateText(path, parameter, startRecord))));
  }
  std::string Field(int record, int column) const {
    return platform::ToUtf8(doc.GetRecordFieldValue(record, u"", column));
  }
  std::string path;
  CMVDocument doc;
};

}  // namespace

TEST(TextFileOptions, ParameterPieces) {
  struct Case {
    const char16_t* parameter;
    int fieldMode;
    bool headerLine;
    int kind;
    char16_t separator;
  } cases[] = {
      {u"", 0, true, 0, u','},       {u"0|0|0", 0, true, 0, u','},   {u"0|1|1", 0, false, 1, u'\t'},
      {u"0|9|2", 0, false, 2, u','}, {u"0|0|3|;", 0, true, 3, u';'}, {u"0|0|3|", 0, true, 3, u','},
      {u"0|0|3", 0, true, 3, u','},  {u"0|0|59", 0, true, 59, u';'}, {u"1|0|0", 1, true, 0, u','},
      {u"x|y|z", 0, true, 0, u','},  {u"0|0|-5", 0, true, -5, u','}, {u"0|0|124", 0, true, 124, u'|'},
  };
  for (const Case& c : cases) {
    const TextFileOptions o = TextFileOptions::Parse(c.parameter);
    const std::string at = platform::ToUtf8(c.parameter);
    EXPECT_EQ(o.fieldMode, c.fieldMode) << at;
    EXPECT_EQ(o.headerLine, c.headerLine) << at;
    EXPECT_EQ(o.separatorKind, c.kind) << at;
    EXPECT_EQ(o.separator, c.separator) << at;
  }
}

TEST(TextFileOptions, FieldsOfALine) {
  struct Case {
    const char16_t* line;
    const char16_t* parameter;
    int column;
    const char16_t* value;
  } cases[] = {
      {u"a,\"b c\",d", u"0|0|2", 0, u"a"},
      {u"a,\"b c\",d", u"0|0|2", 1, u"b c"},
      {u"a,\"b c\",d", u"0|0|2", 2, u"d"},
      {u"a,\"b c\",d", u"0|0|0", 1, u"\"b c\""},  // quotes stay with kind 0
      {u"a, \"q\" ,d", u"0|0|2", 1, u"q"},        // trimmed before the quotes go
      {u"\"", u"0|0|2", 0, u"\""},                // one quote is no pair
      {u"\"\"", u"0|0|2", 0, u""},
      {u"\"a,b\",c", u"0|0|2", 0, u"a,b"},  // quotes hold the separator
      {u"\"a,b\",c", u"0|0|2", 1, u"c"},
      {u"\"say \"\"hi\"\"\",x", u"0|0|2", 0, u"say \"hi\""},  // a doubled quote is one
      {u"\"l1\r\nl2\",x", u"0|0|2", 0, u"l1\r\nl2"},          // a record gathered over lines
      {u"\"a,b\",c", u"0|0|0", 0, u"\"a"},                    // quotes are data with kind 0
      {u"  left\t right  ", u"0|0|1", 0, u"left"},
      {u"  left\t right  ", u"0|0|1", 1, u"right"},
      {u"a;b;c", u"0|0|3|;", 2, u"c"},
      {u"a;b;c", u"0|0|59", 1, u"b"},
      {u"a,b", u"0|0|0", 2, u""},  // fewer fields
      {u"a,b", u"0|0|0", -1, u""},
      {u"a,,c", u"0|0|0", 1, u""},
      {u"a,b", u"1|0|0", 0, u""},  // another field mode: every value empty
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitRecordField(c.line, c.column, TextFileOptions::Parse(c.parameter)), UString(c.value))
        << platform::ToUtf8(c.line) << " column " << c.column;
  }
}

TEST(ReduceOdbcConnect, KeepsTheConnectionEntries) {
  struct Case {
    const char16_t* connect;
    const char16_t* reduced;
  } cases[] = {
      // The data source names its driver; every other entry stays.
      {u"DRIVER={SQLite3 ODBC Driver};DSN=Labels;DBQ=/data/labels.db;Timeout=9",
       u"DSN=Labels;DBQ=/data/labels.db;Timeout=9;"},
      {u"DRIVER={SQLite3 ODBC Driver};Database=/data/labels.db",
       u"DRIVER={SQLite3 ODBC Driver};Database=/data/labels.db"},
      {u"DSN=Labels", u"DSN=Labels;"},
      {u"PWD=p;UID=u;FIL=MS Access;DriverId=25;DefaultDir=/d;DBQ=/d/x.mdb;DSN=n",
       u"DSN=n;PWD=p;UID=u;FIL=MS Access;DriverId=25;DefaultDir=/d;DBQ=/d/x.mdb;"},
      {u"DSN=pglabels;DATABASE=labels2", u"DSN=pglabels;DATABASE=labels2;"},
      // A braced value is read whole, a doubled closing brace inside it.
      {u"DSN=pglabels;UID=semi;PWD={a;b}", u"DSN=pglabels;UID=semi;PWD={a;b};"},
      {u"DSN=x;PWD={a;b}}c=d};UID=u", u"DSN=x;PWD={a;b}}c=d};UID=u;"},
      // Keys in any case, each once; entries without a value go.
      {u"dsn=Labels;Uid=a;UID=b;PWD=;Driver=x;Port=5432", u"DSN=Labels;Uid=a;Port=5432;"},
      {u" DSN = Labels ; Extra=1", u"DSN= Labels ;Extra=1;"},
      {u"DSN=;DBQ=/x.db", u"DSN=;DBQ=/x.db"},  // an empty DSN keeps the text
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReduceOdbcConnect(c.connect), UString(c.reduced)) << platform::ToUtf8(c.connect);
}

TEST(BoundData, HeaderLineThenRecordsInFileOrder) {
  BoundDoc b(kRecords);
  EXPECT_EQ(b.doc.m_recordCount, 3);
  EXPECT_EQ(b.Field(1, 0), "KV-100");
  EXPECT_EQ(b.Field(1, 1), "Anvil");
  EXPECT_EQ(b.Field(3, 3), "42");  // white space trimmed
  EXPECT_EQ(b.Field(3, 4), "");
  EXPECT_EQ(b.Field(0, 0), "");
  EXPECT_EQ(b.Field(4, 0), "");
  // The record-bound variables hold the current record's values.
  EXPECT_EQ(b.doc.GetNamedVarValue(u"Code"), u"KV-100");
  EXPECT_EQ(b.doc.GetNamedVarValue(u"Name"), u"Anvil");
  EXPECT_EQ(b.doc.GetNamedVarValue(u"Lot"), u"0009");  // a serial that starts from a field

  // With piece 1 not 0 the first line is record 1.
  BoundDoc all(kRecords, "0|1|0");
  EXPECT_EQ(all.doc.m_recordCount, 4);
  EXPECT_EQ(all.Field(1, 0), "Code");
}

TEST(BoundData, SeparatorsAndEncodings) {
  // Tab-separated, UTF-8 with its mark.
  BoundDoc tab("\xEF\xBB\xBFid\tname\n7\t\xE5\x90\x8D\xE7\xA7\xB0\n", "0|0|1");
  EXPECT_EQ(tab.doc.m_recordCount, 1);
  EXPECT_EQ(tab.doc.GetRecordFieldValue(1, u"", 1), u"名称");
  // Quoted fields with kind 2, in UTF-16 little-endian.
  std::string utf16("\xFF\xFE", 2);
  for (char c : std::string("h\r\na,\"b c\",d\r\n")) utf16 += std::string{c, '\0'};
  BoundDoc quoted(utf16, "0|0|2");
  EXPECT_EQ(quoted.doc.m_recordCount, 1);
  EXPECT_EQ(quoted.Field(1, 1), "b c");
  EXPECT_EQ(quoted.Field(1, 2), "d");
  // No mark: the ANSI code page (GBK).
  BoundDoc gbk("h\n\xC3\xFB\xB3\xC6;x\n", "0|0|3|;");
  EXPECT_EQ(gbk.doc.GetRecordFieldValue(1, u"", 0), u"名称");
  EXPECT_EQ(gbk.Field(1, 1), "x");
}

TEST(BoundData, DamagedOrMissingFilesNeverBreakTheDocument) {
  // Missing file: the load fails, the document stays usable.
  GetGlobalInfo().Init();
  CMVDocument missing;
  ASSERT_TRUE(missing.LoadFromXmlText(platform::FromUtf8(TemplateText("/no/such/folder/gone.csv", "0|0|0"))));
  EXPECT_EQ(missing.m_recordCount, -2);
  EXPECT_EQ(missing.GetRecordFieldValue(1, u"Code", 0), u"");
  EXPECT_EQ(missing.GetNamedVarValue(u"Code"), u"");
  EXPECT_FALSE(missing.SearchRecord(u"1"));

  // A folder where the file should be.
  CMVDocument folder;
  ASSERT_TRUE(folder.LoadFromXmlText(platform::FromUtf8(TemplateText(kvztest::MakeTempDir("dir"), "0|0|0"))));
  EXPECT_EQ(folder.m_recordCount, -2);

  // A device that never ends and a pipe that never answers are no data
  // files.
  const std::string fifo = kvztest::MakeTempDir("fifo") + "/pipe.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& device : {std::string("/dev/zero"), fifo}) {
    CMVDocument endless;
    ASSERT_TRUE(endless.LoadFromXmlText(platform::FromUtf8(TemplateText(device, "0|0|0"))));
    EXPECT_EQ(endless.m_recordCount, -2) << device;
  }

  // Binary junk with zero bytes: lines are read up to their first zero.
  std::string junk;
  for (int i = 0; i < 70000; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
  BoundDoc binary(junk);
  EXPECT_GT(binary.doc.m_recordCount, 0);
  for (int r = 1; r <= binary.doc.m_recordCount; ++r) {
    for (int c = 0; c < 4; ++c) binary.doc.GetRecordFieldValue(r, u"", c);
  }

  // Invalid UTF-8 behind a UTF-8 mark: replacement characters.
  BoundDoc bad("\xEF\xBB\xBFh\n\xFF\xFE\xC3,ok\n");
  EXPECT_EQ(bad.doc.m_recordCount, 1);
  EXPECT_EQ(bad.doc.GetRecordFieldValue(1, u"", 0), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(bad.Field(1, 1), "ok");
}

// Lines end at line feeds (CR LF too) or, in a file of carriage returns
// alone, at carriage returns; a blank line is no record; a record is read
// whole however long, each field up to the profile's field limit, and a
// file without records is refused, saying why: its labels would print
// blank.
TEST(BoundData, LineEndsBlankLinesAndRecordLengths) {
  const std::string name5000 = std::string(5000, 'N');
  const auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string zhong = "\xE4\xB8\xAD";     // U+4E2D, three bytes
  const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600, four bytes (two UTF-16 units)
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* fieldLimitKiB;   // the profile's MaxFieldKiB, or none
    std::vector<std::string> codes;  // column 0 of each record
    const char* reason;              // the load fails with this reason
    const char* parameter = "0|0|0";
  } cases[] = {
      {"carriage returns alone", "Code,Name\rKV-1,a\rKV-2,b\r", nullptr, {"KV-1", "KV-2"}, nullptr},
      {"CR LF and a last line without",
       "Code,Name\r\nKV-1,a\r\nKV-2,b\r\nKV-3,c",
       nullptr,
       {"KV-1", "KV-2", "KV-3"},
       nullptr},
      // A file of line feeds (or CR LF) keeps a bare carriage return in
      // its field: the record is one.
      {"a bare CR in a field of an LF file",
       "Code,Name,Qty\nKV-100,Anvil\rcast iron,2\nKV-200,b,1\n",
       nullptr,
       {"KV-100", "KV-200"},
       nullptr},
      {"a bare CR in a field of a CR LF file",
       "Code,Name,Qty\r\nKV-100,Anvil\rcast iron,2\r\nKV-200,b,1\r\n",
       nullptr,
       {"KV-100", "KV-200"},
       nullptr},
      {"blank lines between and after",
       "\nCode,Name\n\nKV-1,a\r\n\r\n\rKV-2,b\n\n\n",
       nullptr,
       {"KV-1", "KV-2"},
       nullptr},
      // A record that holds no value is no record, as an empty row of a
      // workbook is none: a spreadsheet writes such a row as separators.
      {"lines of separators or white space are no records",
       "Code,Name\n,\n  \t \nKV-1, a\n , \n",
       nullptr,
       {"KV-1"},
       nullptr},
      {"a line of one separator is a record when a field holds something",
       "Code,Name\n,x\n",
       nullptr,
       {""},
       nullptr},
      {"blank records alone", "Code,Name\n , \n\t\n,,,\n", nullptr, {}, "holds no records"},
      // A spreadsheet's export with quotes writes an empty row as empty
      // quoted fields; a field of a doubled quote holds a quote.
      {"rows of empty quoted fields are no records",
       "Code,Name\n\"\",\"\"\n\"KV-1\",\"a\"\n \"\" , \" \"\n\"\"\"\",\"\"\n",
       nullptr,
       {"KV-1", "\""},
       nullptr,
       "0|0|2"},
      {"a record of 5,000 characters",
       "Code,Name,Qty\nKV-1," + name5000 + ",3\nKV-2,b,1\n",
       nullptr,
       {"KV-1", "KV-2"},
       nullptr},
      {"a quoted field of 5,000 characters",
       "Code,Name,Qty\nKV-1,\"" + name5000 + "\",3\n",
       nullptr,
       {"KV-1"},
       nullptr},
      {"a record of 100,000 characters",
       "Code\n" + std::string(100000, 'x') + "\n",
       nullptr,
       {std::string(100000, 'x')},
       nullptr},
      {"a field longer than the field limit",
       "Code,Name\nKV-1," + name5000 + "\nKV-2,b\n",
       u"4",
       {},
       "line 2 of the data file"},
      // The limit is of one field, in bytes: a line of fields within it
      // loads however long, and so does a field of 3,000 letters (3,000
      // bytes, 6,000 as UTF-16); 1,400 Chinese characters are 4,200 bytes.
      {"a line of fields each within the field limit",
       "Code,Name,Note\nKV-1," + std::string(3000, 'n') + "," + std::string(3000, 'o') + "\n",
       u"4",
       {"KV-1"},
       nullptr},
      {"Chinese text beyond the field limit in UTF-8",
       "Code,Name\nKV-1," + repeat(zhong, 1400) + "\n",
       u"4",
       {},
       "line 2 of the data file"},
      // 4,096 bytes are the limit itself; one byte more is beyond it.
      {"a field of exactly the limit's bytes",
       "Code,Name,Note\nKV-1," + repeat(zhong, 1365) + "x," + repeat(grin, 1024) + "\n",
       u"4",
       {"KV-1"},
       nullptr},
      {"a field one byte beyond the limit",
       "Code,Name\nKV-1," + repeat(grin, 1024) + "x\n",
       u"4",
       {},
       "line 2 of the data file"},
      {"a field beyond the field limit after a blank line",
       "Code,Name\nKV-1,a\n\nKV-2," + name5000 + "\n",
       u"4",
       {},
       "line 4 of the data file"},
      {"an empty file", "", nullptr, {}, "holds no records"},
      {"blank lines alone", "\r\n\n\r", nullptr, {}, "holds no records"},
      {"the name line alone", "Code,Name\n", nullptr, {}, "holds no records"},
      {"the name line and blank lines", "Code,Name\r\n\r\n", nullptr, {}, "holds no records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<kvztest::ScopedProfileValue> limit;
    if (c.fieldLimitKiB != nullptr) limit.emplace(u"Data", u"MaxFieldKiB", c.fieldLimitKiB);
    BoundDoc b(c.bytes, c.parameter);
    const std::string error = platform::ToUtf8(b.doc.m_boundDataError);
    if (c.reason != nullptr) {
      EXPECT_EQ(b.doc.m_recordCount, -2);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_EQ(b.doc.GetRecordFieldValue(1, u"", 0), u"");
      continue;
    }
    ASSERT_EQ(b.doc.m_recordCount, static_cast<int>(c.codes.size())) << error;
    for (std::size_t r = 0; r < c.codes.size(); ++r)
      EXPECT_EQ(b.Field(static_cast<int>(r + 1), 0), c.codes[r]);
  }
  // The bare carriage return stays inside its field.
  BoundDoc bare("Code,Name,Qty\nKV-100,Anvil\rcast iron,2\n");
  EXPECT_EQ(bare.Field(1, 1), "Anvil\rcast iron");
  EXPECT_EQ(bare.Field(1, 2), "2");
  // The long name is one field, and the fields after it are where they were.
  BoundDoc wide("Code,Name,Qty\nKV-1," + name5000 + ",3\n");
  EXPECT_EQ(wide.Field(1, 1), name5000);
  EXPECT_EQ(wide.Field(1, 2), "3");
  BoundDoc quoted("Code,Name,Qty\nKV-1,\"" + name5000 + "\",3\n", "0|0|2");
  EXPECT_EQ(quoted.Field(1, 1), name5000);
  EXPECT_EQ(quoted.Field(1, 2), "3");
  const kvztest::ScopedProfileValue limit(u"Data", u"MaxFieldKiB", u"4");
  BoundDoc refused("Code,Name\nKV-1," + name5000 + "\n");
  EXPECT_EQ(platform::ToUtf8(refused.doc.m_boundDataError),
            "line 2 of the data file \"" + refused.path +
                "\": a field holds more than 4 KiB (the profile's [Data] MaxFieldKiB)");
}

// With quotes a record runs on over line breaks until its quote closes:
// only the lines added are searched for the closing quote, so a quote that
// stays open over a hundred thousand lines fails at once instead of after
// reading the record again for every line, and a quoted field of line
// breaks is held to the field limit as any field is (each quoted field of
// a record on its own).
TEST(BoundData, AQuoteOpenOverManyLinesFailsAtOnce) {
  const std::string lines(100000, '\n');
  struct Case {
    const char* name;
    std::string bytes;
    int records;  // -2: the load fails
    const char* reason;
  } cases[] = {
      {"closed after 100,000 lines", "h\n\"a" + lines + "b\",c\nd\n", 2, nullptr},
      {"never closed", "h\n\"a" + lines, -2, "without a closing quote"},
      {"closed beyond the field limit", "h\n\"" + std::string(600000, '\n') + "\"\n", -2,
       "a field holds more than"},
      {"two quoted fields of one record, each within the field limit",
       "h\n\"" + std::string(600000, 'a') + "\",\"" + std::string(600000, 'b') + "\"\n", 1, nullptr},
      {"closed and opened again on a later line", "h\n\"a\nb\",\"c\nd\"\ne\n", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoundDoc bound(c.bytes, "0|0|2");
    EXPECT_EQ(bound.doc.m_recordCount, c.records) << platform::ToUtf8(bound.doc.m_boundDataError);
    if (c.reason != nullptr) {
      EXPECT_NE(platform::ToUtf8(bound.doc.m_boundDataError).find(c.reason), std::string::npos)
          << platform::ToUtf8(bound.doc.m_boundDataError);
    }
  }
  BoundDoc closed("h\n\"a" + lines + "b\",c\nd\n", "0|0|2");
  EXPECT_EQ(
      closed.Field(1, 0), "a" + [&] {
        std::string crlf;
        for (std::size_t i = 0; i < lines.size(); ++i) crlf += "\r\n";
        return crlf;
      }() + "b");
  EXPECT_EQ(closed.Field(1, 1), "c");
  EXPECT_EQ(closed.Field(2, 0), "d");
  BoundDoc reopened("h\n\"a\nb\",\"c\nd\"\ne\n", "0|0|2");
  EXPECT_EQ(reopened.Field(1, 1), "c\r\nd");
  EXPECT_EQ(reopened.Field(2, 0), "e");
}

// A file whose fields may be quoted has its line ends decided from the line
// ends outside quotes, by the bound data and by the record source alike: a
// file of CRs (a spreadsheet's "CSV (Macintosh)") whose quoted cell holds
// an LF, and a file of LFs whose quoted cell holds a bare CR, read every
// record, whether the first line end outside quotes comes within the first
// block the reader reads or beyond it.
TEST(BoundData, LineEndsAreDecidedOutsideQuotes) {
  const std::size_t block = DelimitedReader::kBlockBytes;
  const struct {
    const char* name;
    const char* bytes;
  } ends[] = {{"CR", "\r"}, {"LF", "\n"}, {"CR LF", "\r\n"}},
    quoted[] = {{"a quoted LF", "\n"}, {"a quoted CR", "\r"}, {"a quoted CR LF", "\r\n"}};
  // Where the first line end outside quotes is: a header line's end, the
  // end of the first record after its quoted line break, or the end of a
  // first record whose quoted field, line breaks on both sides of the
  // block's end, runs past the first block.
  enum class Place { kHeader, kFirstRecord, kBeyondTheFirstBlock };
  const std::string pad(block + 5000, 'x');
  // A line break inside a value reads as one break, whatever its bytes.
  const auto oneBreak = [](UString text) {
    UString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool lineBreak = text[i] == u'\r' || text[i] == u'\n';
      if (!lineBreak) {
        out += text[i];
      } else if (out.empty() || out.back() != u'|') {
        out += u'|';
      }
    }
    return out;
  };
  constexpr int kRecords = 10;
  for (const auto& end : ends) {
    for (const auto& inside : quoted) {
      for (const Place place : {Place::kHeader, Place::kFirstRecord, Place::kBeyondTheFirstBlock}) {
        const char* places[] = {"at the header", "at the first record", "beyond the first block"};
        SCOPED_TRACE(std::string(end.name) + " file, " + inside.name + ", decided " +
                     places[static_cast<int>(place)]);
        const bool header = place == Place::kHeader;
        std::string bytes = header ? std::string("Code,Name") + end.bytes : "";
        std::vector<std::vector<UString>> expected;
        for (int r = 1; r <= kRecords; ++r) {
          const std::string code = "KV-" + std::to_string(r);
          // The field that runs past the first block holds its line break
          // again beyond it, so the block after goes on inside quotes.
          const std::string filler = r == 1 && place == Place::kBeyondTheFirstBlock ? pad + inside.bytes : "";
          const std::string value = std::string("a") + inside.bytes + filler + "b";
          bytes += code + ",\"" + value + "\"" + end.bytes;
          expected.push_back({platform::FromUtf8(code), oneBreak(platform::FromUtf8(value))});
        }
        // The bound data, with and without a header line.
        BoundDoc bound(bytes, header ? "0|0|2" : "0|1|2");
        EXPECT_EQ(bound.doc.m_recordCount, kRecords) << platform::ToUtf8(bound.doc.m_boundDataError);
        for (int r = 1; r <= bound.doc.m_recordCount; ++r) {
          const auto& want = expected[static_cast<std::size_t>(r - 1)];
          EXPECT_EQ(bound.doc.GetRecordFieldValue(r, u"", 0), want[0]);
          EXPECT_EQ(oneBreak(bound.doc.GetRecordFieldValue(r, u"", 1)), want[1]);
        }
        // The record source of the mode with quotes.
        CMVTextDatabase source;
        source.m_fieldMode = CMVTextDatabase::kSeparatorAndQuotes;
        source.m_separator = ',';
        source.m_firstLineNames = header;
        EXPECT_TRUE(source.ImportFile(platform::FromUtf8(bound.path), nullptr, nullptr, -1, 0))
            << platform::ToUtf8(source.LastError());
        std::vector<std::vector<UString>> rows = kvztest::RowsOf(source.Records());
        for (auto& row : rows) {
          for (UString& field : row) field = oneBreak(field);
        }
        EXPECT_EQ(rows, expected);
      }
    }
  }
}

// 50 MB of one-letter lines are 25 million records of four bytes and a
// letter each: they open in a child that may take at most 1 GiB.
TEST(BoundData, FiftyMegabytesOfOneLetterLinesOpenWithinAGibibyte) {
  constexpr std::size_t kFileBytes = 50u << 20;
  const std::string path = kvztest::MakeTempDir("huge") + "/lines.csv";
  ASSERT_TRUE(kvztest::WriteRepeatedFile(path, "x\n", kFileBytes));
  const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(kvztest::kHostileInputMemory, [&] {
    GetGlobalInfo().Init();
    CMVDocument doc;
    if (!doc.LoadFromXmlText(platform::FromUtf8(TemplateText(path, "0|0|0"))))
      return std::string("not opened");
    if (doc.m_recordCount < 0) return platform::ToUtf8(doc.m_boundDataError);
    return std::to_string(doc.m_recordCount) + " records";
  });
  std::remove(path.c_str());
  ASSERT_TRUE(run.completed) << run.failure;
  // The first line names the fields.
  EXPECT_EQ(run.answer, std::to_string(kFileBytes / 2 - 1) + " records");
  EXPECT_LT(run.peak_growth, kvztest::kHostileInputMemory);
}

TEST(BoundData, OtherSourcesAndTheSkipFlag) {
  GetGlobalInfo().Init();
  // Kind 0: the ODBC connection "x" does not open: the load fails and
  // says why.
  std::string odbc = TemplateText("x", "0|0|0");
  odbc.replace(odbc.find("type=\"1\" table"), 8, "type=\"0\"");
  CMVDocument table;
  ASSERT_TRUE(table.LoadFromXmlText(platform::FromUtf8(odbc)));
  EXPECT_EQ(table.m_recordCount, -2);
  EXPECT_FALSE(table.m_boundDataError.empty());
  // Kind 2 with a workbook: no spreadsheet backend, so the load fails.
  std::string sheet = TemplateText("book.xlsx", "0");
  sheet.replace(sheet.find("type=\"1\" table"), 8, "type=\"2\"");
  CMVDocument book;
  ASSERT_TRUE(book.LoadFromXmlText(platform::FromUtf8(sheet)));
  EXPECT_EQ(book.m_recordCount, -2);
  // An empty file name and an unknown kind load nothing.
  CMVDocument unnamed;
  ASSERT_TRUE(unnamed.LoadFromXmlText(platform::FromUtf8(TemplateText("", "0|0|0"))));
  EXPECT_EQ(unnamed.m_recordCount, -1);
  // The skip flag leaves the data unloaded.
  CMVDocument skipped;
  skipped.m_skipBoundData = true;
  ASSERT_TRUE(skipped.LoadFromXmlText(platform::FromUtf8(TemplateText(DataFile(kRecords), "0|0|0"))));
  EXPECT_EQ(skipped.m_recordCount, -1);
  skipped.m_skipBoundData = false;
  skipped.LoadBoundData();
  EXPECT_EQ(skipped.m_recordCount, 3);
  skipped.ReleaseBoundData();
  EXPECT_EQ(skipped.m_recordCount, -1);
  EXPECT_EQ(skipped.GetRecordFieldValue(1, u"", 0), u"");
}

TEST(BoundData, AMovedFileIsFoundBesideTheTemplate) {
  GetGlobalInfo().Init();
  const std::string dir = kvztest::MakeTempDir("moved");
  ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/bound_records.csv", kRecords));
  ASSERT_TRUE(
      kvztest::WriteFileBytes(dir + "/t.mvdx", TemplateText("D:\\old\\place\\bound_records.csv", "0|0|0")));
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(dir + "/t.mvdx")));
  EXPECT_EQ(doc.m_recordCount, 3);
  EXPECT_EQ(doc.m_databaseFormat.m_textFile, platform::FromUtf8(dir + "/bound_records.csv"));
  // The fixture template itself names a Windows path; its data file lies in
  // the data folder, not beside it.
  CMVDocument fixture;
  ASSERT_TRUE(fixture.Open(platform::FromUtf8(kvztest::Fixture("templates/bound_records.mvdx"))));
  EXPECT_EQ(fixture.m_recordCount, -2);
  EXPECT_EQ(fixture.m_databaseFormat.m_textFile, u"C:\\Labels\\bound_records.csv");
}

// Only a missing file is looked for beside the template (it may have moved
// with it). A file that is there but refused is not read from elsewhere,
// and its reason is the whole reason: a file too large, a damaged workbook
// or a file outside a downloaded template's fence says so, not that some
// other file is missing. Here a readable copy waits beside the template
// each time.
TEST(BoundData, ARefusedFileKeepsItsOwnReasonAndIsNotLookedForElsewhere) {
  GetGlobalInfo().Init();
  const kvztest::ScopedProfileValue limit(u"Data", u"MaxFileMiB", u"1");
  const kvztest::UserFolderScratch beside(platform::SpecialFolder::kDocuments);
  const std::string elsewhere = kvztest::MakeTempDir("elsewhere");
  const std::string large = elsewhere + "/data.csv";
  ASSERT_TRUE(kvztest::WriteFileBytes(large, "Code\n" + std::string(2u << 20, '1')));
  const std::string damaged = elsewhere + "/data.xlsx";
  ASSERT_TRUE(kvztest::WriteFileBytes(damaged, "Code,Name\nKV-1,Anvil\n"));
  for (const char* name : {"data.csv", "data.xlsx"}) {
    ASSERT_TRUE(kvztest::WriteFileBytes(beside.path() + "/" + name, kRecords));
  }
  const auto sheet = [](std::string xml) {
    xml.replace(xml.find("type=\"1\" table"), 8, "type=\"2\"");
    return xml;
  };
  const struct {
    const char* what;
    std::string xml;
    bool downloaded;
    const char* reason;  // a part of the reason
    bool looked_beside;
  } cases[] = {
      {"a text file too large", TemplateText(large, "0|0|0"), false, "MaxFileMiB", false},
      {"a damaged workbook", sheet(TemplateText(damaged, "0")), false, "data.xlsx", false},
      {"a workbook too large", sheet(TemplateText(large, "0")), false, "MaxFileMiB", false},
      {"a file outside the fence", TemplateText(large, "0|0|0"), true, "outside the user's folders", false},
      {"a missing file", TemplateText(elsewhere + "/gone/data.csv", "0|0|0"), false, "is missing", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMVDocument doc;
    doc.m_path = platform::FromUtf8(beside.path() + "/t.mvdx");
    if (c.downloaded) {
      ASSERT_TRUE(kvztest::ServedTemplate(c.xml).OpenInto(doc));
    } else {
      ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(c.xml)));
    }
    const std::string reason = platform::ToUtf8(doc.m_boundDataError);
    if (c.looked_beside) {
      // Found beside the template.
      EXPECT_EQ(doc.m_recordCount, 3) << reason;
      continue;
    }
    EXPECT_EQ(doc.m_recordCount, kBoundDataFailed) << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.find("beside the template"), std::string::npos) << reason;
  }
}

TEST(BoundData, CurrentRecordIsKeptInRange) {
  const std::string five = "h\n1\n2\n3\n4\n5\n";
  struct Case {
    int stored;
    int current;
  } cases[] = {{10, 1}, {6, 1}, {5, 5}, {2, 2}, {0, 1}, {-3, 1}};
  for (const Case& c : cases) {
    BoundDoc b(five, "0|0|0", c.stored);
    EXPECT_EQ(b.doc.m_pageFormat.m_startrecord, c.current) << c.stored;
  }
}

TEST(BoundData, AfterPrintMovesTheCurrentRecordOn) {
  BoundDoc b("Code,Name\nA,a\nB,b\nC,c\nD,d\nE,e\n", "0|0|0", 4);
  ASSERT_EQ(b.doc.m_pageFormat.m_startrecord, 4);
  EXPECT_EQ(b.doc.GetNamedVarValue(u"Code"), u"D");
  b.doc.AfterPrintChange(3);
  EXPECT_EQ(b.doc.m_pageFormat.m_startrecord, 5);
  EXPECT_EQ(b.doc.GetNamedVarValue(u"Code"), u"E");
  b.doc.m_pageFormat.m_startrecord = 1;
  b.doc.AfterPrintChange(2);
  EXPECT_EQ(b.doc.m_pageFormat.m_startrecord, 3);
  EXPECT_EQ(b.doc.GetNamedVarValue(u"Name"), u"c");

  // Without data the record stays; after a failed load it stays at least 1.
  CMVDocument none;
  none.m_pageFormat.m_startrecord = 7;
  none.AfterPrintChange(3);
  EXPECT_EQ(none.m_pageFormat.m_startrecord, 7);
  none.m_recordCount = -2;
  none.AfterPrintChange(3);
  EXPECT_EQ(none.m_pageFormat.m_startrecord, 1);
}

TEST(BoundData, AfterPrintAdvancesSerials) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/zpl_end_to_end.mvdx"))));
  doc.m_pageFormat.m_total = 12;
  doc.AfterPrintChange(12);
  // The serial continues after the twelve records printed.
  EXPECT_EQ(doc.GetNamedVarValue(u"SerialNo"), u"1012");
}

TEST(BoundData, SearchByNumber) {
  std::string xml = TemplateText(DataFile("h\nA\nB\nC\nD\n"), "0|0|0");
  xml.replace(xml.find("config=\"1||Name\""), 16, "config=\"0\"");
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(xml)));
  // A number outside 1..4 or a text that is no number finds nothing and
  // leaves the record found before.
  struct Case {
    const char16_t* text;
    bool found;
    int record;
  } cases[] = {{u"2", true, 2},  {u"0", false, 2}, {u"-4", false, 2}, {u"99", false, 2},
               {u"x", false, 2}, {u" 3", true, 3}, {u"4", true, 4},   {u"5", false, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(doc.SearchRecord(c.text), c.found) << platform::ToUtf8(c.text);
    EXPECT_EQ(doc.m_pageFormat.m_startrecord, c.record) << platform::ToUtf8(c.text);
  }
  EXPECT_EQ(doc.GetNamedVarValue(u"Code"), u"D");
}

TEST(BoundData, SearchByFieldValue) {
  BoundDoc b("Code,Name\nKV-1,Anvil\nKV-2,Bellows  \nKV-3,Chisel\nKV-4,Chisel\n");
  CMVDocument& doc = b.doc;
  EXPECT_TRUE(doc.SearchRecord(u"Chisel"));  // the first match
  EXPECT_EQ(doc.m_pageFormat.m_startrecord, 3);
  EXPECT_EQ(doc.GetNamedVarValue(u"Code"), u"KV-3");
  EXPECT_TRUE(doc.SearchRecord(u"Bellows"));  // stored with trailing blanks
  EXPECT_EQ(doc.m_pageFormat.m_startrecord, 2);
  EXPECT_FALSE(doc.SearchRecord(u"Hammer"));
  EXPECT_FALSE(doc.SearchRecord(u"chisel"));  // exact comparison
  EXPECT_EQ(doc.m_pageFormat.m_startrecord, 2);

  struct Case {
    const char16_t* config;
    const char16_t* fields;
    bool found;
  } cases[] = {
      {u"1||Name", u"0\rCode\n1\rName", true},
      {u"1||Missing", u"0\rCode\n1\rName", false},  // no such field
      {u"1||Name", u"0\rCode\n-1\rName", false},    // a field without a column
      {u"1||name", u"0\rCode\n1\rName", false},     // names compared exactly
      {u"1|x", u"0\rCode\n1\rName", false},         // no field name
      {u"7", u"", false},                           // a mode that does not exist
  };
  for (const Case& c : cases) {
    doc.m_databaseFormat.m_config = c.config;
    doc.m_databaseFormat.m_fields = c.fields;
    doc.m_pageFormat.m_startrecord = 1;
    EXPECT_EQ(doc.SearchRecord(u"Anvil"), c.found) << platform::ToUtf8(c.config);
    EXPECT_EQ(doc.m_pageFormat.m_startrecord, 1);
  }
}

TEST(BoundData, RelativePathsResolveInTheTemplateFolder) {
  CMVDocument doc;
  doc.m_path = u"/srv/labels/t.mvdx";
  struct Case {
    const char16_t* path;
    const char16_t* resolved;
  } cases[] = {
      {u"data.csv", u"/srv/labels/data.csv"},
      {u"sub/data.csv", u"/srv/labels/sub/data.csv"},
      {u"C:\\Labels\\data.csv", u"/srv/labels/C:/Labels/data.csv"},
      {u"\\\\server\\share\\data.csv", u"/srv/labels/server/share/data.csv"},
      {u"/tmp/data.csv", u"/tmp/data.csv"},  // the root exists: unchanged
      {u"/", u"/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(doc.ResolveRelativePath(c.path), UString(c.resolved)) << platform::ToUtf8(c.path);
  // A document without a path resolves to the bare rest.
  CMVDocument unsaved;
  EXPECT_EQ(unsaved.ResolveRelativePath(u"//data.csv"), u"data.csv");
}

TEST(DownloadedTemplateData, DataFilesOnlyFromTheUserFolders) {
  GetGlobalInfo().Init();
  const kvztest::UserFolderScratch docs(platform::SpecialFolder::kDocuments);
  const std::string outside = kvztest::MakeTempDir("outside");
  ASSERT_TRUE(kvztest::WriteFileBytes(docs.path() + "/items.csv", kRecords));
  ASSERT_TRUE(kvztest::WriteFileBytes(outside + "/items.csv", kRecords));
  ASSERT_EQ(symlink((outside + "/items.csv").c_str(), (docs.path() + "/link.csv").c_str()), 0);
  const std::string escape = docs.path() + "/../../" + outside.substr(outside.find_last_of('/') + 1);
  struct Case {
    std::string file;
    std::string parameter;
    bool readable;  // through a template address
  } cases[] = {
      {docs.path() + "/items.csv", "0|0|0", true}, {docs.path() + "/link.csv", "0|0|0", false},
      {escape + "/items.csv", "0|0|0", false},     {outside + "/items.csv", "0|0|0", false},
      {"/etc/passwd", "0|1|3|:", false},  // every account a record, split at ":"
  };
  for (const Case& c : cases) {
    const std::string xml = TemplateText(c.file, c.parameter);
    kvztest::ServedTemplate served(xml);
    CMVDocument downloaded;
    ASSERT_TRUE(served.OpenInto(downloaded)) << c.file;
    if (c.readable) {
      EXPECT_EQ(downloaded.m_recordCount, 3) << c.file;
      EXPECT_EQ(downloaded.GetNamedVarValue(u"Code"), u"KV-100") << c.file;
      EXPECT_TRUE(downloaded.m_boundDataError.empty()) << c.file;
    } else {
      // Refused like a missing file: no data, empty fields, the reason kept.
      EXPECT_EQ(downloaded.m_recordCount, -2) << c.file;
      EXPECT_EQ(downloaded.GetNamedVarValue(u"Code"), u"") << c.file;
      EXPECT_EQ(downloaded.GetRecordFieldValue(1, u"", 0), u"") << c.file;
      EXPECT_NE(downloaded.m_boundDataError.find(u"outside the user's folders"), UString::npos)
          << c.file << ": " << platform::ToUtf8(downloaded.m_boundDataError);
    }
    // The same template handed over as text reads its file as ever.
    CMVDocument given;
    ASSERT_TRUE(given.LoadFromXmlText(platform::FromUtf8(xml)));
    EXPECT_GT(given.m_recordCount, 0) << c.file;
    EXPECT_TRUE(given.m_boundDataError.empty()) << c.file;
  }
}

TEST(DownloadedTemplateData, AMovedFileIsFoundBesideTheTemplateOnlyInTheUserFolders) {
  GetGlobalInfo().Init();
  const kvztest::UserFolderScratch docs(platform::SpecialFolder::kDocuments);
  const std::string outside = kvztest::MakeTempDir("outside");
  for (const std::string& folder : {docs.path(), outside})
    ASSERT_TRUE(kvztest::WriteFileBytes(folder + "/bound_records.csv", kRecords));
  kvztest::ServedTemplate served(TemplateText("D:\\old\\place\\bound_records.csv", "0|0|0"));
  struct Case {
    std::string folder;
    int records;
  } cases[] = {{docs.path(), 3}, {outside, -2}};
  for (const Case& c : cases) {
    CMVDocument doc;
    doc.m_path = platform::FromUtf8(c.folder + "/t.mvdx");
    ASSERT_TRUE(served.OpenInto(doc));
    EXPECT_EQ(doc.m_recordCount, c.records) << c.folder;
    EXPECT_EQ(doc.m_boundDataError.empty(), c.records > 0) << c.folder;
  }
}
