// The client's maximised windows under a window manager (openbox on Xvfb),
// started again and again as a user starts them: the main window with a
// service that never answers, and the template windows that maximise
// themselves as they open. The window manager maximises each in its own
// time after it maps; whenever that comes, the controls fill the window at
// the size it is shown at: their margins to the window's edges are those of
// the window's first size, and nothing lies outside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "client/groups/group_template_dialog.h"
#include "client/groups/my_template_dialog.h"
#include "client/manage/template_dlg.h"
#include "client/recent/recent_helper.h"
#include "client/ui/main_window.h"
#include "engine/service/exchange_give_up.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/client_display/display_session.h"

namespace {

// Starts of each window: the fault showed in three of five.
constexpr int kStarts = 5;
// A margin against a hang of the display on a busy machine.
constexpr int kWaitMs = 30000;
// Once maximised, what the window manager and the program may still send
// (late resizes, moves) is given this long to arrive before the layout is
// read.
constexpr int kSettleMs = 500;
// A pixel of rounding.
constexpr int kTolerance = 1;

// The margins of the window's visible controls to its four edges: left,
// top, right, bottom.
std::array<int, 4> Margins(const QWidget& window) {
  QRect all;
  for (QObject* child : window.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow() || qobject_cast<QSizeGrip*>(widget) != nullptr ||
        !widget->isVisibleTo(&window)) {
      continue;
    }
    all |= widget->geometry();
  }
  return {all.left(), all.top(), window.width() - 1 - all.right(), window.height() - 1 - all.bottom()};
}

std::string Text(const std::array<int, 4>& margins) {
  return std::to_string(margins[0]) + "," + std::to_string(margins[1]) + "," + std::to_string(margins[2]) +
         "," + std::to_string(margins[3]);
}

class MaximisedWindowsTest : public kvztest::DisplayClientTest {
 protected:
  MaximisedWindowsTest() : DisplayClientTest("maximised") {}

  void TearDown() override { m_info.reset(); }

  // Builds the window (which shows itself, or is shown as the program
  // shows it), takes its margins at its first size, and checks them once
  // the window manager maximised it.
  // first_margins gives the margins of the window's first size (before it
  // shows), Margins by default.
  void ExpectFilledOnEveryStart(
      const std::function<std::unique_ptr<QDialog>()>& make, const std::function<void(QDialog&)>& show,
      const std::function<std::array<int, 4>(QDialog&)>& first_margins = [](QDialog& w) {
        return Margins(w);
      }) {
    for (int start = 1; start <= kStarts; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      std::unique_ptr<QDialog> window = make();
      const std::array<int, 4> first = first_margins(*window);
      const QSize first_size = window->size();
      show(*window);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
      const QSize screen = window->screen()->availableGeometry().size();
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().size() == screen; }, kWaitMs))
          << "never maximised: " << window->frameGeometry().width() << "x" << window->frameGeometry().height()
          << "; window manager: " << [] {
               const std::string ended = kvztest::WindowManagerEnded();
               return ended.empty() ? std::string("running") : ended;
             }();
      QTest::qWait(kSettleMs);
      ASSERT_GT(window->width(), first_size.width());
      ASSERT_GT(window->height(), first_size.height());
      const std::array<int, 4> shown = Margins(*window);
      for (std::size_t edge = 0; edge < shown.size(); ++edge) {
        EXPECT_NEAR(shown[edge], first[edge], kTolerance)
            << "margins " << Text(shown) << " at " << window->width() << "x" << window->height()
            << " instead of " << Text(first);
      }
      if (start == 1)
        kvztest::SaveClientScreenshot(*window, window->objectName().toStdString() + "_on_display");
      // The window goes as the program quits: it waits for no exchange the
      // service holds.
      CMVExchangesGivenUp quitting;
      quitting.Begin();
      window.reset();
    }
  }
};

// Every exchange stalls far beyond the wait: the main window shows with its
// installation log and saved login still waiting, as in the starts where
// the fault showed.
TEST_F(MaximisedWindowsTest, TheMainWindowFillsTheScreenOnEveryStart) {
  StartClient(
      kvztest::ScriptWith(kvztest::ClientScript(), R"("mode":"stall","login":"stall","stall_seconds":600)"),
      true, 600, false);
  ASSERT_FALSE(HasFatalFailure());
  kvztest::RecordingUiServices ui;
  kvztest::ScopedProfileValue page_site(u"WebService", u"StartPageFolder",
                                        u"http://127.0.0.1:9\\Mirovad\\Data");
  ExpectFilledOnEveryStart(
      [&] {
        auto window = std::make_unique<CTamrixPrintDlg>(m_info.get());
        window->setObjectName("main_window");
        return window;
      },
      [](QDialog& window) { static_cast<CTamrixPrintDlg&>(window).Initialise(); },
      // The start page, made as the window shows, keeps the login button's
      // left margin on its right and bottom.
      [](QDialog& window) {
        const QRect login =
            static_cast<CTamrixPrintDlg&>(window).button(CTamrixPrintDlg::kIdLogin)->geometry();
        return std::array<int, 4>{login.left(), login.top(), login.left(), login.left()};
      });
}

// The template windows maximise themselves as they open; the service
// answers their lists.
TEST_F(MaximisedWindowsTest, TheTemplateWindowsFillTheScreenOnEveryStart) {
  StartClient(kvztest::ClientScript());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
  kvztest::RecordingUiServices ui;
  const struct {
    const char* name;
    std::function<std::unique_ptr<QDialog>(CTqzGlobalInfo*)> make;
  } windows[] = {
      {"group_templates", [](CTqzGlobalInfo* info) { return std::make_unique<CTqzGroupTmplDlg>(info); }},
      {"own_templates", [](CTqzGlobalInfo* info) { return std::make_unique<CTqzMyTmplDlg>(info); }},
      {"template_management", [](CTqzGlobalInfo* info) { return std::make_unique<CTqzTemplateDlg>(info); }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    ExpectFilledOnEveryStart(
        [&] {
          std::unique_ptr<QDialog> dialog = w.make(m_info.get());
          dialog->setObjectName(w.name);
          return dialog;
        },
        [](QDialog& dialog) { dialog.show(); });
  }
}

}  // namespace
