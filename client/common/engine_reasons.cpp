#include "client/common/engine_reasons.h"

#include <QRegularExpression>
#include <cstring>
#include <vector>

namespace {

// One reason of the engine: the whole text as a pattern, and its Chinese
// form with %1, %2, ... for the pattern's captures.
struct ReasonForm {
  const char* pattern;
  const char16_t* chinese;
};

// The things a limit names.
const ReasonForm kSubjects[] = {
    {R"re(the data file "(.*)")re", u"数据文件“%1”"},
    {R"re(the data file)re", u"数据文件"},
    {R"re(the workbook "(.*)")re", u"工作簿“%1”"},
    {R"re(the workbook)re", u"工作簿"},
    {R"re(line (\d+) of the data file "(.*)")re", u"数据文件“%2”的第 %1 行"},
    {R"re(the table "(.*)")re", u"数据表“%1”"},
    {R"re(the record source)re", u"记录源"},
};

// The profile's limits on data: their first capture is what they limit, a
// subject above.
const ReasonForm kLimits[] = {
    {R"re((.+) is larger than (\d+) MiB \(the profile's \[(.+)\] (.+)\))re",
     u"%1大于 %2 MiB（配置文件 [%3] 段 %4 的限制）"},
    {R"re((.+): a field holds more than (\d+) KiB \(the profile's \[(.+)\] (.+)\))re",
     u"%1中有字段大于 %2 KiB（配置文件 [%3] 段 %4 的限制）"},
    {R"re((.+) holds too many records or fields: apart from their text they would take more than (\d+) MiB of memory \(the profile's \[(.+)\] (.+)\))re",
     u"%1的记录或字段太多：不计文字本身也要占用超过 %2 MiB 内存（配置文件 [%3] 段 %4 的限制）"},
};

// Why a print does not print from the record its caller chose: their
// first capture is the records', a subject above.
const ReasonForm kChosenRecordReasons[] = {
    {R"re((.+) has no record after record (\d+) yet: its last line is still being written)re",
     u"%1中第 %2 条记录之后还没有记录：最后一行还在写入"},
    {R"re((.+) has no record after record (\d+))re", u"%1中第 %2 条记录之后没有记录"},
    {R"re((.+) has no record (-?\d+): records are counted from 1)re",
     u"%1中没有第 %2 条记录：记录从第 1 条算起"},
    {R"re((.+) changed under the chosen record (\d+): the records before it are others now)re",
     u"%1已改变：选定的第 %2 条记录之前的记录已不是选定时的记录，请重新选择记录"},
    {R"re((.+) changed under the chosen record (\d+): the search for "(.*)" finds no record any more)re",
     u"%1已改变：选定的第 %2 条记录已不在其中，查找“%3”找不到记录，请重新选择记录"},
};

const ReasonForm kReasons[] = {
    // Delimited text files, read.
    {R"re(record (\d+) of the data file holds bytes that are no text in the code page (.+))re",
     u"数据文件的第 %1 条记录中有按代码页 %2 不是文字的字节"},
    {R"re(record (\d+) of the data file holds bytes that are no text in (.+))re",
     u"数据文件的第 %1 条记录中有按 %2 不是文字的字节"},
    {R"re(record (\d+) of the data file opens a quote it never closes)re",
     u"数据文件的第 %1 条记录中有引号没有结束"},
    {R"re(record (\d+) of the data file "(.*)" opens a quote it never closes)re",
     u"数据文件“%2”的第 %1 条记录中有引号没有结束"},
    {R"re(a record of the data file is too long)re", u"数据文件中有一条记录太长"},
    {R"re(a record of the data file "(.*)" is too long)re", u"数据文件“%1”中有一条记录太长"},
    {R"re(a quote of the data file has no closing quote before the end of the file)re",
     u"数据文件中有引号到文件结束都没有结束"},
    {R"re(the data file "(.*)" holds no records)re", u"数据文件“%1”中没有数据记录"},
    {R"re(the data file "(.*)" holds no records yet: its last line is still being written)re",
     u"数据文件“%1”中还没有数据记录：最后一行还在写入"},
    {R"re(the workbook "(.*)" holds no records)re", u"工作簿“%1”中没有数据记录"},
    // Database tables; the driver's own words stay as they are.
    {R"re(the database connection did not open: the database did not answer within (\d+) s \(the profile's \[(.+)\] (.+)\): (.*))re",
     u"数据库连接无法打开：数据库在 %1 秒内没有应答（配置文件 [%2] 段 %3 的限制）：%4"},
    {R"re(the table "(.*)" cannot be read: the database did not answer within (\d+) s \(the profile's \[(.+)\] (.+)\): (.*))re",
     u"数据表“%1”无法读取：数据库在 %2 秒内没有应答（配置文件 [%3] 段 %4 的限制）：%5"},
    {R"re(the table "(.*)" cannot be read: the column "(.*)" cannot be read as text: the driver's text is not UTF-8)re",
     u"数据表“%1”无法读取：驱动程序给出的字段“%2”的文字不是 UTF-8"},
    {R"re(the table "(.*)" cannot be read: the column "(.*)" cannot be read as text: (.*))re",
     u"数据表“%1”无法读取：字段“%2”无法作为文字读取：%3"},
    {R"re(the table name "(.*)" cannot be used in a statement: its driver quotes no names, so only ASCII letters, digits and "_" can name a table)re",
     u"数据表名称“%1”不能用在查询语句中：其驱动程序不给名称加引号，只有 ASCII 字母、数字和“_”能组成表名"},
    {R"re(the table "(.*)" has no column "(.*)")re", u"数据表“%1”中没有字段“%2”"},
    {R"re(the table "(.*)" holds no records)re", u"数据表“%1”中没有数据记录"},
    {R"re(the table "(.*)" cannot be read: (.*))re", u"数据表“%1”无法读取：%2"},
    {R"re(the table name "(.*)" cannot be used in a statement)re", u"数据表名称“%1”不能用在查询语句中"},
    {R"re(the database connection did not open: (.*))re", u"数据库连接无法打开：%1"},
    {R"re(the ODBC connection entry "(.*)" has no value)re", u"ODBC 连接项“%1”没有值"},
    {R"re(the ODBC connection entry "(.*)" has braces inside its value)re",
     u"ODBC 连接项“%1”的值中含有花括号"},
    {R"re(the ODBC driver "(.*)" is a library path, not a registered driver)re",
     u"ODBC 驱动程序“%1”是库文件路径，不是已注册的驱动程序"},
    {R"re(the ODBC connection entry "(.*)" is not allowed in a downloaded template)re",
     u"下载的模板中不能使用 ODBC 连接项“%1”"},
    // Data files a template names.
    {R"re(the data file "(.*)" is missing)re", u"数据文件“%1”不存在"},
    {R"re(the data file "(.*)" is not a regular file)re", u"数据文件“%1”不是普通文件"},
    {R"re(the data file "(.*)" \((.*)\) lies outside the user's folders)re",
     u"数据文件“%1”（%2）不在用户自己的文件夹中"},
    {R"re(the data file "(.*)" is missing or not a regular file)re", u"数据文件“%1”不存在或不是普通文件"},
    {R"re(the data file "(.*)" does not exist)re", u"数据文件“%1”不存在"},
    {R"re(the data file "(.*)" cannot be opened)re", u"数据文件“%1”无法打开"},
    {R"re(the data file "(.*)" cannot be read)re", u"数据文件“%1”无法读取"},
    {R"re(the data file "(.*)" is too large to read)re", u"数据文件“%1”太大，无法读取"},
    {R"re(the data file "(.*)" is too large)re", u"数据文件“%1”太大"},
    {R"re(no file is named, and the engine has no file dialog to ask for one)re", u"没有指定数据文件"},
    // Delimited text files, written.
    {R"re(the data file "(.*)" cannot be created)re", u"数据文件“%1”无法创建"},
    {R"re(the data file "(.*)" cannot be written)re", u"数据文件“%1”无法写入"},
    {R"re(the records are too large to write)re", u"记录太大，无法写入"},
    {R"re(the value "(.*)" cannot be written in the code page (.+))re", u"值“%1”无法按代码页 %2 写入"},
    {R"re(a value holds the separator or a line break, or begins with a quote it does not close, which only the mode with quotes can write)re",
     u"有值含有分隔符或换行，或以没有结束的引号开头：只有带引号的方式才能写入"},
    {R"re(the export was stopped)re", u"导出已停止"},
    // Workbooks.
    {R"re(the workbook "(.*)" is missing, not a regular file or empty)re",
     u"工作簿“%1”不存在、不是普通文件或是空文件"},
    {R"re(the workbook "(.*)" is missing, not a regular file or too large)re",
     u"工作簿“%1”不存在、不是普通文件或太大"},
    {R"re(the file "(.*)" is no workbook this engine reads)re", u"文件“%1”不是可以读取的工作簿"},
    {R"re(the workbook "(.*)" is too large to read)re", u"工作簿“%1”太大，无法读取"},
    {R"re(the workbook "(.*)" cannot be opened as an \.xlsx file)re", u"工作簿“%1”无法作为 .xlsx 文件打开"},
    {R"re(the workbook "(.*)" cannot be written.*)re", u"工作簿“%1”无法写入"},
    {R"re(the workbook has no sheet "(.*)")re", u"工作簿中没有工作表“%1”"},
    {R"re(the workbook has no worksheet)re", u"工作簿中没有工作表"},
    {R"re(the workbook has no such sheet)re", u"工作簿中没有该工作表"},
    {R"re(the workbook names a sheet without a part)re", u"工作簿中有工作表缺少内容"},
    {R"re(the workbook has no part "(.*)")re", u"工作簿缺少部件“%1”"},
    {R"re(the workbook part "(.*)" cannot be opened)re", u"工作簿部件“%1”无法打开"},
    {R"re(the workbook part "(.*)" is damaged)re", u"工作簿部件“%1”已损坏"},
    {R"re(the workbook part "(.*)" is too large)re", u"工作簿部件“%1”太大"},
    {R"re(the workbook part "(.*)" is not well-formed XML)re", u"工作簿部件“%1”不是格式正确的 XML"},
    {R"re(the workbook is too large to read)re", u"工作簿太大，无法读取"},
    {R"re(the workbook's sheet names cannot be read)re", u"无法读取工作簿的工作表名称"},
    {R"re(the bytes are no \.xlsx workbook)re", u"文件内容不是 .xlsx 工作簿"},
    {R"re(the sheet is too large to read)re", u"工作表太大，无法读取"},
    {R"re(the used range of the sheet is too large)re", u"工作表的已用区域太大"},
    {R"re(the sheet has too many cells)re", u"工作表的单元格太多"},
    {R"re(the \.xls workbook is damaged or too large to read)re", u".xls 工作簿已损坏或太大，无法读取"},
    {R"re(the \.xls workbook took longer to read than the profile's \[(.+)\] (.+) allows)re",
     u"读取 .xls 工作簿的时间超过了配置文件 [%1] 段 %2 允许的时间"},
    {R"re(the \.xls reader ended abnormally on the workbook)re", u".xls 读取程序读取工作簿时异常结束"},
    {R"re(no process for the \.xls reader)re", u"无法启动 .xls 读取程序"},
    {R"re(the \.xls reader sent an incomplete sheet)re", u".xls 读取程序送回的工作表不完整"},
    {R"re(no \.(xlsx?) workbook can be read: .*)re", u"无法读取 .%1 工作簿：缺少读取模块"},
    {R"re(no \.xlsx workbook can be written: .*)re", u"无法写入 .xlsx 工作簿：缺少写入模块"},
    {R"re(the records do not fit into one sheet)re", u"记录太多，一个工作表放不下"},
    {R"re(a value cannot be written: .*)re", u"有值无法写入工作簿"},
    {R"re(the sheet name "(.*)" cannot be used: .*)re", u"工作表名称“%1”不能使用"},
};

// What joins the reason a data file is missing where the template names it
// to the reason it is not beside the template either.
constexpr char kBesideTheTemplate[] = "; beside the template: ";
constexpr char16_t kBesideForm[] = u"；模板所在文件夹中：";

// A print language's refusal of a field value, wherever it stands in a
// reason: the language, and what is wrong with the value.
constexpr char kLanguageRefusal[] =
    R"re(([A-Za-z0-9]+): a field value (.+?); the job is not sent rather than printing commands from field data)re";
constexpr char16_t kLanguageRefusalForm[] =
    u"%1 打印语言：字段值%2，任务没有发送，以免把字段数据当作打印命令";
// What the languages find wrong with a value.
const ReasonForm kFieldValueFaults[] = {
    {R"re(holds a line break or a? ?NUL byte(, which end a command in either framing)?)re",
     u"含有换行符或 NUL 字节"},
    {R"re(holds a control character the printer would take as a command)re",
     u"含有打印机会当作命令的控制字符"},
    {R"re(needs a Code 128 function character the printer cannot take)re",
     u"需要打印机无法接受的 Code 128 功能字符"},
    {R"re(is no Code 128 data)re", u"不是 Code 128 条码数据"},
    {R"re(\(an RFID password\) holds a line break or NUL byte)re", u"（RFID 密码）含有换行符或 NUL 字节"},
    {R"re(for a hexadecimal RFID tag is not whole bytes of hexadecimal digits)re",
     u"（十六进制 RFID 标签）不是整字节的十六进制数字"},
};
// A fault the client has no words for.
constexpr char16_t kOtherFieldValueFault[] = u"含有该打印语言无法发送的内容";

// The form with each %k put in by details[k - 1], in one pass: a detail
// that holds "%2" (a file name may) stays as it is.
QString Filled(const QString& form, const QStringList& details) {
  QString filled;
  for (qsizetype at = 0; at < form.size(); ++at) {
    const int k = at + 1 < form.size() ? form[at + 1].digitValue() : -1;
    if (form[at] == u'%' && k >= 1 && k <= details.size()) {
      filled += details[k - 1];
      ++at;
    } else {
      filled += form[at];
    }
  }
  return filled;
}

// The text in Chinese by the first form of the table it matches, each
// capture put in as it is or, with subjects, the first put into Chinese
// by the subjects; empty when no form matches.
QString Translate(const QString& text, const ReasonForm* begin, const ReasonForm* end,
                  bool subjects = false) {
  for (const ReasonForm* form = begin; form != end; ++form) {
    // A driver's words may run over several lines.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(form->pattern)),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) continue;
    QStringList details;
    for (int k = 1; k <= pattern.captureCount(); ++k) details << match.captured(k);
    if (subjects) {
      details[0] = Translate(details[0], std::begin(kSubjects), std::end(kSubjects));
      // A subject the client has no words for leaves the reason without.
      if (details[0].isEmpty()) return QString();
    }
    return Filled(QString::fromUtf16(form->chinese), details);
  }
  return QString();
}

}  // namespace

QString ChineseEngineReason(platform::UStringView reason) {
  const QString text = QString::fromUtf16(reason.data(), static_cast<qsizetype>(reason.size()));
  if (text.isEmpty()) return QString();
  // A data file missing where the template names it and not found beside
  // it either: both reasons, each in Chinese.
  const qsizetype beside = text.indexOf(QString::fromUtf8(kBesideTheTemplate));
  if (beside > 0) {
    const QString named = ChineseEngineReason(text.left(beside).toStdU16String());
    const QString there =
        ChineseEngineReason(text.mid(beside + qsizetype(std::strlen(kBesideTheTemplate))).toStdU16String());
    return named.isEmpty() || there.isEmpty() ? QString() : named + QString::fromUtf16(kBesideForm) + there;
  }
  const QString limit = Translate(text, std::begin(kLimits), std::end(kLimits), true);
  if (!limit.isEmpty()) return limit;
  const QString record =
      Translate(text, std::begin(kChosenRecordReasons), std::end(kChosenRecordReasons), true);
  return !record.isEmpty() ? record : Translate(text, std::begin(kReasons), std::end(kReasons));
}

QString ChinesePrintReason(const QString& reason) {
  // A print refused for its data (the record chosen) is told as the
  // engine's other data reasons are.
  if (const QString data = ChineseEngineReason(reason.toStdU16String()); !data.isEmpty()) return data;
  static const QRegularExpression refusal(QString::fromUtf8(kLanguageRefusal));
  QString chinese;
  qsizetype copied = 0;
  for (QRegularExpressionMatchIterator it = refusal.globalMatch(reason); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    QString fault = Translate(match.captured(2), std::begin(kFieldValueFaults), std::end(kFieldValueFaults));
    if (fault.isEmpty()) fault = QString::fromUtf16(kOtherFieldValueFault);
    chinese += reason.mid(copied, match.capturedStart() - copied);
    chinese += Filled(QString::fromUtf16(kLanguageRefusalForm), {match.captured(1), fault});
    copied = match.capturedEnd();
  }
  return chinese + reason.mid(copied);
}
