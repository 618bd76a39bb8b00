// The template management dialog against the stand-in service seeded with a
// print list: the edit states and their buttons for the member's own
// template, a group entry and someone else's template, saving texts and
// data, the print-time input design, the designer's results (through the
// stand-in designer), the questions before a changed template is left, a
// new template from a file, and the main window's button that opens it.
#include "client/manage/template_dlg.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "client/app/dialog_launcher.h"
#include "client/common/background_calls.h"
#include "client/grid/list_ctrl.h"
#include "client/groups/share_template_dialog.h"
#include "client/manage/form_disign_dlg.h"
#include "client/ui/main_window.h"
#include "engine/api/korvane.h"
#include "tests/client/client_test_support.h"
#include "tests/client_manage/manage_test_support.h"
#include "tests/support/test_env.h"

namespace {

using Dlg = CTqzTemplateDlg;
using kvztest::ControlOf;

// Builds a QString from a UTF-16 literal, so expectations can hold the dialog's Chinese texts as
// they are.
QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

// The member the client logs in as: creator of every print-list entry, and the operator each
// update must carry.
constexpr int kMember = 7;
// Generous, for a machine busy with other work: a wait ends as soon as the
// service has answered.
constexpr int kAnswerWaitMs = kvztest::kLoadedMachineWaitMs;
// Creator of group template G-2, which the third entry links to; this is what makes that entry
// another member's.
constexpr int kOtherMember = 8;
constexpr int kGroup = 5;
// Every row's modification time; the list's fifth column shows it unchanged.
constexpr char kListedTime[] = "2026-12-01 10:00:00";
// The rows of the print list, in the service's order.
constexpr int kOwnRow = 0;
constexpr int kGroupRow = 1;
constexpr int kOthersRow = 2;

const QString kSaveQuestion = Q(u"标签模板发生了更改，是否保存更改后的模板？");
const QString kApplyQuestion = Q(u"标签模板发生了更改，是否应用更改后的模板？");

// The controls each edit state disables and enables, and its captions.
struct ExpectedState {
  // Controls in neither set are left unchecked.
  std::set<int> enabled;
  std::set<int> disabled;
  const char16_t* save_caption;
  const char16_t* input_caption;
};

// The controls whose enabling depends on the edit state; with nothing chosen every one of them is
// disabled.
const std::set<int> kStateControls = {Dlg::kIdDelete, Dlg::kIdEditTemplate, Dlg::kIdInputVariables,
                                      Dlg::kIdSave,   Dlg::kIdShare,        Dlg::kIdName,
                                      Dlg::kIdRemark, Dlg::kIdKeywords,     Dlg::kIdNotInUse};

class TemplateDlgTest : public kvztest::ClientServiceTest {
 protected:
  TemplateDlgTest() : ClientServiceTest("manage") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    // A skipped or fatally failed base setup leaves no client, so nothing below may run.
    if (IsSkipped() || HasFatalFailure()) return;
    kvztest::ClientApplication();
    ASSERT_NO_FATAL_FAILURE(StartClient(ServiceScript()));
    ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
  }

  // The dialog is destroyed here, before the fixture's service and client objects go.
  void TearDown() override { m_dialog.reset(); }

  // The print list: the member's own template, an entry made from a group
  // template (whose XML the group template holds) and one made by another
  // member.
  std::string ServiceScript();

  // The dialog calls the service off the user-interface thread: each step
  // below waits until the dialog has the answers it asked for.
  Dlg& Open() {
    m_dialog = std::make_unique<Dlg>(m_info.get());
    m_dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), kvztest::kLoadedMachineWaitMs));
    // Opening asks the service for the print list; waiting until the dialog is no longer busy
    // means the list is loaded.
    WaitForAnswers(*m_dialog);
    return *m_dialog;
  }
  static void WaitForAnswers(const Dlg& dialog) {
    // qWaitFor keeps the event loop turning, so answers from the background calls can reach the
    // dialog while it waits.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.Busy(); }, kAnswerWaitMs)) << "no answer came";
  }
  void Select(int row) {
    // Choosing a row loads that template through the service, hence the wait.
    m_dialog->list()->selectRow(row);
    WaitForAnswers(*m_dialog);
  }
  QPushButton& Button(int id) { return *ControlOf<QPushButton>(*m_dialog, id); }
  void Click(int id) {
    QTest::mouseClick(&Button(id), Qt::LeftButton);
    WaitForAnswers(*m_dialog);
  }
  QLineEdit& Name() { return *ControlOf<QLineEdit>(*m_dialog, Dlg::kIdName); }
  QPlainTextEdit& Remark() { return *ControlOf<QPlainTextEdit>(*m_dialog, Dlg::kIdRemark); }
  QLineEdit& Keywords() { return *ControlOf<QLineEdit>(*m_dialog, Dlg::kIdKeywords); }
  QCheckBox& NotInUse() { return *ControlOf<QCheckBox>(*m_dialog, Dlg::kIdNotInUse); }

  // Checks the enables and captions of the state's controls.
  void ExpectState(const ExpectedState& expected, const std::string& where) {
    for (int id : kStateControls) {
      QWidget* control = ControlOf<QWidget>(*m_dialog, id);
      // An ASSERT inside a void helper ends only this helper, not the test.
      ASSERT_NE(control, nullptr) << id;
      if (expected.enabled.count(id) != 0) {
        EXPECT_TRUE(control->isEnabled()) << where << ": " << id;
      }
      if (expected.disabled.count(id) != 0) {
        EXPECT_FALSE(control->isEnabled()) << where << ": " << id;
      }
    }
    EXPECT_EQ(Button(Dlg::kIdSave).text(), Q(expected.save_caption)) << where;
    EXPECT_EQ(Button(Dlg::kIdInputVariables).text(), Q(expected.input_caption)) << where;
  }

  // The stand-in designer installed in place of the label designer.
  void InstallDesigner(const char* mode, const char16_t* version = u"5.21.1625.36") {
    // Builds a folder whose designer executable is a symlink to the test program, points the
    // profile's install path and version at it, and sets the mode through the environment.
    // Emplacing again replaces the previous scoped values.
    const std::string folder = kvztest::MakeTempDir("designer");
    std::filesystem::create_symlink(KVZ_STAND_IN_DESIGNER, folder + "/Mirovad");
    m_designerPath.emplace(kDesignerKey, u"InstallPath", platform::FromUtf8(folder));
    m_designerVersion.emplace(kDesignerKey, u"Version", version);
    m_designerMode.emplace("KVZ_STAND_IN_DESIGNER", mode);
  }

  // The own template chosen, "修改", then edited in the stand-in designer
  // and the edit applied: the dialog holds a changed template.
  void OpenWithTheOwnTemplateChangedInTheDesigner() {
    // "修改" enters text editing, which "编辑模板" needs. Of the two Yes answers the first applies the
    // designer's edit; the second is left for the save question asked later on leaving.
    InstallDesigner("save");
    Open();
    Select(kOwnRow);
    Click(Dlg::kIdSave);
    m_ui.answers = {true, true};
    Click(Dlg::kIdEditTemplate);
  }

  // Updates the service saw, in order.
  std::vector<Json::Value> Updates() const { return m_service->CallsOf("tqz_Qvk_Template_UserUpdateProc"); }

  static constexpr char16_t kDesignerKey[] = u"Software\\Mirovad\\Mirovad";
  kvztest::AnsweringUiServices m_ui;
  std::unique_ptr<Dlg> m_dialog;
  // Optional, so a test that installs no designer leaves the profile and environment untouched.
  std::optional<kvztest::ScopedProfileValue> m_designerPath, m_designerVersion;
  std::optional<kvztest::ScopedEnvironmentVariable> m_designerMode;
};

TEST_F(TemplateDlgTest, OpensMaximisedWithThePrintListAndNothingChosen) {
  Dlg& dialog = Open();
  EXPECT_EQ(dialog.windowTitle(), Q(u"模板管理"));
  // The list's third column shows State 1 as 在用 and 0 as 停用.
  EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
  EXPECT_EQ(dialog.edit_state(), Dlg::kStateNone);
  ASSERT_EQ(dialog.list()->rowCount(), 3);
  EXPECT_EQ(dialog.list()->horizontalHeaderItem(1)->text(), Q(u"名称"));
  EXPECT_EQ(dialog.list()->item(kOwnRow, 1)->text(), Q(u"自己的模板"));
  EXPECT_EQ(dialog.list()->item(kOwnRow, 2)->text(), Q(u"在用"));
  EXPECT_EQ(dialog.list()->item(kOthersRow, 2)->text(), Q(u"停用"));
  EXPECT_EQ(dialog.list()->item(kOthersRow, 4)->text(), kListedTime);
  // Nothing chosen: every state control is disabled.
  ExpectState({{}, kStateControls, u"修改", u"打印时输入变量"}, "nothing chosen");
  const std::pair<int, const char16_t*> buttons[] = {{Dlg::kIdDelete, u"删除"},
                                                     {Dlg::kIdEditTemplate, u"编辑模板"},
                                                     {Dlg::kIdShare, u"分享"},
                                                     {Dlg::kIdCancel, u"返回"}};
  for (const auto& [id, text] : buttons) EXPECT_EQ(Button(id).text(), Q(text)) << id;
  EXPECT_EQ(NotInUse().text(), Q(u"停用此模板"));

  Select(kOwnRow);
  // Choosing the own entry opens its template as an engine document, shows its texts, and reads
  // the label size from it.
  EXPECT_EQ(dialog.edit_state(), Dlg::kStateShown);
  EXPECT_EQ(dialog.current_id(), u"T-OWN");
  EXPECT_EQ(Name().text(), Q(u"自己的模板"));
  EXPECT_EQ(Remark().toPlainText(), Q(u"自己的模板的说明"));
  EXPECT_EQ(Keywords().text(), "a,b");
  EXPECT_FALSE(NotInUse().isChecked());
  EXPECT_EQ(ControlOf<QLabel>(dialog, Dlg::kIdSizeText)->text(), Q(u"标签尺寸: 60 * 40 mm 1 列"));
  EXPECT_GT(dialog.document(), 0);
  kvztest::SaveClientScreenshot(dialog, "template_dialog");
}

TEST_F(TemplateDlgTest, EditStatesFollowTheEntry) {
  const struct {
    int row;
    bool modify;
    ExpectedState expected;
  } cases[] = {
      {kOwnRow,
       false,
       {{Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdShare},
        {Dlg::kIdDelete, Dlg::kIdEditTemplate, Dlg::kIdName, Dlg::kIdRemark, Dlg::kIdKeywords,
         Dlg::kIdNotInUse},
        u"修改",
        u"查看打印时输入变量"}},
      {kOwnRow,
       true,
       {{Dlg::kIdEditTemplate, Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdRemark, Dlg::kIdKeywords,
         Dlg::kIdNotInUse},
        {Dlg::kIdDelete, Dlg::kIdShare, Dlg::kIdName},
        u"保存更新",
        u"编辑打印时输入变量"}},
      // A group entry: viewable, its texts editable, never shared or
      // edited in the designer here.
      {kGroupRow,
       false,
       {{Dlg::kIdInputVariables, Dlg::kIdSave},
        {Dlg::kIdDelete, Dlg::kIdEditTemplate, Dlg::kIdShare, Dlg::kIdName, Dlg::kIdRemark, Dlg::kIdKeywords,
         Dlg::kIdNotInUse},
        u"修改",
        u"查看打印时输入变量"}},
      {kGroupRow,
       true,
       {{Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdRemark, Dlg::kIdKeywords, Dlg::kIdNotInUse},
        {Dlg::kIdDelete, Dlg::kIdShare, Dlg::kIdName, Dlg::kIdEditTemplate},
        u"保存更新",
        u"查看打印时输入变量"}},
      // Only the creator may modify a template: this group template is
      // another member's.
      {kOthersRow,
       false,
       {{Dlg::kIdInputVariables},
        {Dlg::kIdDelete, Dlg::kIdEditTemplate, Dlg::kIdSave, Dlg::kIdShare, Dlg::kIdName, Dlg::kIdRemark,
         Dlg::kIdKeywords, Dlg::kIdNotInUse},
        u"修改",
        u"查看打印时输入变量"}},
  };
  // The cases run in order on one dialog; each Select returns to the shown state, and the modified
  // cases then press "修改".
  Open();
  for (const auto& c : cases) {
    const std::string where = std::to_string(c.row) + (c.modify ? " modified" : " shown");
    Select(c.row);
    if (c.modify) Click(Dlg::kIdSave);
    ExpectState(c.expected, where);
    EXPECT_EQ(m_dialog->edit_state(), c.modify ? Dlg::kStateEditTexts : Dlg::kStateShown) << where;
    EXPECT_GT(m_dialog->document(), 0) << where;
  }
  // The group entry shows the group template it points to.
  Select(kGroupRow);
  // A group entry is read-only and shows the linked group template G-1, named 群组模板, not its own
  // name 群组条目.
  EXPECT_TRUE(m_dialog->read_only());
  EXPECT_EQ(Name().text(), Q(u"群组模板"));
}

TEST_F(TemplateDlgTest, AnotherCreatorsTemplateStaysUnmodifiableAfterViewingItsInputs) {
  Open();
  Select(kOthersRow);
  // The action must be armed before the click, because the click blocks inside the design dialog's
  // exec().
  kvztest::WhenModal<CTqzFormDisignDlg>([](CTqzFormDisignDlg& design) { design.reject(); });
  Click(Dlg::kIdInputVariables);
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateShown);
  // Viewing the inputs of another member's template does not make it modifiable.
  EXPECT_FALSE(Button(Dlg::kIdSave).isEnabled());
  // The next template is the member's own again.
  Select(kOwnRow);
  EXPECT_TRUE(Button(Dlg::kIdSave).isEnabled());
}

TEST_F(TemplateDlgTest, GroupEntryInputDesignOpensReadOnly) {
  Open();
  Select(kGroupRow);
  // "修改" first: even in text editing, the group entry's input design opens without Save or Add.
  Click(Dlg::kIdSave);
  bool read_only = false;
  kvztest::WhenModal<CTqzFormDisignDlg>([&](CTqzFormDisignDlg& design) {
    read_only = !ControlOf<QPushButton>(design, CTqzFormDisignDlg::kIdSave)->isEnabled() &&
                !ControlOf<QPushButton>(design, CTqzFormDisignDlg::kIdAdd)->isEnabled();
    design.reject();
  });
  Click(Dlg::kIdInputVariables);
  EXPECT_TRUE(read_only);
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateEditTexts);
}

TEST_F(TemplateDlgTest, SavingTextsSendsAsciiCommasAndStartsOver) {
  Open();
  Select(kOwnRow);
  Click(Dlg::kIdSave);
  Remark().setPlainText(Q(u"新的说明"));
  // Full-width commas are turned into ASCII ones, a trailing one included.
  Keywords().setText(Q(u"红，绿,蓝，"));
  NotInUse().setChecked(true);
  Click(Dlg::kIdSave);
  EXPECT_EQ(m_ui.informations, QStringList{Q(u"修改模板信息成功！！")});
  EXPECT_TRUE(m_ui.warnings.isEmpty());
  const std::vector<Json::Value> updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  const Json::Value& params = updates[0]["params"];
  // UPTYPE 0 sends texts only; the checked "停用" box is sent as STATE 0.
  EXPECT_EQ(params["@UPTYPE"].asInt(), 0);
  EXPECT_EQ(params["@ID"].asString(), "T-OWN");
  EXPECT_EQ(params["@KEYWORDS"].asString(), "红,绿,蓝,");
  EXPECT_EQ(params["@REMARK"].asString(), "新的说明");
  EXPECT_EQ(params["@STATE"].asInt(), 0);
  EXPECT_EQ(params["@MODIFYOPR"].asInt(), kMember);
  // The list is read again and nothing is chosen.
  EXPECT_EQ(m_service->CallsOf("tqz_Qvk_Template_UserListProc").size(), 2u);
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateNone);
  EXPECT_EQ(m_dialog->document(), 0);
  EXPECT_TRUE(Name().text().isEmpty());
}

TEST_F(TemplateDlgTest, EmptyNameOrRemarkIsAskedForAndNothingIsSent) {
  const struct {
    const char16_t* name;
    const char16_t* remark;
    const char16_t* message;
    int focus;
  } cases[] = {
      {u"", u"说明", u"请输入标签模板名称", Dlg::kIdName},
      {u"名称", u"", u"请输入标签模板说明", Dlg::kIdRemark},
  };
  Dlg& dialog = Open();
  dialog.activateWindow();
  // A new template from a file has every field editable.
  m_ui.open_file = QString::fromStdString(kvztest::Fixture("templates/input_design.mvdx"));
  ASSERT_TRUE(dialog.HandleCommand(Dlg::kIdNewFromFile));
  for (const auto& c : cases) {
    m_ui.informations.clear();
    Name().setText(Q(c.name));
    Remark().setPlainText(Q(c.remark));
    Click(Dlg::kIdSave);
    EXPECT_EQ(m_ui.informations, QStringList{Q(c.message)});
    // Each refusal moves focus to the empty field and stays in the new-from-file state, so the
    // loop starts its next case from there.
    EXPECT_EQ(dialog.focusWidget(), ControlOf<QWidget>(dialog, c.focus));
    EXPECT_EQ(dialog.edit_state(), Dlg::kStateNewFromFile);
  }
  EXPECT_TRUE(m_service->CallsOf("tqz_Qvk_Template_UserAddProc").empty());
}

TEST_F(TemplateDlgTest, InputDesignMakesTheDataChangedAndSaveSendsIt) {
  Open();
  Select(kOwnRow);
  Click(Dlg::kIdSave);
  kvztest::WhenModal<CTqzFormDisignDlg>([&](CTqzFormDisignDlg& design) {
    auto* variables = ControlOf<QListWidget>(design, CTqzFormDisignDlg::kIdVariables);
    // Adds the first unused variable, Product, then saves the design, which marks the template as
    // changed.
    variables->setCurrentRow(0);
    ControlOf<QPushButton>(design, CTqzFormDisignDlg::kIdAdd)->click();
    ControlOf<QPushButton>(design, CTqzFormDisignDlg::kIdSave)->click();
  });
  Click(Dlg::kIdInputVariables);
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  EXPECT_EQ(Button(Dlg::kIdSave).text(), Q(u"保存更新"));
  Click(Dlg::kIdSave);
  EXPECT_EQ(m_ui.informations, QStringList{Q(u"更新模板信息及数据成功！！")});
  const std::vector<Json::Value> updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  const Json::Value& params = updates[0]["params"];
  // UPTYPE 1 sends data with the texts; the 60 × 40 mm label arrives as 6000 and 4000, a factor of
  // 100.
  EXPECT_EQ(params["@UPTYPE"].asInt(), 1);
  EXPECT_EQ(params["@ID"].asString(), "T-OWN");
  EXPECT_EQ(params["@WIDTH"].asInt(), 6000);
  EXPECT_EQ(params["@HEIGHT"].asInt(), 4000);
  EXPECT_FALSE(params["@THUMB"].asString().empty());
  const std::string xml = params["@XML"].asString();
  EXPECT_NE(xml.find(R"(varname="Product")"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(docid="T-OWN")"), std::string::npos);
  // The service keeps what was sent.
  const Json::Value stored = m_service->TemplateStore()["user"][0];
  EXPECT_EQ(stored["XML"].asString(), xml);
  EXPECT_EQ(stored["Thumbnail"].asString(), params["@THUMB"].asString());
  EXPECT_EQ(stored["Width"].asInt(), 6000);
}

TEST_F(TemplateDlgTest, FailedSaveWarnsAndKeepsTheChangedTemplateChosen) {
  Open();
  Select(kOwnRow);
  Click(Dlg::kIdSave);
  kvztest::WhenModal<CTqzFormDisignDlg>([&](CTqzFormDisignDlg& design) {
    ControlOf<QPushButton>(design, CTqzFormDisignDlg::kIdSave)->click();
  });
  Click(Dlg::kIdInputVariables);
  ASSERT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  std::string failing = ServiceScript();
  // Adding 9, the length of "procs":{, puts the failing update right after the opening brace.
  failing.insert(failing.find(R"("procs":{)") + 9, R"("tqz_Qvk_Template_UserUpdateProc":{"resultcode":5})");
  m_service->stand_in().SetScript(failing);

  Click(Dlg::kIdSave);
  const QString failure = Q(u"更新模板信息及数据出现意外的错误，请稍后重试！！");
  EXPECT_EQ(m_ui.warnings, QStringList{failure});
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  // Leaving with Yes tries again; the failure keeps the changed template.
  m_ui.answers = {true};
  // Leaving asks to save; Yes retries and fails again, so the dialog stays on the own entry and
  // keeps it selected.
  Select(kGroupRow);
  EXPECT_EQ(m_ui.questions, QStringList{kSaveQuestion});
  EXPECT_EQ(m_ui.warnings, QStringList({failure, failure}));
  EXPECT_EQ(m_dialog->current_id(), u"T-OWN");
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  EXPECT_EQ(m_dialog->list()->SelectedRows(), std::vector<int>{kOwnRow});
  EXPECT_TRUE(m_ui.informations.isEmpty());
}

TEST_F(TemplateDlgTest, DesignerResultsShowTheirMessages) {
  const struct {
    const char* mode;
    const char16_t* version;
    const char16_t* warning;
  } cases[] = {
      {nullptr, nullptr, u"没有安装 Mirovad，请安装 Mirovad 后再编辑标签模板。"},
      {"untouched", u"5.20", u"Mirovad 版本太低，需要 Mirovad 5.21 或者更高的版本才可以编辑标签模板。"},
      {"untouched", u"5.21.1625.36", nullptr},
      // Failures whose result does not hang on the second the designer
      // runs in: a crash, and a file that is no template afterwards.
      {"crash", u"5.21.1625.36", u"编辑标签模板出现意外的错误，请稍后重试。"},
      {"break", u"5.21.1625.36", u"编辑标签模板出现意外的错误，请稍后重试。"},
  };
  // The cases share one dialog. The first installs nothing; each later case replaces the previous
  // installation. Every outcome, warning or not, keeps text editing, and nothing is asked, because
  // no edit came back.
  Open();
  Select(kOwnRow);
  Click(Dlg::kIdSave);
  for (const auto& c : cases) {
    m_ui.warnings.clear();
    if (c.mode != nullptr) InstallDesigner(c.mode, c.version);
    Click(Dlg::kIdEditTemplate);
    EXPECT_EQ(m_ui.warnings, c.warning != nullptr ? QStringList{Q(c.warning)} : QStringList{}) << c.mode;
    EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateEditTexts) << c.mode;
  }
  EXPECT_TRUE(m_ui.questions.isEmpty());
}

TEST_F(TemplateDlgTest, DesignerEditIsAskedForAgainBeforeLeavingAndNoDropsIt) {
  InstallDesigner("save");
  Open();
  Select(kOwnRow);
  Click(Dlg::kIdSave);
  // Not applied: nothing changes.
  Click(Dlg::kIdEditTemplate);
  EXPECT_EQ(m_ui.questions, QStringList{kApplyQuestion});
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateEditTexts);
  // Applied: the template changed.
  m_ui.answers = {true};
  Click(Dlg::kIdEditTemplate);
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  std::u16string xml;
  ASSERT_EQ(KVZGetDocumentXMLCPPW(m_dialog->document(), xml), KVZ_OK);
  EXPECT_NE(xml.find(u"EditedBarcode"), std::u16string::npos);

  m_ui.questions.clear();
  // The queue is empty again, so the save question gets No: nothing is sent and the group entry is
  // shown.
  Select(kGroupRow);
  EXPECT_EQ(m_ui.questions, QStringList{kSaveQuestion});
  EXPECT_TRUE(Updates().empty());
  EXPECT_EQ(m_dialog->current_id(), u"T-GROUP");
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateShown);
  // The own template comes back as the service keeps it.
  Select(kOwnRow);
  ASSERT_EQ(KVZGetDocumentXMLCPPW(m_dialog->document(), xml), KVZ_OK);
  EXPECT_EQ(xml.find(u"EditedBarcode"), std::u16string::npos);
}

TEST_F(TemplateDlgTest, LeavingAChangedTemplateWithYesSavesItFirst) {
  OpenWithTheOwnTemplateChangedInTheDesigner();
  ASSERT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  // Leaving with Yes saves first; the list is then read again and the entry that was chosen is
  // shown.
  Select(kGroupRow);
  EXPECT_EQ(m_ui.questions, QStringList({kApplyQuestion, kSaveQuestion}));
  EXPECT_EQ(m_ui.informations, QStringList{Q(u"更新模板信息及数据成功！！")});
  ASSERT_EQ(Updates().size(), 1u);
  EXPECT_NE(Updates()[0]["params"]["@XML"].asString().find("EditedBarcode"), std::string::npos);
  // The list was read again and the chosen entry is shown, and selected.
  EXPECT_EQ(m_service->CallsOf("tqz_Qvk_Template_UserListProc").size(), 2u);
  EXPECT_EQ(m_dialog->current_id(), u"T-GROUP");
  EXPECT_EQ(m_dialog->edit_state(), Dlg::kStateShown);
  EXPECT_EQ(m_dialog->list()->SelectedRows(), std::vector<int>{kGroupRow});
}

TEST_F(TemplateDlgTest, ClosingAChangedTemplateAsksAndYesSavesIt) {
  OpenWithTheOwnTemplateChangedInTheDesigner();
  ASSERT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  // Cancel asks the same question, saves on Yes, then ends the dialog as rejected.
  Click(Dlg::kIdCancel);
  EXPECT_EQ(m_ui.questions, QStringList({kApplyQuestion, kSaveQuestion}));
  EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(m_dialog->isVisible());
  const std::vector<Json::Value> updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["params"]["@UPTYPE"].asInt(), 1);
  EXPECT_NE(updates[0]["params"]["@XML"].asString().find("EditedBarcode"), std::string::npos);
}

TEST_F(TemplateDlgTest, ShareOpensWithTheChosenTemplate) {
  Open();
  Select(kOwnRow);
  QString shared_name;
  kvztest::WhenModal<CShareTemplateDlg>([&](CShareTemplateDlg& share) {
    shared_name = share.name_edit()->text();
    share.reject();
  });
  Click(Dlg::kIdShare);
  EXPECT_EQ(shared_name, Q(u"自己的模板"));
}

TEST_F(TemplateDlgTest, DeleteAndEnterDoNothing) {
  Dlg& dialog = Open();
  Select(kOwnRow);
  const std::size_t calls = m_service->Calls().size();
  EXPECT_FALSE(Button(Dlg::kIdDelete).isEnabled());
  // Delete is disabled, yet the command still counts as handled while sending no call.
  EXPECT_TRUE(dialog.HandleCommand(Dlg::kIdDelete));
  QTest::keyClick(&dialog, Qt::Key_Return);
  QTest::keyClick(dialog.list(), Qt::Key_Enter);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.edit_state(), Dlg::kStateShown);
  EXPECT_EQ(dialog.current_id(), u"T-OWN");
  EXPECT_EQ(m_service->Calls().size(), calls);
}

TEST_F(TemplateDlgTest, NewTemplateFromAFileIsAdded) {
  Dlg& dialog = Open();
  m_ui.open_file = QString::fromStdString(kvztest::Fixture("templates/input_design.mvdx"));
  // Opening a file asks for the template filter, remembers the file's folder in the profile and
  // turns "修改" into "提交".
  ASSERT_TRUE(dialog.HandleCommand(Dlg::kIdNewFromFile));
  EXPECT_EQ(m_ui.filters, QStringList{Q(u"Mirovad 标签模板文件(*.mvdx)")});
  EXPECT_EQ(dialog.edit_state(), Dlg::kStateNewFromFile);
  EXPECT_EQ(Button(Dlg::kIdSave).text(), Q(u"提交"));
  EXPECT_TRUE(Name().isEnabled());
  EXPECT_EQ(m_info->profile().GetString(u"settings", u"mvdxsavepath"),
            platform::FromUtf8(kvztest::Fixture("templates/")));
  Name().setText(Q(u"文件模板"));
  Remark().setPlainText(Q(u"来自文件"));
  Click(Dlg::kIdSave);
  EXPECT_EQ(m_ui.informations, QStringList{Q(u"保存模板成功！！")});
  const std::vector<Json::Value> adds = m_service->CallsOf("tqz_Qvk_Template_UserAddProc");
  ASSERT_EQ(adds.size(), 1u);
  const Json::Value& params = adds[0]["params"];
  EXPECT_EQ(params["@NAME"].asString(), "文件模板");
  EXPECT_EQ(params["@CREATEOPR"].asInt(), kMember);
  // The new ID is 36 characters long, and the XML sent carries it as its docid.
  EXPECT_EQ(params["@ID"].asString().size(), 36u);
  EXPECT_NE(params["@XML"].asString().find("docid=\"" + params["@ID"].asString() + "\""), std::string::npos);
  EXPECT_EQ(dialog.edit_state(), Dlg::kStateNone);
}

// A template of the print list came from the service: it opens fenced in
// (the engine marks every copy it writes of such a template), and so does
// its edit, although the designer wrote the template anew without the
// mark. A template the user opens from a file is the user's own.
TEST_F(TemplateDlgTest, ServiceTemplatesAndTheirEditsOpenFencedIn) {
  const auto fenced = [this] {
    std::u16string xml;
    EXPECT_EQ(KVZGetDocumentXMLCPPW(m_dialog->document(), xml), KVZ_OK);
    // A fenced document carries downloaded="1" in its XML.
    return xml.find(u"downloaded=\"1\"") != std::u16string::npos;
  };
  InstallDesigner("rewrite");
  Open();
  Select(kOwnRow);
  EXPECT_TRUE(fenced());
  Click(Dlg::kIdSave);
  m_ui.answers = {true};
  Click(Dlg::kIdEditTemplate);
  ASSERT_EQ(m_dialog->edit_state(), Dlg::kStateChanged);
  EXPECT_TRUE(fenced());

  m_ui.open_file = QString::fromStdString(kvztest::Fixture("templates/input_design.mvdx"));
  // A template opened from a file replaces the fenced one and stays unfenced through its designer
  // edit.
  ASSERT_TRUE(m_dialog->HandleCommand(Dlg::kIdNewFromFile));
  EXPECT_FALSE(fenced());
  m_ui.answers = {true};
  Click(Dlg::kIdEditTemplate);
  EXPECT_FALSE(fenced());
}

// With a service that holds its answers, the dialog shows at once and says
// it waits, the event loop goes on turning, and "返回" ends it while the
// call still runs; the answer that comes later finds no dialog.
TEST_F(TemplateDlgTest, WaitingOnTheServiceItShowsAtOnceAndClosesAtOnce) {
  m_service->stand_in().SetScript(kvztest::ScriptWith(ServiceScript(), R"("mode":"stall")"));
  CTqzBackgroundCalls calls;
  // The dialog gets its own background calls, so the test can still watch the stalled call after
  // the dialog is gone.
  auto dialog = std::make_unique<Dlg>(m_info.get(), nullptr, &calls);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), kvztest::kLoadedMachineWaitMs));
  EXPECT_TRUE(dialog->Busy());
  EXPECT_FALSE(dialog->list()->isEnabled());
  EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor);
  bool turned = false;
  // A zero-delay timer fires only if the event loop is running while the dialog waits.
  QTimer::singleShot(0, [&turned] { turned = true; });
  EXPECT_TRUE(QTest::qWaitFor([&turned] { return turned; }, kAnswerWaitMs)) << "the event loop stood still";
  kvztest::SaveClientScreenshot(*dialog, "template_manage_waiting");

  QTest::mouseClick(ControlOf<QPushButton>(*dialog, Dlg::kIdCancel), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(calls.Busy()) << "closing waited for the service";
  dialog.reset();
  // The late answer must arrive before calls is destroyed at the end of the test; by then the
  // dialog is already gone.
  EXPECT_TRUE(QTest::qWaitFor([&calls] { return !calls.Busy(); }, kAnswerWaitMs));
}

TEST_F(TemplateDlgTest, MainWindowButtonOpensTheDialog) {
  CTamrixPrintDlg window(m_info.get());
  CTqzDialogLauncher launcher(&window, m_info.get());
  bool opened = false;
  // The button opens the dialog modally, so the check runs from inside it once its list is loaded,
  // then rejects it.
  kvztest::WhenModal<CTqzTemplateDlg>([&](CTqzTemplateDlg& dialog) {
    WaitForAnswers(dialog);
    opened = dialog.list()->rowCount() == 3;
    dialog.reject();
  });
  emit window.dialogRequested(CTamrixPrintDlg::kIdTemplateManage);
  EXPECT_TRUE(opened);
}

std::string TemplateDlgTest::ServiceScript() {
  const std::string xml = platform::ToUtf8(kvztest::FixtureTemplateXml("input_design.mvdx"));
  // Each row has the same remark pattern, keywords a,b, State 1 and the listed time; only the
  // arguments differ.
  auto row = [&](const char* id, const char* name, int group, const char* link, int creator,
                 const std::string& xml_text) {
    Json::Value value;
    value["ID"] = id;
    value["Name"] = name;
    value["Remark"] = std::string(name) + "的说明";
    value["Keywords"] = "a,b";
    value["State"] = 1;
    value["Group"] = group;
    value["Link"] = link;
    value["CreateOpr"] = creator;
    value["ModifyTime"] = kListedTime;
    value["XML"] = xml_text;
    return value;
  };
  Json::Value store;
  store["user"].append(row("T-OWN", "自己的模板", 0, "", kMember, xml));
  // Group entries carry no XML of their own; they link to G-1 and G-2 in the group store.
  store["user"].append(row("T-GROUP", "群组条目", kGroup, "G-1", kMember, ""));
  store["user"].append(row("T-SHARED", "别人分享的条目", kGroup, "G-2", kMember, ""));
  // The third entry is not in use, so the list shows it as 停用.
  store["user"][2]["State"] = 0;
  store["group"].append(row("G-1", "群组模板", kGroup, "", kMember, xml));
  // G-2's creator is the other member, which is what makes the third entry unmodifiable although
  // the entry itself is the member's.
  store["group"].append(row("G-2", "别人的模板", kGroup, "", kOtherMember, xml));
  Json::StreamWriterBuilder writer;
  // Compact, with UTF-8 emitted as is, so the Chinese texts reach the script unescaped.
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return kvztest::ScriptWith(kvztest::ClientScript(kMember),
                             R"("template_store":)" + Json::writeString(writer, store));
}

}  // namespace
