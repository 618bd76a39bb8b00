// The print dialog end to end: the print list and the templates come from
// the stand-in service, the real engine prints to a ZPL queue of the
// private scheduler, and every job is rendered label by label and its
// barcodes read back. After each print the cache row, the recent entry and
// the print log are checked, and the record positions of the dialog and
// the engine are compared.
#include "client/print/print_dialog.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "client/app/dialog_launcher.h"
#include "client/common/background_calls.h"
#include "client/core/global_info.h"
#include "client/recent/recent_helper.h"
#include "client/startpage/html_view.h"
#include "client/ui/main_window.h"
#include "engine/api/korvane.h"
#include "engine/records/record_source.h"
#include "platform/text/codepage.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/client_print/print_queue.h"
#include "tests/client_print/print_templates.h"
#include "tests/support/encoded_text.h"
#include "tests/support/memory_limit.h"
#include "tests/support/required_tool.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

using kvztest::PrintTemplateOptions;
using platform::UString;

constexpr int kUserId = 7;
constexpr char kPrintLog[] = "tqz_log_QvkPrint_LogProc";
// Generous, for a machine busy with other work: a wait ends as soon as the
// dialog has its answers.
constexpr int kServiceWaitMs = kvztest::kLoadedMachineWaitMs;

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

using kvztest::ListedTemplate;

// The service's template store: the member's print list.
std::string ServiceScript(const std::vector<ListedTemplate>& templates) {
  return kvztest::PrintListScript(templates, kUserId);
}

// Answers the file chooser with a file the test names.
class PrintUiServices : public kvztest::RecordingUiServices {
 public:
  QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override {
    ++choices;
    return file;
  }
  QString file;
  int choices = 0;
};

// The engine's record position of a document, as its XML keeps it.
int EngineRecord(int handle) {
  UString xml;
  if (KVZGetDocumentXMLCPPW(handle, xml) != KVZ_OK) return -1;
  std::smatch match;
  const std::string text = platform::ToUtf8(xml);
  if (!std::regex_search(text, match, std::regex("startrecord=\"(-?[0-9]+)\""))) return -1;
  return std::stoi(match[1].str());
}

// A template's XML without the time it was written at.
std::string WithoutSaveTime(const UString& xml) {
  return std::regex_replace(platform::ToUtf8(xml), std::regex(" date=\"[^\"]*\""), "");
}

// The labels of a ZPL job: every format's quantity.
int LabelsInJob(const std::string& job) {
  int labels = 0;
  for (std::size_t at = job.find("^PQ"); at != std::string::npos; at = job.find("^PQ", at + 3)) {
    labels += std::atoi(job.c_str() + at + 3);
  }
  return labels;
}

// The Code 128 texts of every rendered format of a job, one per format.
std::vector<std::string> Code128Texts(const std::string& job, int label_width_mm, int label_height_mm) {
  std::vector<std::string> texts;
  for (const kvztest::GreyImage& image :
       kvztest::RenderZpl(kvztest::ForZplRenderer(job), label_width_mm, label_height_mm, 8)) {
    for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(image)) {
      if (code.format == "Code128") texts.push_back(code.text);
    }
  }
  return texts;
}

class PrintDialogTest : public kvztest::ClientServiceTest {
 protected:
  PrintDialogTest() : ClientServiceTest("print") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
    kvztest::ClientApplication();
    ASSERT_NE(kvztest::PrintQueueListener(), nullptr) << kvztest::PrintQueueError();
  }

  void TearDown() override {
    m_dialog.reset();
    if (m_info) m_info->JoinLogThreads();
  }

  // Starts the service with these templates, logs in and opens the recent
  // list in the test's folder.
  void StartWith(const std::vector<ListedTemplate>& templates) {
    ASSERT_NO_FATAL_FAILURE(StartClient(ServiceScript(templates)));
    ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
    TheRecentHelper().Open(platform::FromUtf8(kvztest::MakeTempDir("recent")), m_info->m_localProvider);
  }

  // Shows a new dialog (which initialises itself) with a preselected id and
  // waits until it has its list and template.
  void Open(const QString& preselected = QString()) {
    m_dialog = std::make_unique<CTqzPrintDlg>(m_info.get(), preselected);
    m_dialog->show();
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), kvztest::kLoadedMachineWaitMs));
    ASSERT_NO_FATAL_FAILURE(WaitUntilAnswered());
  }
  // The dialog asks the service off this thread: waits for its answers.
  void WaitUntilAnswered() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->Busy(); }, kServiceWaitMs));
  }
  // Chooses the template at this index of the box, as the user does.
  void Choose(int index) {
    m_dialog->template_box()->setCurrentIndex(index);
    emit m_dialog->template_box()->activated(index);
    ASSERT_NO_FATAL_FAILURE(WaitUntilAnswered());
  }

  QWidget* Control(int id) const { return m_dialog->control(id); }
  QString TextOf(int id) const {
    if (auto* label = qobject_cast<QLabel*>(Control(id))) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) return edit->text();
    return QString();
  }
  void Click(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
  void Enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

  // Waits for the next job at the queue's printer and returns its bytes.
  std::string NextJob() {
    kvztest::LoopbackListener* listener = kvztest::PrintQueueListener();
    const std::size_t before = m_jobsSeen;
    EXPECT_TRUE(listener->WaitForConnections(before + 1, kvztest::kLoadedMachineWait))
        << kvztest::CupsServer::Shared().LogTail();
    const std::vector<std::string> jobs = listener->Received();
    if (jobs.size() <= before) return std::string();
    m_jobsSeen = jobs.size();
    return jobs[before];
  }

  // The bookkeeping of a print: the cache holds the document as printed,
  // the recent list the template, the service one more print log with the
  // label total.
  void ExpectPrintRecorded(const std::string& id, const std::string& name, int total, std::size_t logs) {
    UString xml;
    ASSERT_EQ(KVZGetDocumentXMLCPPW(m_dialog->document().handle(), xml), KVZ_OK);
    CQvkTemplateHelper cache;
    cache.OpenCache(m_info->m_templateCachePath, m_info->m_localProvider, nullptr);
    CTqzTemplateItem row;
    ASSERT_TRUE(cache.CacheGet(kUserId, platform::FromUtf8(id), row));
    // The same document, saved a moment apart.
    EXPECT_TRUE(WithoutSaveTime(row.XML) == WithoutSaveTime(xml)) << platform::ToUtf8(row.XML);

    ASSERT_GE(TheRecentHelper().List(kUserId), 1);
    const CTqzRecentItem& recent = *TheRecentHelper().Items().front();
    EXPECT_EQ(recent.m_title, platform::FromUtf8(name));
    CTqzRecentItem copy;
    copy.m_context = recent.m_context;
    ASSERT_TRUE(copy.ReadTemplateId());
    EXPECT_EQ(copy.m_templateId, platform::FromUtf8(id));

    m_info->JoinLogThreads();
    const std::vector<Json::Value> sent = m_service->CallsOf(kPrintLog);
    ASSERT_EQ(sent.size(), logs);
    const Json::Value& p = sent.back()["params"];
    EXPECT_EQ(p["@TID"].asString(), id);
    EXPECT_EQ(p["@PRN"].asString(), kvztest::kClientQueue);
    EXPECT_EQ(p["@TOTAL"].asInt(), total);
    EXPECT_EQ(p["@UID"].asInt(), kUserId);
  }

  // The Code 128 texts ZXing reads in the preview.
  std::vector<std::string> PreviewCodes() const {
    const QImage grey = m_dialog->preview()->image().convertToFormat(QImage::Format_Grayscale8);
    kvztest::GreyImage image;
    image.width = grey.width();
    image.height = grey.height();
    for (int y = 0; y < grey.height(); ++y) {
      const uchar* line = grey.constScanLine(y);
      image.pixels.insert(image.pixels.end(), line, line + grey.width());
    }
    std::vector<std::string> texts;
    if (grey.isNull()) return texts;
    for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(image)) {
      if (code.format == "Code128") texts.push_back(code.text);
    }
    return texts;
  }

  PrintUiServices m_ui;
  std::unique_ptr<CTqzPrintDlg> m_dialog;
  std::size_t m_jobsSeen =
      kvztest::PrintQueueListener() ? kvztest::PrintQueueListener()->Received().size() : 0;
};

// A template with the two prompts of the first print: a product name
// (printed as Code 128) and a weight.
ListedTemplate TwoVariableTemplate() {
  PrintTemplateOptions options;
  options.variables = {{"Product", "SAMPLE"}, {"Weight", "1"}};
  options.inputs = {{"产品：", "Product"}, {"重量：", "Weight"}};
  options.printer = kvztest::kClientQueue;
  return {"T1", "两个变量", kvztest::PrintTemplateXml(options)};
}

TEST_F(PrintDialogTest, TypedValuesPrintedWithQuantityAndCopies) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(m_dialog->windowTitle(), Q(u"标签打印"));
  ASSERT_EQ(m_dialog->template_box()->count(), 1);
  EXPECT_EQ(m_dialog->template_box()->currentText(), Q(u"两个变量"));
  EXPECT_EQ(TextOf(1015), Q(u"产品："));
  EXPECT_EQ(TextOf(1016), Q(u"重量："));
  EXPECT_TRUE(Control(1025)->isVisible());
  EXPECT_FALSE(Control(1027)->isVisible());
  EXPECT_EQ(TextOf(1044), Q(u"标签尺寸: 60 * 40 mm 1 列"));
  EXPECT_EQ(m_dialog->printer_box()->currentText(), QString(kvztest::kClientQueue));
  EXPECT_EQ(QApplication::focusWidget(), Control(1025));

  // Typed values go to the variables; Enter moves on to the quantity.
  QTest::keyClicks(Control(1025), "ABC");
  Enter();
  EXPECT_EQ(QApplication::focusWidget(), Control(1026));
  QTest::keyClicks(Control(1026), "25");
  Enter();
  EXPECT_EQ(QApplication::focusWidget(), m_dialog->quantity_box());
  UString value;
  KVZGetNamedVarValueExCPPW(m_dialog->document().handle(), u"Product", value);
  EXPECT_EQ(value, u"ABC");
  KVZGetNamedVarValueExCPPW(m_dialog->document().handle(), u"Weight", value);
  EXPECT_EQ(value, u"25");
  EXPECT_FALSE(m_dialog->preview()->image().isNull());
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog");

  m_dialog->quantity_box()->setValue(3);
  m_dialog->copies_box()->setValue(2);
  // Enter in the counts leads on to the print button, where it prints.
  Enter();
  EXPECT_EQ(QApplication::focusWidget(), m_dialog->copies_box());
  Enter();
  EXPECT_EQ(QApplication::focusWidget(), Control(CTqzPrintDlg::kIdPrint));
  Enter();
  const std::string job = NextJob();
  EXPECT_EQ(LabelsInJob(job), 6) << job;
  const std::vector<std::string> codes = Code128Texts(job, 60, 40);
  ASSERT_FALSE(codes.empty()) << job;
  for (const std::string& code : codes) EXPECT_EQ(code, "ABC");
  EXPECT_EQ(QApplication::focusWidget(), Control(1025));
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus),
            Q(u"已发送 6 张标签到打印机 ") + QString(kvztest::kClientQueue));
  ExpectPrintRecorded("T1", "两个变量", 6, 1);
  // A second Enter goes on to the next prompt and prints nothing.
  Enter();
  EXPECT_EQ(QApplication::focusWidget(), Control(1026));
  m_info->JoinLogThreads();
  EXPECT_EQ(m_service->CallsOf(kPrintLog).size(), 1u);
}

// The preview is drawn for the size of its area: it grows with the dialog
// and shrinks back with it.
TEST_F(PrintDialogTest, ThePreviewGrowsAndShrinksWithTheDialog) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_FALSE(m_dialog->preview()->image().isNull());
  const QSize first = m_dialog->size();
  for (const QSize& size : {first * 2, first}) {
    m_dialog->resize(size);
    CTqzPreviewFrame* preview = m_dialog->preview();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->image().size() == preview->contentsRect().size(); },
                                kServiceWaitMs))
        << preview->image().width() << "x" << preview->image().height() << " in "
        << preview->contentsRect().width() << "x" << preview->contentsRect().height();
  }
}

// A template whose data connection names a file of ten records REC1..10,
// printed as Code 128; no input items.
ListedTemplate RecordTemplate(const std::string& data_file) {
  PrintTemplateOptions options;
  options.data_file = data_file;
  options.printer = kvztest::kClientQueue;
  return {"T2", "十条记录", kvztest::PrintTemplateXml(options)};
}

TEST_F(PrintDialogTest, RecordsPrintUpToTheLastAndNeverBeyond) {
  const std::string data = kvztest::WriteRecordFile(10);
  ASSERT_NO_FATAL_FAILURE(StartWith({RecordTemplate(data)}));
  m_ui.file = QString::fromStdString(data);
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NE(m_dialog->record_source(), nullptr);
  EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 0 条 , 第 0 条"));
  EXPECT_EQ(QApplication::focusWidget(), m_dialog->quantity_box());  // no input items

  Click(1045);
  EXPECT_EQ(m_ui.choices, 1);
  EXPECT_EQ(TextOf(1071), Q(u"数据文件： records.csv"));
  EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 10 条 , 第 1 条"));
  const int handle = m_dialog->document().handle();
  EXPECT_EQ(EngineRecord(handle), 1);

  qobject_cast<QLineEdit*>(Control(1042))->setText("9");
  Click(1050);
  EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 10 条 , 第 9 条"));
  EXPECT_EQ(EngineRecord(handle), 9);

  struct Print {
    int asked;
    int printed;
    std::vector<std::string> codes;
  } prints[] = {
      {5, 2, {"REC9", "REC10"}},  // cut to the two records left
      {2, 1, {"REC10"}},          // at the last record: that one only
  };
  std::size_t logs = 0;
  for (const Print& p : prints) {
    m_dialog->quantity_box()->setValue(p.asked);
    Click(1041);
    const std::string job = NextJob();
    EXPECT_EQ(LabelsInJob(job), p.printed) << job;
    EXPECT_EQ(Code128Texts(job, 60, 40), p.codes) << job;
    EXPECT_EQ(m_dialog->quantity_box()->value(), p.printed);
    EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 10 条 , 第 10 条"));
    EXPECT_EQ(m_dialog->record_source()->m_currentRecord, 9);
    EXPECT_EQ(EngineRecord(handle), 10);  // the engine's record is the dialog's
    EXPECT_FALSE(Control(1048)->isEnabled());
    EXPECT_FALSE(Control(1049)->isEnabled());
    EXPECT_TRUE(Control(1047)->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), m_dialog->quantity_box());
    ExpectPrintRecorded("T2", "十条记录", p.printed, ++logs);
  }
}

// A template bound to 50 MB of one-letter lines opens in the dialog like
// any other (the dialog binds the records the user imports, not the
// template's own). Imported, the same file would be 25 million records of a
// row and a field each: the import fails at once and the user is told why,
// the dialog keeps no records, and all of it takes less than a gibibyte
// more than the program held.
TEST_F(PrintDialogTest, FiftyMegabytesOfLineBreaksOpenAndFailTheirImportWithinAGibibyte) {
  const std::string data = kvztest::MakeTempDir("huge") + "/lines.csv";
  ASSERT_TRUE(kvztest::WriteRepeatedFile(data, "a\n", 50u << 20));
  ASSERT_NO_FATAL_FAILURE(StartWith({RecordTemplate(data)}));
  const kvztest::ResidentPeak peak;
  ASSERT_TRUE(peak.active());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(m_dialog->document().is_open());
  EXPECT_TRUE(m_ui.warnings.isEmpty()) << m_ui.warnings.join("|").toStdString();
  m_ui.file = QString::fromStdString(data);
  Click(CTqzPrintDlg::kIdImport);
  const std::size_t growth = peak.Growth();
  std::remove(data.c_str());
  ASSERT_EQ(m_ui.warnings.size(), 1);
  const QString warning = m_ui.warnings.front();
  EXPECT_TRUE(warning.startsWith(Q(u"导入数据失败：数据文件“lines.csv”无法读取。"))) << warning.toStdString();
  // The engine's reason, in Chinese, names the setting.
  EXPECT_TRUE(warning.contains(Q(u"的记录或字段太多"))) << warning.toStdString();
  EXPECT_TRUE(warning.contains(Q(u"[Data] 段 MaxFileMiB"))) << warning.toStdString();
  EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 0 条 , 第 0 条"));
  EXPECT_LT(growth, kvztest::kHostileInputMemory);
}

// The same records in each common encoding: the dialog holds the same
// names and values, and prints the same labels.
TEST_F(PrintDialogTest, DataFilesInEveryCommonEncodingPrintTheSameLabels) {
  const std::string text = "Code,名称\r\nA1,品名一\r\nB2,货号“二”\r\nC3,\r\n";
  const std::vector<std::vector<UString>> rows = {{u"A1", u"品名一"}, {u"B2", u"货号“二”"}, {u"C3", u""}};
  ASSERT_NO_FATAL_FAILURE(StartWith({RecordTemplate(kvztest::WriteRecordFile(1))}));
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const kvztest::NamedFileEncoding& named : kvztest::FileEncodings()) {
    SCOPED_TRACE(named.name);
    const std::string path = kvztest::MakeTempDir("records") + "/records.csv";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, kvztest::EncodeFileText(text, named.encoding)));
    m_ui.file = QString::fromStdString(path);
    Click(1045);
    EXPECT_TRUE(m_ui.warnings.isEmpty()) << m_ui.warnings.join("|").toStdString();
    EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 3 条 , 第 1 条"));
    const CMVFieldTable& records = m_dialog->record_source()->Records();
    ASSERT_EQ(records.GetColumnCount(), 2);
    EXPECT_EQ(records.columns[1].name, u"名称");
    std::vector<std::vector<UString>> read;
    for (int r = 0; r < records.GetRowCount(); ++r) {
      read.emplace_back();
      for (const CMVField& field : records.GetRow(r)->fields) read.back().push_back(field.GetValueText());
    }
    EXPECT_EQ(read, rows);
    m_dialog->quantity_box()->setValue(3);
    Click(1041);
    const std::string job = NextJob();
    EXPECT_EQ(Code128Texts(job, 60, 40), (std::vector<std::string>{"A1", "B2", "C3"})) << job;
  }
}

TEST_F(PrintDialogTest, RecordButtonsMoveTheDialogAndTheEngineAlike) {
  const std::string data = kvztest::WriteRecordFile(10);
  ASSERT_NO_FATAL_FAILURE(StartWith({RecordTemplate(data)}));
  m_ui.file = QString::fromStdString(data);
  ASSERT_NO_FATAL_FAILURE(Open());
  // Without records every record control is off.
  for (int id : {1042, 1046, 1047, 1048, 1049, 1050}) EXPECT_FALSE(Control(id)->isEnabled()) << id;
  Click(1045);
  const int handle = m_dialog->document().handle();
  auto go_to = [&](const char* text) {
    qobject_cast<QLineEdit*>(Control(1042))->setText(text);
    Click(1050);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    int record;  // 1-based, as shown
  } steps[] = {
      {"previous at the first does nothing", [&] { Click(1047); }, 1},
      {"next", [&] { Click(1048); }, 2},
      {"last", [&] { Click(1049); }, 10},
      {"next at the last does nothing", [&] { Click(1048); }, 10},
      {"go to 0 does nothing", [&] { go_to("0"); }, 10},
      {"go to beyond the count does nothing", [&] { go_to("11"); }, 10},
      {"go to a huge number does nothing", [&] { go_to("99999999999"); }, 10},
      {"go to 4", [&] { go_to("4"); }, 4},
      {"previous", [&] { Click(1047); }, 3},
      {"first", [&] { Click(1046); }, 1},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 10 条 , 第 %1 条").arg(step.record)) << step.what;
    EXPECT_EQ(m_dialog->record_source()->m_currentRecord, step.record - 1) << step.what;
    EXPECT_EQ(EngineRecord(handle), step.record) << step.what;
    EXPECT_EQ(Control(1046)->isEnabled(), step.record > 1) << step.what;
    EXPECT_EQ(Control(1047)->isEnabled(), step.record > 1) << step.what;
    EXPECT_EQ(Control(1048)->isEnabled(), step.record < 10) << step.what;
    EXPECT_EQ(Control(1049)->isEnabled(), step.record < 10) << step.what;
  }
  // The start-record box takes digits only.
  auto* start = qobject_cast<QLineEdit*>(Control(1042));
  start->clear();
  start->setFocus();
  QTest::keyClicks(start, "-3a");
  EXPECT_EQ(start->text(), "3");
}

TEST_F(PrintDialogTest, TheRecordSourceIsLetGoBeforeItIsDeleted) {
  const std::string data = kvztest::WriteRecordFile(3);
  ASSERT_NO_FATAL_FAILURE(StartWith({RecordTemplate(data)}));
  m_ui.file = QString::fromStdString(data);
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(1045);
  const int first = m_dialog->document().handle();
  Click(1041);
  EXPECT_EQ(Code128Texts(NextJob(), 60, 40), std::vector<std::string>{"REC1"});

  // Choosing the template again opens a new document and drops the
  // records; the new source is lent to the new document only after its
  // own import.
  ASSERT_NO_FATAL_FAILURE(Choose(0));
  const int second = m_dialog->document().handle();
  ASSERT_GT(second, first);
  EXPECT_NE(KVZGetDocumentFormat(first, nullptr, nullptr, nullptr, nullptr, nullptr), KVZ_OK);
  EXPECT_EQ(TextOf(1071), Q(u"数据文件："));
  EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 0 条 , 第 0 条"));
  Click(1045);
  Click(1049);
  Click(1041);
  EXPECT_EQ(Code128Texts(NextJob(), 60, 40), std::vector<std::string>{"REC3"});
  EXPECT_EQ(EngineRecord(second), 3);

  // Closing the dialog closes the document before the source goes (the
  // sanitizer sees any use of a source that is gone).
  m_dialog.reset();
  EXPECT_NE(KVZGetDocumentFormat(second, nullptr, nullptr, nullptr, nullptr, nullptr), KVZ_OK);
}

// A template of twelve prompts V1..V12.
ListedTemplate TwelveInputTemplate() {
  PrintTemplateOptions options;
  for (int i = 1; i <= 12; ++i) {
    options.variables.push_back({"V" + std::to_string(i), "v" + std::to_string(i)});
    options.inputs.push_back({"提示" + std::to_string(i), "V" + std::to_string(i)});
  }
  options.barcode = false;
  options.printer = kvztest::kClientQueue;
  return {"T12", "十二个提示", kvztest::PrintTemplateXml(options)};
}

TEST_F(PrintDialogTest, TenPromptsAtMostAndEnterInTheTenthGoesToTheQuantity) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwelveInputTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  for (int i = 0; i < CTqzInputControls::kPairCount; ++i) {
    EXPECT_TRUE(m_dialog->prompt_text(i)->isVisible()) << i;
    EXPECT_EQ(m_dialog->prompt_text(i)->text(), Q(u"提示%1").arg(i + 1));
    EXPECT_EQ(m_dialog->input_edit(i)->text(), QString("v%1").arg(i + 1));
  }
  EXPECT_EQ(m_dialog->document().input_items().size(), 12u);
  m_dialog->input_edit(8)->setFocus();
  Enter();
  EXPECT_EQ(QApplication::focusWidget(), m_dialog->input_edit(9));
  QTest::keyClicks(m_dialog->input_edit(9), "X");
  Enter();
  EXPECT_EQ(QApplication::focusWidget(), m_dialog->quantity_box());
  UString value;
  KVZGetNamedVarValueExCPPW(m_dialog->document().handle(), u"V10", value);
  EXPECT_EQ(value, u"X");  // typed over the selected text
}

TEST_F(PrintDialogTest, OnlyTheFocusedPromptSetsItsVariable) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  const int handle = m_dialog->document().handle();
  ASSERT_EQ(QApplication::focusWidget(), Control(1025));
  // A change the program makes in the edit without the focus is ignored.
  m_dialog->input_edit(1)->setText("99");
  UString value;
  KVZGetNamedVarValueExCPPW(handle, u"Weight", value);
  EXPECT_EQ(value, u"1");
  // The focused edit's change goes to its variable at once.
  m_dialog->input_edit(0)->setText("NEW");
  KVZGetNamedVarValueExCPPW(handle, u"Product", value);
  EXPECT_EQ(value, u"NEW");
}

TEST_F(PrintDialogTest, APreselectedTemplateOutsideTheListSelectsTheFirst) {
  ListedTemplate second = TwoVariableTemplate();
  second.id = "T9";
  second.name = "第二个";
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate(), second}));
  struct Case {
    const char* preselected;
    const char16_t* chosen;
  } cases[] = {{"T9", u"第二个"}, {"T404", u"两个变量"}, {"", u"两个变量"}};
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Open(c.preselected));
    EXPECT_EQ(m_dialog->template_box()->currentText(), Q(c.chosen)) << c.preselected;
    EXPECT_TRUE(m_dialog->document().is_open()) << c.preselected;
  }
}

// A template the service does not give (HTTP 500 to its fetch, never
// cached) or gives but that does not open leaves no template open: the one
// open before is neither shown nor printed, logged or listed under the name
// the box shows. The dialog says why, and there is nothing to print or to
// import into until a template opens.
TEST_F(PrintDialogTest, AFailedFetchOrOpenLeavesNoTemplateAndSaysWhy) {
  const ListedTemplate broken{"T5", "坏模板", "<not a template"};
  const std::vector<ListedTemplate> templates = {TwoVariableTemplate(), broken};
  const struct {
    const char* name;
    std::string script;
    QString warning;
  } cases[] = {
      {"fetch fails",
       kvztest::ScriptWith(ServiceScript(templates),
                           R"("status500_procs":["tqz_Qvk_Template_UserInfoProc"])"),
       Q(u"读取模板出现意外的错误，请稍后重试！！")},
      {"open fails", ServiceScript(templates), Q(u"模板“坏模板”已损坏，无法打开，不能打印。")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.warnings.clear();
    m_dialog.reset();
    ASSERT_NO_FATAL_FAILURE(StartWith(templates));
    ASSERT_NO_FATAL_FAILURE(Open());
    const int handle = m_dialog->document().handle();
    ASSERT_GT(handle, 0);

    m_service->stand_in().SetScript(c.script);
    ASSERT_NO_FATAL_FAILURE(Choose(1));
    EXPECT_EQ(m_dialog->template_box()->currentText(), Q(u"坏模板"));
    EXPECT_FALSE(m_dialog->document().is_open());
    EXPECT_NE(KVZGetDocumentFormat(handle, nullptr, nullptr, nullptr, nullptr, nullptr), KVZ_OK);
    EXPECT_TRUE(m_dialog->preview()->image().isNull());
    EXPECT_TRUE(TextOf(1044).isEmpty());
    EXPECT_FALSE(Control(1025)->isVisible());
    EXPECT_EQ(TextOf(1072), Q(u"数据信息："));
    EXPECT_EQ(m_ui.warnings, QStringList{c.warning});
    EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), c.warning);
    EXPECT_FALSE(Control(CTqzPrintDlg::kIdPrint)->isEnabled());
    EXPECT_FALSE(Control(CTqzPrintDlg::kIdImport)->isEnabled());
    Click(1041);
    Enter();
    m_info->JoinLogThreads();
    EXPECT_TRUE(m_service->CallsOf(kPrintLog).empty());
    EXPECT_EQ(TheRecentHelper().List(kUserId), 0);
    EXPECT_EQ(kvztest::PrintQueueListener()->Received().size(), m_jobsSeen);
  }
}

// Files that give no records to print are refused, each saying why: bytes
// that are no text (3,000 random bytes would be 13 records of garbage), no
// record at all (an empty file would print one blank label), a quote never
// closed (which would split its value into two records). The records of
// the file imported before go with it: nothing is bound, the preview shows
// none of them, and printing is off, by the button and by Enter, until a
// file gives records. After an import Enter leads through the counts as
// after choosing a template, never printing at once.
TEST_F(PrintDialogTest, DataFilesWithoutRecordsAreRefusedAndLeaveNothingToPrint) {
  const std::string good = kvztest::WriteRecordFile(10);
  ASSERT_NO_FATAL_FAILURE(StartWith({RecordTemplate(good)}));
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::string folder = kvztest::MakeTempDir("refused");
  std::mt19937 random(51);
  std::string noise(3000, '\0');
  for (char& byte : noise) byte = static_cast<char>(random() & 0xFF);
  struct Case {
    std::string name;
    std::string bytes;
    QString warning;  // the whole text, with the source's reason below
  } cases[] = {
      {"noise.csv", noise,
       Q(u"导入数据失败：数据文件“noise.csv”不是文本数据文件，其中有不是文字的内容。\n"
         u"数据文件的第 1 条记录中有按代码页 %1 不是文字的字节")
           .arg(QString::fromStdString(platform::AnsiCodePage()))},
      {"empty.csv", "", Q(u"导入数据失败：数据文件“empty.csv”中没有数据记录。")},
      {"blank.csv", "Code\r\n\r\n\r\n", Q(u"导入数据失败：数据文件“blank.csv”中没有数据记录。")},
      {"quote.csv", "Code\r\n\"REC1\r\nREC2\r\n",
       Q(u"导入数据失败：数据文件“quote.csv”中有引号没有结束，无法分出字段和记录。\n"
         u"数据文件的第 2 条记录中有引号没有结束")},
  };
  const QString sent = Q(u"已发送");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.warnings.clear();
    m_ui.file = QString::fromStdString(good);
    Click(CTqzPrintDlg::kIdImport);
    EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 10 条 , 第 1 条"));
    EXPECT_EQ(QApplication::focusWidget(), m_dialog->quantity_box());
    // Enter after the import goes on to the copies: nothing printed.
    Enter();
    EXPECT_EQ(QApplication::focusWidget(), m_dialog->copies_box());
    EXPECT_FALSE(TextOf(CTqzPrintDlg::kIdPrintStatus).startsWith(sent));
    qobject_cast<QLineEdit*>(Control(1042))->setText("3");
    Click(1050);
    EXPECT_EQ(PreviewCodes(), std::vector<std::string>{"REC3"});

    const std::string path = folder + "/" + c.name;
    ASSERT_TRUE(kvztest::WriteFileBytes(path, c.bytes));
    m_ui.file = QString::fromStdString(path);
    Click(CTqzPrintDlg::kIdImport);
    EXPECT_EQ(m_ui.warnings, QStringList{c.warning}) << m_ui.warnings.join("|").toStdString();
    EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 0 条 , 第 0 条"));
    EXPECT_EQ(TextOf(1071), Q(u"数据文件："));
    EXPECT_EQ(m_dialog->record_source()->Records().GetRowCount(), 0);
    // The barcode of the data field shows no record.
    for (const std::string& code : PreviewCodes()) EXPECT_EQ(code.find("REC"), std::string::npos) << code;
    EXPECT_FALSE(Control(CTqzPrintDlg::kIdPrint)->isEnabled());
    for (int press = 0; press < 3; ++press) Enter();
    Click(CTqzPrintDlg::kIdPrint);
    EXPECT_FALSE(TextOf(CTqzPrintDlg::kIdPrintStatus).startsWith(sent));
  }
  m_info->JoinLogThreads();
  EXPECT_TRUE(m_service->CallsOf(kPrintLog).empty());

  // A file with records makes it printable again.
  m_ui.file = QString::fromStdString(good);
  Click(CTqzPrintDlg::kIdImport);
  EXPECT_TRUE(Control(CTqzPrintDlg::kIdPrint)->isEnabled());
  Click(CTqzPrintDlg::kIdPrint);
  EXPECT_EQ(Code128Texts(NextJob(), 60, 40), std::vector<std::string>{"REC1"});
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_records");
}

// A data file that is missing or cannot be read is not imported, and the
// dialog says which and why; the records held stay.
TEST_F(PrintDialogTest, ADataFileNotImportedSaysWhy) {
  const std::string data = kvztest::WriteRecordFile(2);
  ASSERT_NO_FATAL_FAILURE(StartWith({RecordTemplate(data)}));
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Control(CTqzPrintDlg::kIdImport)->isEnabled());
  const std::string folder = kvztest::MakeTempDir("records");
  struct Case {
    std::string path;
    QString start;
  } cases[] = {
      {folder + "/missing.csv", Q(u"导入数据失败：数据文件“missing.csv”不存在。")},
      {folder,
       Q(u"导入数据失败：数据文件“") + QString::fromStdString(folder).section('/', -1) + Q(u"”不存在。")},
  };
  for (const Case& c : cases) {
    m_ui.warnings.clear();
    m_ui.file = QString::fromStdString(c.path);
    Click(CTqzPrintDlg::kIdImport);
    EXPECT_EQ(m_ui.warnings, QStringList{c.start});
    EXPECT_EQ(TextOf(1072), Q(u"数据信息： 共 0 条 , 第 0 条"));
  }
}

// Tries of kStepMs on the event loop for a dialog to show.
constexpr int kStepMs = 20;
constexpr int kDialogTries = kvztest::kLoadedMachineWaitMs / kStepMs;

// Waits on the event loop for a modal dialog that `answer` takes (it
// returns false for any other) and lets it answer that dialog.
void AnswerModalWhenShown(std::function<bool(QWidget*)> answer, int tries_left = kDialogTries) {
  QTimer::singleShot(kStepMs, [answer = std::move(answer), tries_left]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && answer(modal)) return;
    if (tries_left > 0) {
      AnswerModalWhenShown(std::move(answer), tries_left - 1);
    } else {
      ADD_FAILURE() << "the dialog did not show";
    }
  });
}

// With a service that stops answering, the dialog shows at once, waiting
// for its list, whether it runs its calls on the window's or on its own;
// closing it hides it at once, and the answer that comes later finds no
// dialog (its own calls are waited for as it goes).
TEST_F(PrintDialogTest, AWaitingDialogShowsAtOnceAndClosesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  m_service->stand_in().SetScript(
      kvztest::ScriptWith(ServiceScript({TwoVariableTemplate()}), R"("mode":"stall","stall_seconds":15)"));
  for (const bool lent : {true, false}) {
    SCOPED_TRACE(lent ? "calls lent by the window" : "the dialog's own calls");
    CTqzBackgroundCalls calls;
    m_dialog = std::make_unique<CTqzPrintDlg>(m_info.get(), QString());
    if (lent) m_dialog->SetBackgroundCalls(&calls);
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), kvztest::kLoadedMachineWaitMs));
    EXPECT_TRUE(m_dialog->Busy());
    EXPECT_FALSE(m_dialog->template_box()->isEnabled());
    EXPECT_FALSE(Control(CTqzPrintDlg::kIdPrint)->isEnabled());
    if (lent) kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_waiting");
    Click(CTqzPrintDlg::kIdExit);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(calls.Busy(), lent);
    m_dialog.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!calls.Busy(), kServiceWaitMs);
  }
}

// A template fetched once still prints with the service down: the dialog
// lists the member's cached templates, opens the chosen one from the
// cache, prints it to the queue and says it works offline; the same on
// this thread and off it.
TEST_F(PrintDialogTest, WithTheServiceDownCachedTemplatesOpenAndPrintOffline) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_GT(m_dialog->document().handle(), 0);
  EXPECT_FALSE(m_dialog->Offline());
  m_dialog.reset();
  m_service->stand_in().Stop();
  const QString offline = Q(u"离线：无法连接网络服务，模板取自本机缓存。");
  for (const bool lent : {false, true}) {
    SCOPED_TRACE(lent ? "calls lent by the window" : "the dialog's own calls");
    CTqzBackgroundCalls calls;
    m_dialog = std::make_unique<CTqzPrintDlg>(m_info.get(), QString());
    if (lent) m_dialog->SetBackgroundCalls(&calls);
    m_dialog->show();
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), kvztest::kLoadedMachineWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->Busy(); }, kServiceWaitMs));
    EXPECT_TRUE(m_dialog->Offline());
    ASSERT_EQ(m_dialog->template_box()->count(), 1);
    EXPECT_EQ(m_dialog->template_box()->currentText(), Q(u"两个变量"));
    ASSERT_GT(m_dialog->document().handle(), 0);
    EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), offline);
    EXPECT_EQ(TextOf(1015), Q(u"产品："));

    QTest::keyClicks(Control(1025), "OFF");
    Enter();
    Click(CTqzPrintDlg::kIdPrint);
    const std::string job = NextJob();
    EXPECT_EQ(LabelsInJob(job), 1) << job;
    const std::vector<std::string> codes = Code128Texts(job, 60, 40);
    ASSERT_FALSE(codes.empty()) << job;
    for (const std::string& code : codes) EXPECT_EQ(code, "OFF");
    EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus),
              Q(u"已发送 1 张标签到打印机 ") + QString(kvztest::kClientQueue) + "\n" + offline);
    if (lent) kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_offline");
    m_dialog.reset();
  }
}

// With the service down and nothing cached, the dialog says so.
TEST_F(PrintDialogTest, WithTheServiceDownAndNothingCachedTheDialogSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  m_service->stand_in().Stop();
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(m_dialog->Offline());
  EXPECT_EQ(m_dialog->template_box()->count(), 0);
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), Q(u"离线：无法连接网络服务，本机也没有缓存的模板。"));
  EXPECT_FALSE(Control(CTqzPrintDlg::kIdPrint)->isEnabled());
}

// With a saved login and the service down at the start, the client works
// offline for the saved member from the start: "模板打印" lists and prints
// the member's cached template and says it works offline, the start page
// lists the member's recent entries; once the service answers, the client
// logs in by itself.
TEST_F(PrintDialogTest, WithASavedLoginAndTheServiceDownTheClientStartsOfflineForItsMember) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  // A session before: the template fetched into the member's cache, a
  // recent entry, and the login saved at quit.
  ASSERT_NO_FATAL_FAILURE(Open());
  m_dialog.reset();
  const UString recent_folder = m_info->m_dataFolder + u"/RecentFile";
  TheRecentHelper().Open(recent_folder, m_info->m_localProvider);
  CTqzRecentItem recent;
  recent.m_title = u"最近的箱标";
  ASSERT_TRUE(recent.SetTemplateId(u"T1"));
  ASSERT_TRUE(TheRecentHelper().Add(kUserId, recent));
  m_info->JoinLogThreads();
  m_info->SaveSettings();

  const std::string script = ServiceScript({TwoVariableTemplate()});
  m_service->stand_in().SetScript(kvztest::ScriptWith(script, R"("down":true)"));
  CTqzGlobalInfo info(m_machine.Sources());
  info.Init();
  CTamrixPrintDlg window(&info);
  CTqzDialogLauncher launcher(&window, &info);
  window.Initialise();
  EXPECT_TRUE(info.IsOffline());
  EXPECT_EQ(info.m_userId, kUserId);
  EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), Q(u"注销"));
  EXPECT_TRUE(window.button(CTamrixPrintDlg::kIdTemplatePrint)->isEnabled());
  EXPECT_FALSE(window.button(CTamrixPrintDlg::kIdMyTemplates)->isEnabled());
  const std::string page = kvztest::ReadFileBytes(window.start_page()->PagePath().toStdString());
  EXPECT_NE(page.find("最近的箱标"), std::string::npos) << page;
  // The saved login met no service: the client stays offline.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !m_service->Requests().empty() && !window.background_calls()->Busy(); }, kServiceWaitMs));
  EXPECT_TRUE(info.IsOffline());
  EXPECT_FALSE(info.IsLoggedIn());

  const QString offline = Q(u"离线：无法连接网络服务，模板取自本机缓存。");
  QString listed;
  QString status_before;
  QString status_after;
  AnswerModalWhenShown([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CTqzPrintDlg*>(modal);
    if (dialog == nullptr || dialog->Busy() || dialog->document().handle() <= 0) return false;
    listed = dialog->template_box()->currentText();
    status_before = qobject_cast<QLabel*>(dialog->control(CTqzPrintDlg::kIdPrintStatus))->text();
    auto* product = qobject_cast<QLineEdit*>(dialog->control(1025));
    if (product == nullptr) return false;
    QTest::keyClicks(product, "OFF");
    QTest::keyClick(product, Qt::Key_Return);
    QTest::mouseClick(dialog->control(CTqzPrintDlg::kIdPrint), Qt::LeftButton);
    status_after = qobject_cast<QLabel*>(dialog->control(CTqzPrintDlg::kIdPrintStatus))->text();
    dialog->reject();
    return true;
  });
  QTest::mouseClick(window.button(CTamrixPrintDlg::kIdTemplatePrint), Qt::LeftButton);
  EXPECT_EQ(listed, Q(u"两个变量"));
  EXPECT_EQ(status_before, offline);
  EXPECT_EQ(status_after, Q(u"已发送 1 张标签到打印机 ") + QString(kvztest::kClientQueue) + "\n" + offline);
  const std::string job = NextJob();
  EXPECT_EQ(LabelsInJob(job), 1) << job;
  const std::vector<std::string> codes = Code128Texts(job, 60, 40);
  ASSERT_FALSE(codes.empty()) << job;
  for (const std::string& code : codes) EXPECT_EQ(code, "OFF");

  // The service answers again: the saved login goes through.
  m_service->stand_in().SetScript(script);
  ASSERT_TRUE(QTest::qWaitFor([&] { return info.IsLoggedIn(); },
                              (CTamrixPrintDlg::kSavedLoginRetrySeconds + 30) * 1000));
  EXPECT_FALSE(info.IsOffline());
  EXPECT_EQ(info.m_userId, kUserId);
  EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), Q(u"注销"));
  EXPECT_TRUE(window.button(CTamrixPrintDlg::kIdMyTemplates)->isEnabled());
  info.JoinLogThreads();
}

TEST_F(PrintDialogTest, PrinterSettingsAreTheEnginesDialogForTheChosenPrinter) {
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  QString shown;
  AnswerModalWhenShown([&](QWidget* modal) {
    if (modal == m_dialog.get()) return false;
    shown = modal->windowTitle();
    modal->close();
    return true;
  });
  Click(1036);
  EXPECT_FALSE(shown.isEmpty());
  UString printer;
  KVZGetPrinterNameCPPW(m_dialog->document().handle(), printer);
  EXPECT_EQ(printer, platform::FromUtf8(kvztest::kClientQueue));
}

TEST_F(PrintDialogTest, ARefusedPrinterIsToldAndTheTemplateKeepsItsOwn) {
  // A queue the engine does not take (its resolution is the screen's) is
  // not offered: the box lists only printers the engine prints to. An
  // entry the engine refuses all the same (the list went stale) says so
  // when chosen, and the job stays on the template's printer instead of
  // going there under another name.
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  kvztest::LoopbackListener refused_printer;
  const std::string refused = "client_screen_dpi";
  ASSERT_TRUE(server.AddQueue(refused, refused_printer.uri(), "",
                              {"mirovad-language-default=1", "printer-resolution-default=96dpi"}))
      << server.error();
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  QComboBox* box = m_dialog->printer_box();
  EXPECT_GE(box->findText(QString(kvztest::kClientQueue)), 0);
  EXPECT_LT(box->findText(QString::fromStdString(refused)), 0);
  box->addItem(QString::fromStdString(refused));
  const int entry = box->findText(QString::fromStdString(refused));
  ASSERT_GE(entry, 0);
  box->setCurrentIndex(entry);
  emit box->activated(entry);
  ASSERT_EQ(m_ui.warnings.size(), 1);
  EXPECT_TRUE(m_ui.warnings.front().contains(QString::fromStdString(refused)))
      << m_ui.warnings.front().toStdString();
  EXPECT_EQ(box->currentText(), QString(kvztest::kClientQueue));
  UString printer;
  KVZGetPrinterNameCPPW(m_dialog->document().handle(), printer);
  EXPECT_EQ(printer, platform::FromUtf8(kvztest::kClientQueue));
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_refused_printer");
  EXPECT_TRUE(server.RemoveQueue(refused)) << server.error();
}

// A template of one prompt on the given printer.
ListedTemplate TemplateOn(const std::string& id, const std::string& printer) {
  PrintTemplateOptions options;
  options.variables = {{"Product", "SAMPLE"}};
  options.inputs = {{"产品：", "Product"}};
  options.printer = printer;
  return {id, "仓库标签", kvztest::PrintTemplateXml(options)};
}

// A template whose printer is not here opens on the default printer, and
// one whose printer was deleted since the printers were listed fails to
// print: each says so, naming the printer.
TEST_F(PrintDialogTest, APrinterThatIsNotHereIsNamed) {
  const QString queue(kvztest::kClientQueue);
  ASSERT_NO_FATAL_FAILURE(StartWith({TemplateOn("T7", "printer_not_here")}));
  ASSERT_NO_FATAL_FAILURE(Open());
  const QString moved = Q(u"模板“仓库标签”的打印机“printer_not_here”不存在，已改用打印机“") + queue +
                        Q(u"”。请确认打印机后再打印。");
  EXPECT_EQ(m_ui.warnings, QStringList{moved});
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), moved);
  EXPECT_EQ(m_dialog->printer_box()->currentText(), queue);
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_printer_not_here");
  Click(CTqzPrintDlg::kIdPrint);
  EXPECT_EQ(LabelsInJob(NextJob()), 1);
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), Q(u"已发送 1 张标签到打印机 ") + queue);

  m_dialog.reset();
  m_ui.warnings.clear();
  // Another template: the first one is cached as printed, on the printer
  // it printed on.
  ASSERT_NO_FATAL_FAILURE(StartWith({TemplateOn("T8", kvztest::kDeletedQueue)}));
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(m_ui.warnings.isEmpty()) << m_ui.warnings.join("|").toStdString();
  EXPECT_EQ(m_dialog->printer_box()->currentText(), QString(kvztest::kDeletedQueue));
  kvztest::DeletedQueue deleted;
  ASSERT_TRUE(deleted.deleted()) << kvztest::CupsServer::Shared().error();
  Click(CTqzPrintDlg::kIdPrint);
  const QString missing = Q(u"打印失败：找不到打印机 ") + QString(kvztest::kDeletedQueue) + Q(u"。");
  EXPECT_EQ(m_ui.warnings, QStringList{missing});
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), missing);
  m_info->JoinLogThreads();
  EXPECT_TRUE(m_service->CallsOf(kPrintLog).empty());
}

// Lets the queue of the client's printer take and print jobs again when it
// goes, however the test ends.
class ResumedQueue {
 public:
  explicit ResumedQueue(kvztest::CupsServer& server) : m_server(server) {}
  ~ResumedQueue() { EXPECT_TRUE(m_server.ResumeQueue(kvztest::kClientQueue)) << m_server.error(); }
  ResumedQueue(const ResumedQueue&) = delete;
  ResumedQueue& operator=(const ResumedQueue&) = delete;

 private:
  kvztest::CupsServer& m_server;
};

// A queue that refuses jobs fails the print, naming the queue and the
// scheduler's reason, and nothing is recorded as printed. A stopped queue
// takes the job: the user is told that it waits there and why, and it
// prints once the queue runs again.
TEST_F(PrintDialogTest, ARefusingOrAStoppedQueueIsToldWithTheSchedulersReason) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  ResumedQueue resumed(server);
  const QString queue(kvztest::kClientQueue);

  ASSERT_TRUE(server.RejectJobs(kvztest::kClientQueue, "标签纸用完")) << server.error();
  Click(CTqzPrintDlg::kIdPrint);
  ASSERT_EQ(m_ui.warnings.size(), 1);
  EXPECT_EQ(m_ui.warnings[0],
            Q(u"打印失败：打印机 ") + queue + Q(u" 的打印队列拒绝接受打印任务。原因：标签纸用完"));
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), m_ui.warnings[0]);
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_queue_refusing");
  m_info->JoinLogThreads();
  EXPECT_TRUE(m_service->CallsOf(kPrintLog).empty());

  ASSERT_TRUE(server.ResumeQueue(kvztest::kClientQueue)) << server.error();
  ASSERT_TRUE(server.StopQueue(kvztest::kClientQueue, "Print head open")) << server.error();
  Click(CTqzPrintDlg::kIdPrint);
  ASSERT_EQ(m_ui.warnings.size(), 2);
  EXPECT_EQ(m_ui.warnings[1],
            Q(u"已发送 1 张标签到打印机 ") + queue +
                Q(u"，但该打印队列已停止：标签要等队列恢复后才会打印。原因：Print head open"));
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), m_ui.warnings[1]);
  // The status line wraps once the dialog's layout has taken the text.
  QApplication::processEvents();
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_queue_stopped");
  ExpectPrintRecorded("T1", "两个变量", 1, 1);

  ASSERT_TRUE(server.ResumeQueue(kvztest::kClientQueue)) << server.error();
  EXPECT_EQ(LabelsInJob(NextJob()), 1);
}

TEST_F(PrintDialogTest, AValueThatCannotPrintIsToldWithItsObjectAndWhy) {
  // Chinese text typed for a Code 128 would go out as other bytes: the
  // print fails, nothing is printed or recorded, and the user is told
  // which object and why.
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate()}));
  ASSERT_NO_FATAL_FAILURE(Open());
  // Typed through an input method, as Chinese text is.
  Control(1025)->setFocus();
  qobject_cast<QLineEdit*>(Control(1025))->setText(Q(u"标签"));
  Enter();
  Click(CTqzPrintDlg::kIdPrint);
  ASSERT_EQ(m_ui.warnings.size(), 1);
  EXPECT_EQ(
      m_ui.warnings[0],
      Q(u"打印失败：对象“Code128”的值无法打印：Code 128 条码只能编码 ASCII 字符，值中有汉字或其他字符。"));
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), m_ui.warnings[0]);
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_value_refused");
  m_info->JoinLogThreads();
  EXPECT_TRUE(m_service->CallsOf(kPrintLog).empty());
  // Once the value can print, it prints.
  Control(1025)->setFocus();
  qobject_cast<QLineEdit*>(Control(1025))->setText("ABC");
  Enter();
  Click(CTqzPrintDlg::kIdPrint);
  EXPECT_EQ(LabelsInJob(NextJob()), 1);
}

// A print language's refusal of a value (here EPL2's, of a tab that its
// printers would take as a command) reaches the user in Chinese, naming
// the language and what is wrong, as the client's other reasons do.
TEST_F(PrintDialogTest, ALanguagesRefusalIsToldInChinese) {
  PrintTemplateOptions options;
  options.variables = {{"Product", "SAMPLE"}};
  options.inputs = {{"产品：", "Product"}};
  options.printer = kvztest::kClientQueue;
  options.language = 11;
  ASSERT_NO_FATAL_FAILURE(StartWith({{"E1", "EPL2 标签", kvztest::PrintTemplateXml(options)}}));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(m_dialog->document().is_open());
  Control(1025)->setFocus();
  qobject_cast<QLineEdit*>(Control(1025))->setText("A\tB");
  Click(CTqzPrintDlg::kIdPrint);
  ASSERT_EQ(m_ui.warnings.size(), 1);
  const QString told = m_ui.warnings[0];
  EXPECT_TRUE(told.startsWith(Q(u"打印失败：对象“"))) << told.toStdString();
  EXPECT_TRUE(told.contains(Q(u"EPL2 打印语言：字段值"))) << told.toStdString();
  // No English left, and no fault the client has no words for.
  EXPECT_FALSE(told.contains("field value") || told.contains("job is not sent")) << told.toStdString();
  EXPECT_FALSE(told.contains(Q(u"含有该打印语言无法发送的内容"))) << told.toStdString();
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), told);
  m_info->JoinLogThreads();
  EXPECT_TRUE(m_service->CallsOf(kPrintLog).empty());
}

TEST_F(PrintDialogTest, TheLauncherOpensItForItsButtonsAndForARecentTemplate) {
  ListedTemplate second = TwoVariableTemplate();
  second.id = "T9";
  second.name = "第二个";
  ASSERT_NO_FATAL_FAILURE(StartWith({TwoVariableTemplate(), second}));
  CTamrixPrintDlg window(m_info.get());
  CTqzDialogLauncher launcher(&window, m_info.get());
  struct Case {
    std::function<void()> request;
    const char16_t* chosen;
  } cases[] = {
      {[&] { emit window.dialogRequested(CTamrixPrintDlg::kIdTemplatePrint); }, u"两个变量"},
      {[&] { emit window.dialogRequested(CTamrixPrintDlg::kIdLabelPrint); }, u"两个变量"},
      {[&] { emit window.dialogRequested(CTamrixPrintDlg::kIdPublicTemplates); }, u"两个变量"},
      {[&] { emit window.printDialogRequested("T9"); }, u"第二个"},
  };
  for (const Case& c : cases) {
    QString chosen;
    // The dialog reads its list and template off the user-interface
    // thread: it is answered once it has them.
    AnswerModalWhenShown([&chosen](QWidget* modal) {
      auto* dialog = dynamic_cast<CTqzPrintDlg*>(modal);
      if (dialog == nullptr || dialog->Busy()) return false;
      chosen = dialog->template_box()->currentText();
      dialog->reject();
      return true;
    });
    c.request();
    EXPECT_EQ(chosen, Q(c.chosen));
  }
}

}  // namespace
