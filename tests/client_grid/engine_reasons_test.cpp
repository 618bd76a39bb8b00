// The engine's reasons for a data file it did not read or write, as the
// client shows them: each produced by the engine's own record sources from
// a file that fails, and told in Chinese with its details (record numbers,
// file names, encodings, limits) kept. A reason the client has no words for
// gives none rather than English.
#include "client/common/engine_reasons.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "client/grid/list_ctrl.h"
#include "engine/data/data_size_limits.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"
#include "platform/text/codepage.h"
#include "tests/support/test_env.h"

QT_BEGIN_NAMESPACE
// The texts as text in a failure's message.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << text.toStdString();
}
QT_END_NAMESPACE

namespace {

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

// A file of these bytes in a folder of its own; its path.
std::string FileOf(const std::string& bytes, const std::string& name = "data.csv") {
  const std::string path = kvztest::MakeTempDir("reasons") + "/" + name;
  kvztest::WriteFileBytes(path, bytes);
  return path;
}

// Why the text source did not import the file, in the client's words.
QString TextImportReason(const std::string& path, int mode = CMVTextDatabase::kSeparatorOnly) {
  CMVTextDatabase source;
  source.m_separator = ',';
  source.m_fieldMode = mode;
  EXPECT_FALSE(source.ImportFile(platform::FromUtf8(path), nullptr, nullptr, -1, 0));
  const QString chinese = ChineseEngineReason(source.LastError());
  EXPECT_FALSE(chinese.isEmpty()) << "no words for: " << platform::ToUtf8(source.LastError());
  return chinese;
}

TEST(EngineReasons, ImportRefusalsAreToldInChineseWithTheirDetails) {
  const QString code_page = QString::fromStdString(platform::AnsiCodePage());
  const std::string missing = kvztest::MakeTempDir("reasons") + "/missing.csv";
  const std::string big = FileOf("a\n" + std::string(1u << 20, '1') + "\n", "big.csv");
  const std::string not_workbook = FileOf("Code\r\nREC1\r\n", "records.xlsx");
  struct Case {
    const char* name;
    std::function<QString()> reason;
    QString expected;
  } cases[] = {
      {"bytes of no character in the code page",
       [] { return TextImportReason(FileOf("Code\r\nA\x81\x7f\r\n")); },
       Q(u"数据文件的第 2 条记录中有按代码页 %1 不是文字的字节").arg(code_page)},
      {"bytes of no character in UTF-8",
       [] {
         return TextImportReason(
             FileOf("\xEF\xBB\xBF"
                    "Code\r\n\xC3\x28\r\n"));
       },
       Q(u"数据文件的第 2 条记录中有按 UTF-8 不是文字的字节")},
      {"a quote never closed", [] { return TextImportReason(FileOf("Code\r\n\"REC1\r\nREC2\r\n")); },
       Q(u"数据文件的第 2 条记录中有引号没有结束")},
      {"a record longer than any record",
       [] {
         return TextImportReason(
             FileOf("Code\r\n\"" + std::string(CMVTextDatabase::kMaxRecordBytes + 1, 'x')),
             CMVTextDatabase::kSeparatorAndQuotes);
       },
       Q(u"数据文件中有一条记录太长")},
      {"a missing file", [&] { return TextImportReason(missing); },
       Q(u"数据文件“%1”不存在或不是普通文件").arg(QString::fromStdString(missing))},
      {"a file beyond the profile's size limit",
       [&] {
         const kvztest::ScopedProfileValue limit(u"Data", u"MaxFileMiB", u"1");
         return TextImportReason(big);
       },
       Q(u"数据文件“%1”大于 1 MiB（配置文件 [Data] 段 MaxFileMiB 的限制）").arg(QString::fromStdString(big))},
      {"records beyond the profile's size limit",
       [] {
         const kvztest::ScopedProfileValue limit(u"Data", u"MaxFileMiB", u"1");
         std::string lines;
         for (int i = 0; i < 100000; ++i) lines += "a\n";
         return TextImportReason(FileOf(lines));
       },
       Q(u"数据文件的记录或字段太多：不计文字本身也要占用超过 1 MiB 内存（配置文件 [Data] 段 MaxFileMiB "
         u"的限制）")},
      {"a file that is no workbook",
       [&] {
         CMVExcelDatabase source;
         EXPECT_FALSE(source.ImportFile(platform::FromUtf8(not_workbook), nullptr, nullptr, -1, 0));
         return ChineseEngineReason(source.LastError());
       },
       Q(u"文件“%1”不是可以读取的工作簿").arg(QString::fromStdString(not_workbook))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reason(), c.expected);
  }
}

TEST(EngineReasons, AnExportRefusalIsToldInChineseWithTheValue) {
  CMVTextDatabase source;
  source.m_encoding = TextEncoding::kAnsi;
  CMVFieldTable table;
  table.AddColumn(TextColumn(u"Code"));
  AddTextField(*table.AddRow(), u"笑😀");
  const std::string path = kvztest::MakeTempDir("reasons") + "/out.txt";
  ASSERT_FALSE(source.Export(platform::FromUtf8(path), &table, nullptr, nullptr, 0));
  EXPECT_EQ(ChineseEngineReason(source.LastError()),
            Q(u"值“笑😀”无法按代码页 %1 写入").arg(QString::fromStdString(platform::AnsiCodePage())));
}

// Why a template's own data did not load reaches the print dialog after
// "打印失败：模板的数据文件没有读入", and why a print did not print from the
// record chosen after "打印失败：": each reason a data file or table gives
// there is told in Chinese, not left out.
TEST(EngineReasons, BoundDataRefusalsAreToldInChinese) {
  const struct {
    const char* name;
    platform::UString reason;
    QString expected;
  } cases[] = {
      {"a file without records", u"the data file \"/d/a.csv\" holds no records",
       Q(u"数据文件“/d/a.csv”中没有数据记录")},
      {"a field longer than the limit",
       DataSizeLimits{}.FieldTooLarge(u"line 7 of the data file \"/d/a.csv\""),
       Q(u"数据文件“/d/a.csv”的第 7 行中有字段大于 1024 KiB（配置文件 [Data] 段 MaxFieldKiB 的限制）")},
      {"a file gone since the template opened", u"the data file \"/d/a.csv\" is missing",
       Q(u"数据文件“/d/a.csv”不存在")},
      {"a file neither where named nor beside the template",
       u"the data file \"/d/a.csv\" is missing; beside the template: the data file \"/t/a.csv\" is missing",
       Q(u"数据文件“/d/a.csv”不存在；模板所在文件夹中：数据文件“/t/a.csv”不存在")},
      {"a workbook without records", u"the workbook \"/d/a.xlsx\" holds no records",
       Q(u"工作簿“/d/a.xlsx”中没有数据记录")},
      {"a bound column the table lacks", u"the table \"产品\" has no column \"Name\"",
       Q(u"数据表“产品”中没有字段“Name”")},
      {"a table without records", u"the table \"产品\" holds no records", Q(u"数据表“产品”中没有数据记录")},
      // The driver's words stay as it gave them.
      {"a connection that does not open",
       u"the database connection did not open: IM002: [unixODBC][Driver Manager]Data source name not found",
       Q(u"数据库连接无法打开：IM002: [unixODBC][Driver Manager]Data source name not found")},
      {"a table that cannot be read", u"the table \"Items\" cannot be read: HY000: no such table: Items",
       Q(u"数据表“Items”无法读取：HY000: no such table: Items")},
      {"a driver's words over several lines",
       u"the table \"items\" cannot be read: 42P01: ERROR: relation \"items\" does not exist;\nError while "
       u"executing the query",
       Q(u"数据表“items”无法读取：42P01: ERROR: relation \"items\" does not exist;\nError while executing "
         u"the "
         u"query")},
      {"a server that does not answer",
       u"the database connection did not open: " + DatabaseTimeoutReason(30) +
           u": 08001: connection to server at \"127.0.0.1\", port 5432 failed: timeout expired",
       Q(u"数据库连接无法打开：数据库在 30 秒内没有应答（配置文件 [Data] 段 DatabaseTimeout 的限制）：08001: "
         u"connection to server at \"127.0.0.1\", port 5432 failed: timeout expired")},
      {"a locked table",
       u"the table \"产品\" cannot be read: " + DatabaseTimeoutReason(2) +
           u": HY000: [SQLite]database is locked (5)",
       Q(u"数据表“产品”无法读取：数据库在 2 秒内没有应答（配置文件 [Data] 段 DatabaseTimeout "
         u"的限制）：HY000: "
         u"[SQLite]database is locked (5)")},
      {"a column that is no UTF-8",
       u"the table \"names\" cannot be read: the column \"name\" cannot be read as text: the driver's text "
       u"is "
       u"not UTF-8",
       Q(u"数据表“names”无法读取：驱动程序给出的字段“name”的文字不是 UTF-8")},
      {"a column that cannot be read",
       u"the table \"names\" cannot be read: the column \"photo\" cannot be read as text: 07006: Restricted "
       u"data type attribute violation",
       Q(u"数据表“names”无法读取：字段“photo”无法作为文字读取：07006: Restricted data type attribute "
         u"violation")},
      {"a table name a driver that quotes none cannot take",
       u"the table name \"产品\" cannot be used in a statement: its driver quotes no names, so only ASCII "
       u"letters, digits and \"_\" can name a table",
       Q(u"数据表名称“产品”不能用在查询语句中：其驱动程序不给名称加引号，只有 ASCII "
         u"字母、数字和“_”能组成表名")},
      {"a downloaded template's driver by path",
       u"the ODBC driver \"/x/lib.so\" is a library path, not a registered driver",
       Q(u"ODBC 驱动程序“/x/lib.so”是库文件路径，不是已注册的驱动程序")},
      // A kept document's print that does not print from the record its
      // caller chose.
      {"past the last record", u"the data file \"/d/a.csv\" has no record after record 5",
       Q(u"数据文件“/d/a.csv”中第 5 条记录之后没有记录")},
      {"past the last record while a line is written",
       u"the data file \"/d/a.csv\" has no record after record 5 yet: its last line is still being written",
       Q(u"数据文件“/d/a.csv”中第 5 条记录之后还没有记录：最后一行还在写入")},
      {"before the first record", u"the data file \"/d/a.csv\" has no record 0: records are counted from 1",
       Q(u"数据文件“/d/a.csv”中没有第 0 条记录：记录从第 1 条算起")},
      {"past the last row of a table", u"the table \"产品\" has no record after record 3",
       Q(u"数据表“产品”中第 3 条记录之后没有记录")},
      {"past the last record of a caller's source", u"the record source has no record after record 2",
       Q(u"记录源中第 2 条记录之后没有记录")},
      {"the records before the chosen one replaced",
       u"the workbook \"/d/a.xlsx\" changed under the chosen record 3: the records before it are others now",
       Q(u"工作簿“/d/a.xlsx”已改变：选定的第 3 条记录之前的记录已不是选定时的记录，请重新选择记录")},
      {"the record found by a search gone",
       u"the data file \"/d/a.csv\" changed under the chosen record 3: the search for \"KV-300\" finds no "
       u"record "
       u"any more",
       Q(u"数据文件“/d/a.csv”已改变：选定的第 3 条记录已不在其中，查找“KV-300”找不到记录，请重新选择记录")},
      {"the only record still being written",
       u"the data file \"/d/a.csv\" holds no records yet: its last line is still being written",
       Q(u"数据文件“/d/a.csv”中还没有数据记录：最后一行还在写入")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChineseEngineReason(c.reason), c.expected);
    // The print dialog tells a print's own reason so too.
    EXPECT_EQ(ChinesePrintReason(QString::fromStdU16String(c.reason)), c.expected);
  }
}

TEST(EngineReasons, DetailsStayAsTheyAreAndUnknownReasonsGiveNone) {
  // A file name that looks like a place for a detail is still the name.
  EXPECT_EQ(ChineseEngineReason(u"the data file \"%2 of %1.csv\" cannot be opened"),
            Q(u"数据文件“%2 of %1.csv”无法打开"));
  EXPECT_TRUE(ChineseEngineReason(u"").isEmpty());
  EXPECT_TRUE(ChineseEngineReason(u"a reason of a newer engine").isEmpty());
  // Either half of a file missing twice without words leaves the whole.
  EXPECT_TRUE(
      ChineseEngineReason(u"the data file \"/d/a.csv\" is missing; beside the template: a newer reason")
          .isEmpty());
  // A limit on something the client has no name for.
  EXPECT_TRUE(
      ChineseEngineReason(u"the thing is larger than 1 MiB (the profile's [Data] MaxFileMiB)").isEmpty());
}

// The print languages' refusals of a field value, as the engine words
// them, wherever they stand in a print's reason: each in Chinese with its
// language, the reason's own Chinese around it kept.
TEST(EngineReasons, PrintLanguageRefusalsAreToldInChinese) {
  const std::string tail = "; the job is not sent rather than printing commands from field data";
  const std::pair<std::string, const char16_t*> cases[] = {
      {"EPL2: a field value holds a line break or NUL byte", u"EPL2 打印语言：字段值含有换行符或 NUL 字节"},
      {"TPCL: a field value holds a line break or a NUL byte, which end a command in either framing",
       u"TPCL 打印语言：字段值含有换行符或 NUL 字节"},
      {"TSPL: a field value holds a control character the printer would take as a command",
       u"TSPL 打印语言：字段值含有打印机会当作命令的控制字符"},
      {"EPL2: a field value needs a Code 128 function character the printer cannot take",
       u"EPL2 打印语言：字段值需要打印机无法接受的 Code 128 功能字符"},
      {"TSPL: a field value is no Code 128 data", u"TSPL 打印语言：字段值不是 Code 128 条码数据"},
      {"PPLB: a field value (an RFID password) holds a line break or NUL byte",
       u"PPLB 打印语言：字段值（RFID 密码）含有换行符或 NUL 字节"},
      {"PPLB: a field value for a hexadecimal RFID tag is not whole bytes of hexadecimal digits",
       u"PPLB 打印语言：字段值（十六进制 RFID 标签）不是整字节的十六进制数字"},
      // A fault of a newer engine: still Chinese, naming the language.
      {"GPR: a field value is too long for its object", u"GPR 打印语言：字段值含有该打印语言无法发送的内容"},
  };
  const QString after = Q(u"，任务没有发送，以免把字段数据当作打印命令");
  for (const auto& [english, chinese] : cases) {
    SCOPED_TRACE(english);
    EXPECT_EQ(ChinesePrintReason(QString::fromStdString(english + tail)), Q(chinese) + after);
    // Inside the reason the print gives, the rest stays.
    EXPECT_EQ(ChinesePrintReason(Q(u"对象“品名”的值无法打印：含有打印机语言无法发送的字符（") +
                                 QString::fromStdString(english + tail) + Q(u"）")),
              Q(u"对象“品名”的值无法打印：含有打印机语言无法发送的字符（") + Q(chinese) + after + Q(u"）"));
  }
  EXPECT_EQ(ChinesePrintReason(Q(u"对象“品名”的值无法打印：Code 128 条码只能编码 ASCII 字符")),
            Q(u"对象“品名”的值无法打印：Code 128 条码只能编码 ASCII 字符"));
  EXPECT_TRUE(ChinesePrintReason(QString()).isEmpty());
}

}  // namespace
