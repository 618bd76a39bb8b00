// The group-template, own-template and share dialogs against the stand-in
// service and the real engine, on the offscreen platform: adding a group
// template to the print list as a link (and fetching it back the way the
// print dialog does), replacing an entry of the same name only on Yes,
// sharing into a group, the grade-1 administrator rule and the required
// description; each dialog saved as a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "client/app/dialog_launcher.h"
#include "client/grid/list_ctrl.h"
#include "client/groups/group_template_dialog.h"
#include "client/groups/my_template_dialog.h"
#include "client/groups/preview_area.h"
#include "client/groups/share_template_dialog.h"
#include "client/ui/main_window.h"
#include "engine/api/korvane.h"
#include "engine/service/json_records.h"
#include "platform/folders/folders.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/client_templates/template_test_support.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

constexpr int kMember = 7;
constexpr char kGroupName[] = "研发部";
// The label size of the template the tests use (0.01 mm).
constexpr int kLabelWidth = 6000;
constexpr int kLabelHeight = 4000;
constexpr char kTemplateTime[] = "2024-06-01 00:00:00";
// Tries and steps while waiting for a modal dialog to show.
constexpr int kDialogWaitStepMs = 20;
constexpr int kDialogWaitTries = kvztest::kLoadedMachineWaitMs / kDialogWaitStepMs;
// Generous, for a machine busy with other work: a wait ends as soon as the
// service has answered.
constexpr int kAnswerWaitMs = kvztest::kLoadedMachineWaitMs;

// Answers the dialogs' boxes and questions instead of a person.
class AnsweringUiServices : public kvztest::RecordingUiServices {
 public:
  void ShowInformation(QWidget*, const QString& text) override { informations << text; }
  bool AskYesNo(QWidget*, const QString& text, bool default_no) override {
    questions << text;
    no_defaults.push_back(default_no);
    return answer;
  }

  bool answer = false;
  QStringList informations;
  QStringList questions;
  std::vector<bool> no_defaults;
};

// A template the engine opens, as the service would send it.
Json::Value TemplateRow(const std::string& id, const std::string& name, int group) {
  Json::Value row;
  row["ID"] = id;
  row["Name"] = name;
  row["Remark"] = "说明 " + name;
  row["Keywords"] = "关键词";
  row["XML"] = kvztest::ReadFileBytes(kvztest::Fixture("templates/golden_static.mvdx"));
  row["Group"] = group;
  row["Width"] = kLabelWidth;
  row["Height"] = kLabelHeight;
  row["CreateOpr"] = kMember;
  row["State"] = 1;
  row["CreateTime"] = "2024-01-01 00:00:00";
  row["ModifyTime"] = kTemplateTime;
  return row;
}

Json::Value Group(int id, const std::string& name, int grade, int admin) {
  Json::Value group;
  group["GroupID"] = id;
  group["GroupName"] = name;
  group["GroupGrade"] = grade;
  group["GroupAdmin"] = admin;
  return group;
}

class GroupDialogsTest : public kvztest::ClientServiceTest {
 protected:
  GroupDialogsTest() : ClientServiceTest("tmpldlg") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kvztest::ClientApplication();
  }

  // Starts the service with its template store, logs the member in.
  void Start(const Json::Value& store) {
    m_store = JsonWriteCompact(store);
    m_store.pop_back();  // the line feed
    ASSERT_NO_FATAL_FAILURE(StartClient(Script()));
    ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
  }

  // The service's script: the store Start was given (kept as it is when
  // the script changes) and the procedures procs.
  std::string Script(const std::string& procs = "{}") const {
    return kvztest::ScriptWith(kvztest::ClientScript(kMember, procs), R"("template_store":)" + m_store);
  }

  // The dialogs call the service off the user-interface thread: this waits
  // until the dialog has every answer it asked for.
  template <typename Dialog>
  static void WaitForAnswers(const Dialog& dialog) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Busy(); }, kAnswerWaitMs)) << "no answer came";
  }

  // Selects a row of a dialog's list as a click would, and waits for the
  // template it fetches.
  static void SelectRow(CTqzTemplateListDlg& dialog, int row) {
    dialog.list()->selectRow(row);
    QApplication::processEvents();
    WaitForAnswers(dialog);
  }
  // Clicks the add button and waits for the service's answers.
  static void ClickAdd(CTqzTemplateListDlg& dialog) {
    dialog.add_button()->click();
    WaitForAnswers(dialog);
  }

  std::size_t CallCount(const std::string& proc) const { return m_service->CallsOf(proc).size(); }

  AnsweringUiServices m_ui;
  std::string m_store;
};

TEST_F(GroupDialogsTest, GroupTemplateJoinsThePrintListAsALinkThatPrintingFetches) {
  Json::Value store;
  store["groups"].append(Group(5, kGroupName, 0, 1));
  store["groups"].append(Group(6, "仓库", 0, 1));
  store["group"].append(TemplateRow("g1", "群组标签", 5));
  store["group"].append(TemplateRow("g2", "仓库标签", 6));
  store["group"][1]["CreateOpr"] = 99;
  ASSERT_NO_FATAL_FAILURE(Start(store));

  CTqzGroupTmplDlg dialog(m_info.get());
  WaitForAnswers(dialog);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(u"群组模板"));
  EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
  ASSERT_EQ(dialog.group_combo()->count(), 2);
  EXPECT_EQ(dialog.group_combo()->currentText(), QString::fromUtf8(kGroupName));
  ASSERT_EQ(dialog.list()->rowCount(), 1);
  EXPECT_FALSE(dialog.add_button()->isEnabled());

  SelectRow(dialog, 0);
  const auto fetches = m_service->CallsOf("tqz_Qvk_Template_GroupInfoProc");
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0]["params"]["@ID"].asString(), "g1");
  ASSERT_GT(dialog.document_handle(), 0);
  EXPECT_FALSE(dialog.preview_area()->image().isNull());
  EXPECT_EQ(dialog.name_edit()->text(), QString::fromUtf16(u"群组标签"));
  EXPECT_TRUE(dialog.add_button()->isEnabled());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  kvztest::SaveClientScreenshot(dialog, "group_templates");

  dialog.name_edit()->setText(QString::fromUtf16(u"打印用群组标签"));
  ClickAdd(dialog);
  EXPECT_TRUE(m_ui.questions.isEmpty());
  EXPECT_EQ(m_ui.informations, QStringList{QString::fromUtf16(u"成功加入模板到打印列表！！")});
  EXPECT_TRUE(dialog.isVisible());
  const Json::Value entry = m_service->TemplateStore()["user"][0];
  EXPECT_EQ(entry["Link"].asString(), "g1");
  EXPECT_EQ(entry["XML"].asString(), "");
  EXPECT_EQ(entry["Thumbnail"].asString(), "");
  EXPECT_EQ(entry["Group"].asInt(), 5);
  EXPECT_EQ(entry["Width"].asInt(), kLabelWidth);
  EXPECT_EQ(entry["Name"].asString(), "打印用群组标签");
  EXPECT_EQ(entry["CreateOpr"].asInt(), kMember);
  EXPECT_EQ(entry["ID"].asString().size(), 36u);
  // The dialog's list still holds the group template itself.
  EXPECT_EQ(dialog.selected_record()->ID, u"g1");

  // The print dialog's fetch of that entry follows its link.
  CQvkTemplateHelper printing;
  printing.OpenCache(*m_info);
  CTqzTemplateItem fetched;
  ASSERT_TRUE(tmpltest::FetchFirstPrintListEntry(printing, kMember, fetched));
  EXPECT_EQ(m_service->CallsOf("tqz_Qvk_Template_GroupInfoProc").back()["params"]["@ID"].asString(), "g1");
  EXPECT_EQ(platform::ToUtf8(fetched.XML), store["group"][0]["XML"].asString());
  EXPECT_EQ(platform::ToUtf8(fetched.ID), entry["ID"].asString());

  // A service that refuses the entry: the user is told, the dialog stays.
  m_service->stand_in().SetScript(Script(R"({"tqz_Qvk_Template_UserAddProc":{"resultcode":5}})"));
  dialog.name_edit()->setText(QString::fromUtf16(u"另一个名称"));
  ClickAdd(dialog);
  EXPECT_EQ(m_ui.warnings,
            QStringList{QString::fromUtf16(u"加入模板到打印列表出现意外的错误，请稍后重试！！")});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(m_service->TemplateStore()["user"].size(), 1u);

  // Another group: its own templates, the view reset.
  dialog.group_combo()->setCurrentIndex(1);
  WaitForAnswers(dialog);
  ASSERT_EQ(dialog.list()->rowCount(), 1);
  EXPECT_EQ(dialog.document_handle(), 0);
  EXPECT_FALSE(dialog.add_button()->isEnabled());
  EXPECT_TRUE(dialog.name_edit()->text().isEmpty());
}

// A template from the service opens with its own data connection for the
// preview, fenced in as the engine's own fetches are: a data file outside
// the user's folders (here any the template names) is not read, and the
// engine says why; one inside them is.
TEST_F(GroupDialogsTest, ServiceTemplatesReadTheirDataOnlyFromTheUserFolders) {
  const std::string records = "Code,Name,Qty,Start\nKV-100,Anvil,3,1\n";
  const std::string inside = platform::GetSpecialFolder(platform::SpecialFolder::kDocuments) + "/group-fence";
  const std::string outside = kvztest::MakeTempDir("outside");
  std::filesystem::create_directories(inside);
  for (const std::string& folder : {inside, outside})
    ASSERT_TRUE(kvztest::WriteFileBytes(folder + "/items.csv", records));
  const auto bound = [](const std::string& file) {
    std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
    const std::string from = "file=\"C:\\Labels\\bound_records.csv\"";
    const std::size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) xml.replace(at, from.size(), "file=\"" + file + "\"");
    return xml;
  };
  Json::Value store;
  store["groups"].append(Group(5, kGroupName, 0, 1));
  for (const auto& [id, file] : {std::pair{"outside", outside + "/items.csv"},
                                 {"inside", inside + "/items.csv"},
                                 {"passwd", std::string("/etc/passwd")}}) {
    Json::Value row = TemplateRow(id, id, 5);
    row["XML"] = bound(file);
    store["group"].append(row);
  }
  ASSERT_NO_FATAL_FAILURE(Start(store));
  CTqzGroupTmplDlg dialog(m_info.get());
  WaitForAnswers(dialog);
  ASSERT_EQ(dialog.list()->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    SelectRow(dialog, row);
    ASSERT_GT(dialog.document_handle(), 0);
    const std::string id = platform::ToUtf8(dialog.selected_record()->ID);
    SCOPED_TRACE(id);
    std::u16string definition;
    ASSERT_EQ(KVZGetDatabaseInfoW(dialog.document_handle(), definition), KVZ_TRUE);
    EXPECT_EQ(definition.find(u"outside the user's folders") != std::u16string::npos, id != "inside")
        << platform::ToUtf8(definition);
    EXPECT_FALSE(dialog.preview_area()->image().isNull());
  }
  std::filesystem::remove_all(inside);
}

TEST_F(GroupDialogsTest, SameNameInThePrintListIsReplacedOnlyOnYes) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    Json::Value store;
    store["private"].append(TemplateRow("p1", "自有标签", 0));
    Json::Value existing = TemplateRow("e-old", "自有标签", 0);
    existing["XML"] = "<old/>";
    store["user"].append(existing);
    ASSERT_NO_FATAL_FAILURE(Start(store));
    m_ui.answer = yes;
    m_ui.questions.clear();
    m_ui.informations.clear();

    CTqzMyTmplDlg dialog(m_info.get());
    WaitForAnswers(dialog);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(u"我的模板"));
    ASSERT_EQ(dialog.list()->rowCount(), 1);
    SelectRow(dialog, 0);
    EXPECT_EQ(CallCount("tqz_Qvk_Template_PrivateInfoProc"), 1u);
    ASSERT_TRUE(dialog.add_button()->isEnabled());
    if (yes) {
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
      kvztest::SaveClientScreenshot(dialog, "my_templates");
    }
    ClickAdd(dialog);

    ASSERT_EQ(m_ui.questions, QStringList{QString::fromUtf16(u"发现一个同名的模板存在，是否覆盖该模板？")});
    EXPECT_TRUE(m_ui.no_defaults.back());
    EXPECT_EQ(CallCount("tqz_Qvk_Template_UserAddProc"), 0u);
    const Json::Value user = m_service->TemplateStore()["user"];
    ASSERT_EQ(user.size(), 1u);
    if (!yes) {
      EXPECT_EQ(CallCount("tqz_Qvk_Template_UserUpdateProc"), 0u);
      EXPECT_EQ(user[0]["XML"].asString(), "<old/>");
      EXPECT_TRUE(m_ui.informations.isEmpty());
      continue;
    }
    const auto updates = m_service->CallsOf("tqz_Qvk_Template_UserUpdateProc");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]["params"]["@UPTYPE"].asInt(), 2);
    EXPECT_EQ(updates[0]["params"]["@ID"].asString(), "e-old");
    EXPECT_EQ(user[0]["ID"].asString(), "e-old");
    // The entry carries the template's own XML, stamped with the entry's id.
    EXPECT_NE(user[0]["XML"].asString().find("docid=\"e-old\""), std::string::npos);
    EXPECT_EQ(user[0]["Width"].asInt(), kLabelWidth);
    EXPECT_EQ(user[0]["Height"].asInt(), kLabelHeight);
    EXPECT_EQ(user[0]["Group"].asInt(), 0);
    EXPECT_EQ(m_ui.informations, QStringList{QString::fromUtf16(u"成功加入模板到打印列表！！")});
  }
}

class ShareDialogTest : public GroupDialogsTest {
 protected:
  // A print-list entry with the template's XML.
  CTqzTemplateItem Entry() const {
    CTqzTemplateItem entry;
    entry.FromJson(TemplateRow("e1", "分享的标签", 0));
    entry.Cate = 3;
    return entry;
  }
};

TEST_F(ShareDialogTest, SharesIntoTheGroupAsANewTemplateAndCloses) {
  Json::Value store;
  store["groups"].append(Group(5, kGroupName, 0, 1));
  ASSERT_NO_FATAL_FAILURE(Start(store));
  const CTqzTemplateItem entry = Entry();
  CShareTemplateDlg dialog(m_info.get(), &entry);
  WaitForAnswers(dialog);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(u"分享模板"));
  EXPECT_EQ(dialog.target_combo()->currentText(), QString::fromUtf16(u"我加入的用户组"));
  EXPECT_EQ(dialog.group_combo()->currentText(), QString::fromUtf8(kGroupName));
  EXPECT_EQ(dialog.remark_edit()->text(), QString::fromUtf16(u"说明 分享的标签"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  kvztest::SaveClientScreenshot(dialog, "share_template");

  // Enter shares nothing.
  QTest::keyClick(dialog.name_edit(), Qt::Key_Return);
  EXPECT_EQ(CallCount("tqz_Qvk_Template_GroupAddProc"), 0u);
  EXPECT_TRUE(dialog.isVisible());

  dialog.share_button()->click();
  WaitForAnswers(dialog);
  EXPECT_EQ(m_ui.informations, QStringList{QString::fromUtf16(u"成功分享模板到群组！！")});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const Json::Value shared = m_service->TemplateStore()["group"][0];
  const std::string id = shared["ID"].asString();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_NE(shared["XML"].asString().find("docid=\"" + id + "\""), std::string::npos);
  // A copy of a template the service sent keeps the fence of one.
  EXPECT_NE(shared["XML"].asString().find("downloaded=\"1\""), std::string::npos);
  EXPECT_EQ(shared["Group"].asInt(), 5);
  EXPECT_EQ(shared["Cate"].asInt(), 3);
  EXPECT_EQ(shared["Link"].asString(), "");
  EXPECT_EQ(shared["Width"].asInt(), kLabelWidth);
  EXPECT_EQ(shared["CreateOpr"].asInt(), kMember);
  EXPECT_EQ(shared["Name"].asString(), "分享的标签");
}

// A name check the service does not answer (HTTP 500) tells neither "free"
// nor "taken": adding a group template to the print list and sharing into
// a group each say so and add nothing, and ask nothing.
TEST_F(ShareDialogTest, AFailedNameCheckIsToldAndAddsNothing) {
  Json::Value store;
  store["groups"].append(Group(5, kGroupName, 0, 1));
  store["group"].append(TemplateRow("g1", "群组标签", 5));
  store["user"].append(TemplateRow("u1", "群组标签", 0));
  ASSERT_NO_FATAL_FAILURE(Start(store));
  m_service->stand_in().SetScript(kvztest::ScriptWith(
      Script(), R"("status500_procs":["tqz_Qvk_Template_UserExistProc","tqz_Qvk_Template_GroupExistProc"])"));
  m_ui.answer = true;
  // What a failed check of `target` ("User" or "Group") leaves: told once,
  // nothing asked, added or replaced.
  const auto expect_nothing_added = [&](const std::string& target) {
    const std::string procs = "tqz_Qvk_Template_" + target;
    EXPECT_EQ(CallCount(procs + "ExistProc"), 1u);
    EXPECT_EQ(m_ui.warnings,
              QStringList{QString::fromUtf16(u"检查模板名称时出现意外的错误，模板没有加入，请稍后重试！！")});
    EXPECT_TRUE(m_ui.questions.isEmpty());
    EXPECT_TRUE(m_ui.informations.isEmpty());
    EXPECT_EQ(CallCount(procs + "AddProc") + CallCount(procs + "UpdateProc"), 0u);
    m_ui.warnings.clear();
  };

  CTqzGroupTmplDlg group(m_info.get());
  WaitForAnswers(group);
  SelectRow(group, 0);
  ClickAdd(group);
  expect_nothing_added("User");
  EXPECT_EQ(m_service->TemplateStore()["user"].size(), 1u);

  const CTqzTemplateItem entry = Entry();
  CShareTemplateDlg share(m_info.get(), &entry);
  WaitForAnswers(share);
  share.share_button()->click();
  WaitForAnswers(share);
  expect_nothing_added("Group");
  EXPECT_EQ(m_service->TemplateStore()["group"].size(), 1u);
  EXPECT_NE(share.result(), QDialog::Accepted);
}

TEST_F(ShareDialogTest, AdminOnlyGroupAndMissingRemarkShareNothing) {
  Json::Value store;
  // Grade 1, administered by another member.
  store["groups"].append(Group(5, kGroupName, CShareTemplateDlg::kAdminOnlyGrade, 99));
  store["groups"].append(Group(6, "仓库", 0, 99));
  ASSERT_NO_FATAL_FAILURE(Start(store));
  const CTqzTemplateItem entry = Entry();
  CShareTemplateDlg dialog(m_info.get(), &entry);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  WaitForAnswers(dialog);

  dialog.share_button()->click();
  EXPECT_EQ(CallCount("tqz_Qvk_Template_GroupExistProc"), 0u);
  EXPECT_TRUE(m_ui.informations.isEmpty());
  EXPECT_TRUE(m_ui.warnings.isEmpty());
  EXPECT_TRUE(dialog.isVisible());

  // An open group, but no description: it is asked for.
  dialog.group_combo()->setCurrentIndex(1);
  dialog.remark_edit()->clear();
  dialog.activateWindow();
  dialog.share_button()->click();
  EXPECT_EQ(m_ui.informations, QStringList{QString::fromUtf16(u"请输入标签模板说明")});
  EXPECT_TRUE(dialog.remark_edit()->hasFocus());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(CallCount("tqz_Qvk_Template_GroupExistProc"), 0u);
  EXPECT_EQ(CallCount("tqz_Qvk_Template_GroupAddProc"), 0u);
}

// Enter ends either template dialog with IDOK, with the focus in the list
// or in an edit.
TEST_F(GroupDialogsTest, EnterEndsBothDialogs) {
  Json::Value store;
  store["groups"].append(Group(5, kGroupName, 0, 1));
  store["group"].append(TemplateRow("g1", "群组标签", 5));
  store["private"].append(TemplateRow("p1", "自有标签", 0));
  ASSERT_NO_FATAL_FAILURE(Start(store));
  for (const bool group : {true, false}) {
    for (const bool inEdit : {false, true}) {
      SCOPED_TRACE(testing::Message() << (group ? "7002" : "139") << (inEdit ? " edit" : " list"));
      std::unique_ptr<CTqzTemplateListDlg> dialog;
      if (group) {
        dialog = std::make_unique<CTqzGroupTmplDlg>(m_info.get());
      } else {
        dialog = std::make_unique<CTqzMyTmplDlg>(m_info.get());
      }
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), kvztest::kLoadedMachineWaitMs));
      WaitForAnswers(*dialog);
      QWidget* target = inEdit ? static_cast<QWidget*>(dialog->name_edit()) : dialog->list();
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Return);
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
      EXPECT_FALSE(dialog->isVisible());
    }
  }
}

// With a service that holds its answers, either dialog shows at once and
// says it waits, the event loop goes on turning, and "返回" ends it while
// the call still runs; the answer that comes later finds no dialog.
TEST_F(GroupDialogsTest, DialogsWaitingOnTheServiceShowAtOnceAndCloseAtOnce) {
  Json::Value store;
  store["groups"].append(Group(5, kGroupName, 0, 1));
  store["private"].append(TemplateRow("p1", "自有标签", 0));
  ASSERT_NO_FATAL_FAILURE(Start(store));
  m_service->stand_in().SetScript(kvztest::ScriptWith(Script(), R"("mode":"stall")"));
  for (const bool group : {true, false}) {
    SCOPED_TRACE(group ? "7002" : "139");
    CTqzBackgroundCalls calls;
    std::unique_ptr<CTqzTemplateListDlg> dialog;
    if (group) {
      dialog = std::make_unique<CTqzGroupTmplDlg>(m_info.get(), nullptr, &calls);
    } else {
      dialog = std::make_unique<CTqzMyTmplDlg>(m_info.get(), nullptr, &calls);
    }
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), kvztest::kLoadedMachineWaitMs));
    EXPECT_TRUE(dialog->Busy());
    EXPECT_FALSE(dialog->list()->isEnabled());
    EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor);
    if (group) {
      EXPECT_FALSE(static_cast<CTqzGroupTmplDlg*>(dialog.get())->group_combo()->isEnabled());
    }
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    EXPECT_TRUE(QTest::qWaitFor([&turned] { return turned; }, kAnswerWaitMs)) << "the event loop stood still";
    kvztest::SaveClientScreenshot(*dialog, group ? "group_templates_waiting" : "my_templates_waiting");

    auto* back = dialog->findChild<QPushButton*>(QString::number(CTqzTemplateListDlg::kIdReturn));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(calls.Busy()) << "closing waited for the service";
    dialog.reset();
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return !calls.Busy(); }, kAnswerWaitMs));
  }
}

// A service that does not answer leaves no list that looks like a member
// without templates or groups: each dialog says what it could not read, a
// template it could not fetch, and one that does not open.
TEST_F(GroupDialogsTest, EveryCallThatFailsIsTold) {
  Json::Value store;
  store["groups"].append(Group(5, kGroupName, 0, 1));
  store["group"].append(TemplateRow("g1", "群组标签", 5));
  store["private"].append(TemplateRow("p1", "自有标签", 0));
  store["private"].append(TemplateRow("p2", "坏标签", 0));
  store["private"][1]["XML"] = "<not a template";
  ASSERT_NO_FATAL_FAILURE(Start(store));
  const std::string down = kvztest::ScriptWith(Script(), R"("down":true)");
  const QString list_failed = QString::fromUtf16(u"读取模板列表出现意外的错误，请稍后重试！！");
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CTqzTemplateListDlg>()> open;
    QStringList warnings;
  } cases[] = {
      {"own templates", [&] { return std::make_unique<CTqzMyTmplDlg>(m_info.get()); }, {list_failed}},
      {"group templates",
       [&] { return std::make_unique<CTqzGroupTmplDlg>(m_info.get()); },
       {QString::fromUtf16(u"读取群组出现意外的错误，请稍后重试！！")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.warnings.clear();
    m_service->stand_in().SetScript(down);
    std::unique_ptr<CTqzTemplateListDlg> dialog = c.open();
    WaitForAnswers(*dialog);
    EXPECT_EQ(m_ui.warnings, c.warnings);
    EXPECT_EQ(m_ui.warning_parents.back(), dialog.get());
    EXPECT_EQ(dialog->list()->rowCount(), 0);
  }

  // The list read, a fetch that fails and a template that does not open.
  m_service->stand_in().SetScript(Script());
  CTqzMyTmplDlg dialog(m_info.get());
  WaitForAnswers(dialog);
  ASSERT_EQ(dialog.list()->rowCount(), 2);
  m_ui.warnings.clear();
  m_service->stand_in().SetScript(down);
  SelectRow(dialog, 0);
  EXPECT_EQ(m_ui.warnings, QStringList{QString::fromUtf16(u"读取模板出现意外的错误，请稍后重试！！")});
  EXPECT_EQ(dialog.document_handle(), 0);
  EXPECT_FALSE(dialog.add_button()->isEnabled());
  m_ui.warnings.clear();
  m_service->stand_in().SetScript(Script());
  SelectRow(dialog, 1);
  EXPECT_EQ(m_ui.warnings, QStringList{QString::fromUtf16(u"模板“坏标签”已损坏，无法打开。")});
  EXPECT_FALSE(dialog.add_button()->isEnabled());
}

TEST_F(GroupDialogsTest, MainWindowButtonsOpenTheDialogs) {
  ASSERT_NO_FATAL_FAILURE(Start(Json::Value(Json::objectValue)));
  CTamrixPrintDlg window(m_info.get());
  CTqzDialogLauncher launcher(&window, m_info.get());
  const std::pair<int, const char16_t*> buttons[] = {{1005, u"群组模板"}, {1006, u"我的模板"}};
  for (const auto& [button, title] : buttons) {
    SCOPED_TRACE(button);
    QString seen;
    std::function<void(int)> answer = [&](int tries_left) {
      QTimer::singleShot(kDialogWaitStepMs, [&, tries_left] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
          if (tries_left > 0) answer(tries_left - 1);
          return;
        }
        seen = modal->windowTitle();
        static_cast<QDialog*>(modal)->reject();
      });
    };
    answer(kDialogWaitTries);
    emit window.dialogRequested(button);
    EXPECT_EQ(seen, QString::fromUtf16(title));
  }
}

}  // namespace
