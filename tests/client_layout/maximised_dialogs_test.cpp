// Every window of the print client maximised on a desktop-sized screen, in
// each order a window manager and the program can take (maximised as it
// shows, shown first and maximised later, maximised before it shows): its
// controls fill the window. Controls keep their margins to every edge of
// the window (the ones anchored right or at the bottom moved with the
// edge), the main view grew, controls apart at the first size stay apart,
// nothing lies outside the window, and every order gives the same layout.
// A dialog of fixed size stays as it is. Each window is saved at its first
// size and maximised as <build>/screenshots/<name>_normal.png and
// <name>_maximised.png.
#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/convert/convert_dialog.h"
#include "client/convert/file_converter.h"
#include "client/convert/input_data_dialog.h"
#include "client/core/global_info.h"
#include "client/groups/group_template_dialog.h"
#include "client/groups/my_template_dialog.h"
#include "client/groups/share_template_dialog.h"
#include "client/manage/form_disign_dlg.h"
#include "client/manage/template_dlg.h"
#include "client/print/print_dialog.h"
#include "client/recent/recent_helper.h"
#include "client/templates/template_helper.h"
#include "client/ui/about_dialog.h"
#include "client/ui/login_dialog.h"
#include "client/ui/main_window.h"
#include "engine/api/korvane.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/client_print/print_templates.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kMember = 7;
constexpr int kGroup = 5;
// How far apart two layouts may be and still count as the same: a pixel of
// rounding.
constexpr int kTolerance = 1;
// Waits are generous, for a machine busy with other work.
constexpr int kWaitMs = kvztest::kLoadedMachineWaitMs;

// The program's screens: one desktop screen, larger than any window of the
// client at its first size, so that maximising grows every window.
class DesktopScreen : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM",
            QByteArray("offscreen:configfile=") + kvztest::Fixture("client/desktop_screen.json").c_str());
    kvztest::ClientApplication();
  }
};

[[maybe_unused]] auto* const g_desktop_screen = ::testing::AddGlobalTestEnvironment(new DesktopScreen);

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

// One control of a window: where it lies in the window, found by its place
// among its parent's children.
struct Control {
  QString path;
  QRect rect;
};

// A window's size and its controls.
struct Layout {
  QSize size;
  std::vector<Control> controls;
};

// The window's own grip in its corner, which is no control of its content
// (and hides while the window is maximised).
bool IsWindowGrip(const QWidget& widget) {
  return qobject_cast<const QSizeGrip*>(&widget) != nullptr;
}

// Widgets that are one control however they are built: their children are
// their own parts.
bool IsContainer(const QWidget& widget) {
  const QMetaObject* type = widget.metaObject();
  return qobject_cast<const QGroupBox*>(&widget) != nullptr || type == &QWidget::staticMetaObject ||
         type == &QFrame::staticMetaObject;
}

void CollectControls(const QWidget& window, const QWidget& parent, const QString& path,
                     std::vector<Control>& controls) {
  int index = 0;
  for (QObject* child : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow() || IsWindowGrip(*widget)) continue;
    const QString at = path + "/" + widget->metaObject()->className() + QString::number(index++);
    if (!widget->isVisibleTo(&window) || widget->size().isEmpty()) continue;
    controls.push_back({at, QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size())});
    if (IsContainer(*widget)) CollectControls(window, *widget, at, controls);
  }
}

Layout TakeLayout(const QWidget& window) {
  Layout layout;
  layout.size = window.size();
  CollectControls(window, window, QString(), layout.controls);
  return layout;
}

// The margins of the controls to the window's four edges: left, top,
// right, bottom.
std::array<int, 4> Margins(const Layout& layout) {
  QRect all;
  for (const Control& control : layout.controls) all |= control.rect;
  return {all.left(), all.top(), layout.size.width() - 1 - all.right(),
          layout.size.height() - 1 - all.bottom()};
}

// The control of largest area: the window's main view.
const Control& MainView(const Layout& layout) {
  const Control* largest = &layout.controls.front();
  for (const Control& control : layout.controls) {
    if (control.rect.width() * control.rect.height() > largest->rect.width() * largest->rect.height()) {
      largest = &control;
    }
  }
  return *largest;
}

const Control* Find(const Layout& layout, const QString& path) {
  for (const Control& control : layout.controls) {
    if (control.path == path) return &control;
  }
  return nullptr;
}

std::string Text(const QRect& rect) {
  return QString("%1,%2 %3x%4")
      .arg(rect.x())
      .arg(rect.y())
      .arg(rect.width())
      .arg(rect.height())
      .toStdString();
}

bool Near(const QRect& a, const QRect& b) {
  return std::abs(a.left() - b.left()) <= kTolerance && std::abs(a.top() - b.top()) <= kTolerance &&
         std::abs(a.right() - b.right()) <= kTolerance && std::abs(a.bottom() - b.bottom()) <= kTolerance;
}

// The maximised layout against the layout at the window's first size.
void ExpectFilled(const Layout& normal, const Layout& maximised, bool fixed_size) {
  ASSERT_FALSE(normal.controls.empty());
  if (fixed_size) {
    EXPECT_EQ(maximised.size, normal.size);
  } else {
    EXPECT_GT(maximised.size.width(), normal.size.width());
    EXPECT_GT(maximised.size.height(), normal.size.height());
  }
  const QRect window(QPoint(0, 0), maximised.size);
  for (const Control& control : maximised.controls) {
    EXPECT_TRUE(window.contains(control.rect)) << control.path.toStdString() << " at " << Text(control.rect);
  }
  const std::array<int, 4> before = Margins(normal);
  const std::array<int, 4> after = Margins(maximised);
  const char* const edges[] = {"left", "top", "right", "bottom"};
  for (std::size_t edge = 0; edge < before.size(); ++edge) {
    EXPECT_NEAR(after[edge], before[edge], kTolerance) << "margin to the " << edges[edge] << " edge";
  }
  const Control& main_view = MainView(normal);
  const Control* grown = Find(maximised, main_view.path);
  ASSERT_NE(grown, nullptr) << main_view.path.toStdString();
  if (!fixed_size) {
    EXPECT_GT(grown->rect.width(), main_view.rect.width()) << main_view.path.toStdString();
    EXPECT_GT(grown->rect.height(), main_view.rect.height()) << main_view.path.toStdString();
  }
  for (std::size_t i = 0; i < normal.controls.size(); ++i) {
    for (std::size_t j = i + 1; j < normal.controls.size(); ++j) {
      const Control& a = normal.controls[i];
      const Control& b = normal.controls[j];
      if (a.rect.intersects(b.rect)) continue;
      const Control* a_after = Find(maximised, a.path);
      const Control* b_after = Find(maximised, b.path);
      if (a_after == nullptr || b_after == nullptr) continue;
      EXPECT_FALSE(a_after->rect.intersects(b_after->rect))
          << a.path.toStdString() << " at " << Text(a_after->rect) << " runs into " << b.path.toStdString()
          << " at " << Text(b_after->rect);
    }
  }
}

void ExpectSameLayout(const Layout& expected, const Layout& actual) {
  EXPECT_EQ(actual.size, expected.size);
  ASSERT_EQ(actual.controls.size(), expected.controls.size());
  for (std::size_t i = 0; i < expected.controls.size(); ++i) {
    EXPECT_EQ(actual.controls[i].path, expected.controls[i].path);
    EXPECT_TRUE(Near(actual.controls[i].rect, expected.controls[i].rect))
        << expected.controls[i].path.toStdString() << ": " << Text(actual.controls[i].rect) << " instead of "
        << Text(expected.controls[i].rect);
  }
}

// The ways a window comes to be maximised.
enum class Way { kShowMaximised, kShowThenMaximise, kMaximiseBeforeShow };

// A template with two print-time prompts, the label the print dialog, the
// lists and the input design show.
std::string LabelXml() {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"Product", "SAMPLE"}, {"Weight", "1"}};
  options.inputs = {{"产品：", "Product"}, {"重量：", "Weight"}};
  return kvztest::PrintTemplateXml(options);
}

// A template of the service's store, with its description and keywords.
Json::Value TemplateRow(const std::string& id, const std::string& name, int group) {
  Json::Value row;
  for (const auto& [field, value] : {std::pair{"ID", id},
                                     {"Name", name},
                                     {"Remark", "说明 " + name},
                                     {"Keywords", std::string("关键词")},
                                     {"XML", LabelXml()},
                                     {"ModifyTime", std::string("2026-06-01 00:00:00")}}) {
    row[field] = value;
  }
  row["Group"] = group;
  row["CreateOpr"] = kMember;
  row["State"] = 1;
  return row;
}

// The member's print list, own templates, one group and its template.
std::string ServiceScript() {
  Json::Value store;
  store["user"].append(TemplateRow("u1", "打印列表的标签", 0));
  store["private"].append(TemplateRow("p1", "自己的标签", 0));
  store["group"].append(TemplateRow("g1", "群组的标签", kGroup));
  Json::Value group;
  group["GroupID"] = kGroup;
  group["GroupName"] = "车间";
  group["GroupGrade"] = 0;
  group["GroupAdmin"] = kMember;
  store["groups"].append(group);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return kvztest::ScriptWith(kvztest::ClientScript(kMember),
                             R"("template_store":)" + Json::writeString(writer, store));
}

class MaximisedDialogsTest;

// Builds one window of the client; `prepare` runs on it before anything
// shows it.
using DialogFactory = std::function<std::unique_ptr<QDialog>(MaximisedDialogsTest&,
                                                             const std::function<void(QDialog&)>& prepare)>;

struct DialogCase {
  const char* name;
  bool fixed_size;
  DialogFactory make;
};

class MaximisedDialogsTest : public kvztest::ClientServiceTest,
                             public ::testing::WithParamInterface<DialogCase> {
 public:
  MaximisedDialogsTest() : ClientServiceTest("layout") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StartClient(ServiceScript());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
    TheRecentHelper().Open(platform::FromUtf8(kvztest::MakeTempDir("recent")), m_info->m_localProvider);
    m_loginHelper = std::make_unique<CTqzLoginHelper>(m_info.get());
  }

  void TearDown() override {
    if (m_document > 0) KVZCloseDocument(m_document);
    m_loginHelper.reset();
    m_info.reset();
  }

  CTqzGlobalInfo* info() { return m_info.get(); }

  // An engine document of the label, open until the test ends.
  int Document() {
    if (m_document <= 0) {
      const std::u16string xml = platform::FromUtf8(LabelXml());
      EXPECT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &m_document, 0), KVZ_OK);
    }
    return m_document;
  }

  CTqzLoginHelper& login_helper() { return *m_loginHelper; }
  CTqzFileConverter& converter() { return m_converter; }

  // The share dialog's template: the first of the print list.
  const CTqzTemplateItem* ShareEntry() {
    m_shareEntry.FromJson(TemplateRow("u1", "打印列表的标签", 0));
    return &m_shareEntry;
  }

 protected:
  // Builds the window and brings it to maximised the given way: its
  // layout at its first size (only when shown first) and maximised.
  void Maximise(const DialogCase& c, Way way, Layout* normal, Layout* maximised);

  kvztest::ScopedProfileValue m_pageSite{u"WebService", u"StartPageFolder",
                                         u"http://127.0.0.1:9\\Mirovad\\Data"};
  kvztest::RecordingUiServices m_ui;
  int m_document = 0;
  std::unique_ptr<CTqzLoginHelper> m_loginHelper;
  CTqzFileConverter m_converter;
  CTqzTemplateItem m_shareEntry;
};

// Waits until a window that asks the service as it shows has its answers
// (its controls then show what came): it shows the busy cursor until then.
void WaitUntilAnswered(QDialog& dialog) {
  QTRY_VERIFY_WITH_TIMEOUT(dialog.cursor().shape() != Qt::BusyCursor, kWaitMs);
  QApplication::processEvents();
}

// Waits until the window shows with the service's answers and, unless its
// size is fixed, fills the screen's free area.
void WaitUntilShown(QDialog& dialog, bool fill_screen) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  ASSERT_NO_FATAL_FAILURE(WaitUntilAnswered(dialog));
  if (!fill_screen) return;
  const QSize screen = dialog.screen()->availableGeometry().size();
  QTRY_VERIFY_WITH_TIMEOUT(dialog.frameGeometry().size() == screen, kWaitMs);
  QApplication::processEvents();
}

// Waits until the window shows at its first size, with the service's
// answers.
void WaitUntilNormal(QDialog& dialog) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  ASSERT_NO_FATAL_FAILURE(WaitUntilAnswered(dialog));
  QTRY_VERIFY_WITH_TIMEOUT(!dialog.isMaximized(), kWaitMs);
  QApplication::processEvents();
}

void MaximisedDialogsTest::Maximise(const DialogCase& c, Way way, Layout* normal, Layout* maximised) {
  const std::function<void(QDialog&)> prepare = [way](QDialog& dialog) {
    if (way == Way::kMaximiseBeforeShow) dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
  };
  std::unique_ptr<QDialog> dialog = c.make(*this, prepare);
  ASSERT_NE(dialog, nullptr);
  switch (way) {
    case Way::kShowMaximised:
      dialog->showMaximized();
      break;
    case Way::kShowThenMaximise:
      dialog->showNormal();
      ASSERT_NO_FATAL_FAILURE(WaitUntilNormal(*dialog));
      *normal = TakeLayout(*dialog);
      kvztest::SaveClientScreenshot(*dialog, std::string(c.name) + "_normal");
      dialog->showMaximized();
      break;
    case Way::kMaximiseBeforeShow:
      if (!dialog->isVisible()) dialog->show();
      break;
  }
  // A dialog of one size refuses to be maximised.
  EXPECT_EQ(dialog->isMaximized(), !c.fixed_size);
  ASSERT_NO_FATAL_FAILURE(WaitUntilShown(*dialog, !c.fixed_size));
  *maximised = TakeLayout(*dialog);
  if (way == Way::kShowMaximised) kvztest::SaveClientScreenshot(*dialog, std::string(c.name) + "_maximised");
  dialog->hide();
}

TEST_P(MaximisedDialogsTest, ControlsFillTheMaximisedWindowWhateverTheOrder) {
  const DialogCase& c = GetParam();
  Layout normal, shown_maximised, maximised_later, maximised_before_show;
  ASSERT_NO_FATAL_FAILURE(Maximise(c, Way::kShowThenMaximise, &normal, &maximised_later));
  {
    SCOPED_TRACE("shown, then maximised");
    ExpectFilled(normal, maximised_later, c.fixed_size);
  }
  Layout unused;
  ASSERT_NO_FATAL_FAILURE(Maximise(c, Way::kShowMaximised, &unused, &shown_maximised));
  {
    SCOPED_TRACE("maximised as it shows");
    ExpectSameLayout(maximised_later, shown_maximised);
  }
  ASSERT_NO_FATAL_FAILURE(Maximise(c, Way::kMaximiseBeforeShow, &unused, &maximised_before_show));
  {
    SCOPED_TRACE("maximised before it shows");
    ExpectSameLayout(maximised_later, maximised_before_show);
  }
}

template <typename Dialog, typename... Args>
std::unique_ptr<QDialog> Prepared(const std::function<void(QDialog&)>& prepare, Args&&... args) {
  auto dialog = std::make_unique<Dialog>(std::forward<Args>(args)...);
  prepare(*dialog);
  return dialog;
}

const DialogCase kDialogs[] = {
    {"main_window", false,
     [](MaximisedDialogsTest& test,
        const std::function<void(QDialog&)>& prepare) -> std::unique_ptr<QDialog> {
       auto window = std::make_unique<CTamrixPrintDlg>(test.info());
       prepare(*window);
       // It shows itself, maximised.
       window->Initialise();
       return window;
     }},
    {"login", true,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CTqzLoginDlg>(prepare, &test.login_helper());
     }},
    {"about", true,
     [](MaximisedDialogsTest&, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CAboutDlg>(prepare);
     }},
    {"print_dialog", false,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CTqzPrintDlg>(prepare, test.info(), QString());
     }},
    {"template_management", false,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CTqzTemplateDlg>(prepare, test.info());
     }},
    {"input_design", false,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CTqzFormDisignDlg>(prepare, test.Document(), false);
     }},
    {"group_templates", false,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CTqzGroupTmplDlg>(prepare, test.info());
     }},
    {"own_templates", false,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CTqzMyTmplDlg>(prepare, test.info());
     }},
    {"share_template", true,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CShareTemplateDlg>(prepare, test.info(), test.ShareEntry());
     }},
    {"file_converter", false,
     [](MaximisedDialogsTest& test, const std::function<void(QDialog&)>& prepare) {
       return Prepared<CTqzFileConvertDlg>(prepare, &test.converter());
     }},
    {"xml_config", false,
     [](MaximisedDialogsTest&, const std::function<void(QDialog&)>& prepare) -> std::unique_ptr<QDialog> {
       auto dialog = std::make_unique<CInputDataDlg>();
       dialog->m_label = Q(u"字段对应关系：");
       dialog->m_data = "<config>\n\t<field source=\"名称\" target=\"name\"/>\n</config>";
       dialog->OnInitDialog();
       prepare(*dialog);
       return dialog;
     }},
};

INSTANTIATE_TEST_SUITE_P(Client, MaximisedDialogsTest, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
