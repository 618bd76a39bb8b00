// The print dialog on a display with a window manager, the service failing
// single calls (HTTP 500 to the template fetch): the template box, the
// preview, the prompts, the job, the print log and the recent list always
// name one template; a template that cannot be fetched is told and leaves
// nothing to print until one opens, and a template that prints records
// prints only records. Enter held down on the keyboard (the X server
// repeating it) prints once. Every job is read back from the printer's
// side: its labels rendered and their barcodes decoded.
#include <gtest/gtest.h>
#include <json/value.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/print/print_dialog.h"
#include "client/recent/recent_helper.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/client_display/display_session.h"
#include "tests/client_print/print_queue.h"
#include "tests/client_print/print_templates.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

constexpr int kUserId = 7;
constexpr char kPrintLog[] = "tqz_log_QvkPrint_LogProc";
constexpr char kFetchProc[] = "tqz_Qvk_Template_UserInfoProc";
// Margins against a hang on a busy machine, far beyond what any step takes.
constexpr int kWaitMs = 60000;
constexpr auto kJobWait = std::chrono::seconds(30);
// The labels' size, in millimetres, and the renderer's dots per millimetre.
constexpr int kLabelWidthMm = 60;
constexpr int kLabelHeightMm = 40;
constexpr int kDotsPerMm = 8;

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

using kvztest::ListedTemplate;

// A template with one prompt whose value it prints as Code 128.
ListedTemplate ProductTemplate(const std::string& id, const std::string& name, const std::string& product) {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"Product", product}};
  options.inputs = {{"产品：", "Product"}};
  options.printer = kvztest::kClientQueue;
  return {id, name, kvztest::PrintTemplateXml(options)};
}

// The member's print list, the template fetch answering HTTP 500 when it
// fails.
std::string ServiceScript(const std::vector<ListedTemplate>& templates, bool fetch_fails = false) {
  return kvztest::PrintListScript(
      templates, kUserId, fetch_fails ? std::string(R"("status500_procs":[")") + kFetchProc + "\"]" : "");
}

// How long a key is held down: the X server repeats it many times over.
constexpr int kKeyHeldMs = 2000;

// Counts the presses of Enter the program receives, those it reads as
// repeated apart, and the key's last release.
class EnterPresses : public QObject {
 public:
  EnterPresses() { QApplication::instance()->installEventFilter(this); }
  ~EnterPresses() override { QApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // Each press reaches the focus widget and its parents: count it once.
    if (key && watched == QApplication::focusWidget()) {
      const auto* press = static_cast<QKeyEvent*>(event);
      if (press->key() == Qt::Key_Return && event->type() == QEvent::KeyPress) {
        ++(press->isAutoRepeat() ? repeated : pressed);
      } else if (press->key() == Qt::Key_Return && !press->isAutoRepeat()) {
        released = true;
      }
    }
    return false;
  }

  int pressed = 0;
  int repeated = 0;
  bool released = false;
};

class FileUiServices : public kvztest::RecordingUiServices {
 public:
  QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return file; }
  QString file;
};

class PrintOnDisplayTest : public kvztest::DisplayClientTest {
 protected:
  PrintOnDisplayTest() : DisplayClientTest("print-display") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (kvztest::DisplayToolMissing()) KVZ_REQUIRE_TOOL(kvztest::DisplayError());
    ASSERT_TRUE(kvztest::DisplayError().empty()) << kvztest::DisplayError();
    KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
    kvztest::DisplayApplication();
    ASSERT_NE(kvztest::PrintQueueListener(), nullptr) << kvztest::PrintQueueError();
    m_jobsSeen = kvztest::PrintQueueListener()->Received().size();
  }

  void TearDown() override {
    m_dialog.reset();
    if (m_info) m_info->JoinLogThreads();
  }

  void StartWith(const std::vector<ListedTemplate>& templates) {
    m_templates = templates;
    StartClient(ServiceScript(templates));
    ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
    TheRecentHelper().Open(platform::FromUtf8(kvztest::MakeTempDir("recent")), m_info->m_localProvider);
    m_dialog = std::make_unique<CTqzPrintDlg>(m_info.get(), QString());
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->Busy(); }, kWaitMs));
  }

  void FailFetches(bool fail) { m_service->stand_in().SetScript(ServiceScript(m_templates, fail)); }

  void Choose(int index) {
    m_dialog->template_box()->setCurrentIndex(index);
    emit m_dialog->template_box()->activated(index);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->Busy(); }, kWaitMs));
  }

  QString TextOf(int id) const {
    if (auto* label = qobject_cast<QLabel*>(m_dialog->control(id))) return label->text();
    return QString();
  }
  bool PrintEnabled() const { return m_dialog->control(CTqzPrintDlg::kIdPrint)->isEnabled(); }
  void ClickPrint() { QTest::mouseClick(m_dialog->control(CTqzPrintDlg::kIdPrint), Qt::LeftButton); }

  // The Code 128 texts of the next job at the printer.
  std::vector<std::string> NextJobCodes() {
    kvztest::LoopbackListener* listener = kvztest::PrintQueueListener();
    EXPECT_TRUE(listener->WaitForConnections(m_jobsSeen + 1, kJobWait));
    const std::vector<std::string> jobs = listener->Received();
    if (jobs.size() <= m_jobsSeen) return {};
    const std::string job = jobs[m_jobsSeen];
    m_jobsSeen = jobs.size();
    std::vector<std::string> texts;
    for (const kvztest::GreyImage& image :
         kvztest::RenderZpl(kvztest::ForZplRenderer(job), kLabelWidthMm, kLabelHeightMm, kDotsPerMm)) {
      for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(image)) {
        if (code.format == "Code128") texts.push_back(code.text);
      }
    }
    return texts;
  }

  // The print logs the service received, as template ids.
  std::vector<std::string> LoggedTemplates() {
    m_info->JoinLogThreads();
    std::vector<std::string> ids;
    for (const Json::Value& call : m_service->CallsOf(kPrintLog))
      ids.push_back(call["params"]["@TID"].asString());
    return ids;
  }

  // The titles of the recent list, newest first.
  std::vector<std::u16string> RecentTitles() {
    std::vector<std::u16string> titles;
    TheRecentHelper().List(kUserId);
    for (const auto& item : TheRecentHelper().Items()) titles.push_back(item->m_title);
    return titles;
  }

  std::vector<ListedTemplate> m_templates;
  FileUiServices m_ui;
  std::unique_ptr<CTqzPrintDlg> m_dialog;
  std::size_t m_jobsSeen = 0;
};

TEST_F(PrintOnDisplayTest, ATemplateThatCannotBeFetchedIsToldAndNothingElsePrintsUnderItsName) {
  ASSERT_NO_FATAL_FAILURE(StartWith(
      {ProductTemplate("T1", "数据标签", "FIRST1"), ProductTemplate("T2", "批量模板0004", "SECOND2")}));
  ASSERT_TRUE(PrintEnabled());
  ClickPrint();
  EXPECT_EQ(NextJobCodes(), std::vector<std::string>{"FIRST1"});
  EXPECT_EQ(LoggedTemplates(), std::vector<std::string>{"T1"});

  // The fetch of the second template fails: the box names it, and nothing
  // of the first is shown or printed under its name.
  FailFetches(true);
  ASSERT_NO_FATAL_FAILURE(Choose(1));
  EXPECT_EQ(m_dialog->template_box()->currentText(), Q(u"批量模板0004"));
  EXPECT_EQ(m_ui.warnings, QStringList{Q(u"读取模板出现意外的错误，请稍后重试！！")});
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus), m_ui.warnings.value(0));
  EXPECT_FALSE(m_dialog->document().is_open());
  EXPECT_TRUE(m_dialog->preview()->image().isNull());
  EXPECT_FALSE(m_dialog->input_edit(0)->isVisible());
  EXPECT_TRUE(TextOf(CTqzPrintDlg::kIdSizeText).isEmpty());
  EXPECT_FALSE(PrintEnabled());
  ClickPrint();
  QTest::keyClick(m_dialog.get(), Qt::Key_Return);

  // Once the service gives it, the second template opens and prints, and
  // the log and the recent list name it; the first job was the last of
  // the first template.
  FailFetches(false);
  ASSERT_NO_FATAL_FAILURE(Choose(1));
  ASSERT_TRUE(m_dialog->document().is_open());
  EXPECT_EQ(m_dialog->prompt_text(0)->text(), Q(u"产品："));
  ASSERT_TRUE(PrintEnabled());
  ClickPrint();
  EXPECT_EQ(NextJobCodes(), std::vector<std::string>{"SECOND2"});
  EXPECT_EQ(LoggedTemplates(), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(RecentTitles(), (std::vector<std::u16string>{u"批量模板0004", u"数据标签"}));
  kvztest::SaveClientScreenshot(*m_dialog, "print_dialog_on_display");
}

// Enter held down on the print button: the first press prints, and the
// press the X server repeats while the key is down neither prints again nor
// moves on through the prompts and counts to print from there.
TEST_F(PrintOnDisplayTest, EnterHeldDownPrintsOneJob) {
  ASSERT_NO_FATAL_FAILURE(StartWith({ProductTemplate("T1", "商品标签（输入）", "HELD1")}));
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get(), kWaitMs));
  // Typed into 货号, then Enter through the counts to the print button, as
  // a user does; each a press of its own.
  m_dialog->input_edit(0)->setFocus();
  for (QWidget* next :
       {static_cast<QWidget*>(m_dialog->quantity_box()), static_cast<QWidget*>(m_dialog->copies_box()),
        m_dialog->control(CTqzPrintDlg::kIdPrint)}) {
    ASSERT_EQ(kvztest::RunShell("xdotool key Return", nullptr), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return next->isAncestorOf(QApplication::focusWidget()) || next->hasFocus(); }, kWaitMs));
  }
  EXPECT_TRUE(LoggedTemplates().empty());

  EnterPresses presses;
  ASSERT_EQ(kvztest::RunShell("xdotool keydown Return", nullptr), 0);
  QTest::qWait(kKeyHeldMs);
  ASSERT_EQ(kvztest::RunShell("xdotool keyup Return", nullptr), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return presses.released; }, kWaitMs));
  // However the program read the repeats apart, the key was repeated.
  ASSERT_GT(presses.pressed + presses.repeated, 1) << "the display did not repeat the key held down";
  EXPECT_EQ(LoggedTemplates(), std::vector<std::string>{"T1"});
  EXPECT_EQ(NextJobCodes(), std::vector<std::string>{"HELD1"});
  EXPECT_EQ(kvztest::PrintQueueListener()->Received().size(), m_jobsSeen);
}

TEST_F(PrintOnDisplayTest, ATemplateOfRecordsPrintsOnlyRecords) {
  const std::string data = kvztest::WriteRecordFile(2);
  kvztest::PrintTemplateOptions options;
  options.data_file = data;
  options.printer = kvztest::kClientQueue;
  ASSERT_NO_FATAL_FAILURE(StartWith({{"T3", "数据标签（CSV）", kvztest::PrintTemplateXml(options)}}));
  ASSERT_TRUE(m_dialog->document().is_open());
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdDataInfo), Q(u"数据信息： 共 0 条 , 第 0 条"));
  // No records: nothing to print, and the status line says what to do.
  EXPECT_FALSE(PrintEnabled());
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdPrintStatus),
            Q(u"此模板打印数据文件中的记录：请先导入有数据记录的数据文件。"));
  ClickPrint();
  QTest::keyClick(m_dialog.get(), Qt::Key_Return);
  EXPECT_TRUE(LoggedTemplates().empty());

  // The records imported print, the first first.
  m_ui.file = QString::fromStdString(data);
  QTest::mouseClick(m_dialog->control(CTqzPrintDlg::kIdImport), Qt::LeftButton);
  EXPECT_EQ(TextOf(CTqzPrintDlg::kIdDataInfo), Q(u"数据信息： 共 2 条 , 第 1 条"));
  EXPECT_TRUE(TextOf(CTqzPrintDlg::kIdPrintStatus).isEmpty());
  ASSERT_TRUE(PrintEnabled());
  ClickPrint();
  EXPECT_EQ(NextJobCodes(), std::vector<std::string>{"REC1"});
  EXPECT_EQ(LoggedTemplates(), std::vector<std::string>{"T3"});
}

}  // namespace
