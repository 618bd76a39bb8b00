// The resizable dialog base: registered controls move and stretch by the
// size change since their registration times their anchor percentages,
// whatever the order of show, maximise and resizes.
#include "engine/dialogs/resize_dialog.h"

#include <QPushButton>

#include "tests/engine/dialogs/dialog_test_support.h"
#include "tests/support/test_env.h"

namespace {

constexpr QRect kStart(100, 100, 50, 20);

struct AnchorCase {
  CResizeDialog::Anchors anchors;
  QRect after;  // after growing by 101 x 50
};

TEST(ResizeDialog, ControlsFollowTheirAnchors) {
  kvztest::TestApplication();
  const AnchorCase cases[] = {
      {{0, 0, 100, 0}, QRect(100, 100, 151, 20)},       // stretches with the width
      {{100, 100, 100, 100}, QRect(201, 150, 50, 20)},  // keeps to the bottom-right corner
      {{0, 0, 0, 0}, kStart},                           // stays
      {{0, 0, 50, 0}, QRect(100, 100, 101, 20)},        // right edge +50.5, rounded to 51
      {{50, 100, 50, 100}, QRect(151, 150, 50, 20)},    // centred buttons on the bottom line
      {{0, 0, 100, 100}, QRect(100, 100, 151, 70)},     // a preview filling the dialog
  };
  CResizeDialog dialog;
  dialog.resize(400, 300);
  std::vector<QPushButton*> controls;
  for (const AnchorCase& c : cases) {
    auto* control = new QPushButton(&dialog);
    control->setGeometry(kStart);
    dialog.AddItem(control, c.anchors);
    controls.push_back(control);
  }
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  dialog.InitResizing();
  // The same size again moves nothing.
  dialog.resize(400, 300);
  QCoreApplication::processEvents();
  for (QPushButton* control : controls) EXPECT_EQ(control->geometry(), kStart);
  dialog.resize(501, 350);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialog.size(), QSize(501, 350));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const auto& a = cases[i].anchors;
    EXPECT_EQ(controls[i]->geometry(), cases[i].after) << a[0] << "," << a[1] << "," << a[2] << "," << a[3];
  }
  kvztest::SaveScreenshot(dialog, "resize_dialog");
  // Back to the start size: every control is where it began.
  dialog.resize(400, 300);
  QCoreApplication::processEvents();
  for (QPushButton* control : controls) EXPECT_EQ(control->geometry(), kStart);
}

// Whatever the order of registering, showing maximised and taking the
// reference, the controls fill the dialog at the size it ends with.
TEST(ResizeDialog, ControlsFillTheDialogWhateverTheOrderOfShowAndMaximise) {
  kvztest::TestApplication();
  for (const bool reference_before_show : {true, false}) {
    SCOPED_TRACE(reference_before_show);
    CResizeDialog dialog;
    dialog.resize(400, 300);
    auto* filling = new QPushButton(&dialog);
    filling->setGeometry(kStart);
    auto* corner = new QPushButton(&dialog);
    corner->setGeometry(kStart);
    dialog.AddItem(filling, {0, 0, 100, 100});
    dialog.AddItem(corner, {100, 100, 100, 100});
    if (reference_before_show) dialog.InitResizing();
    dialog.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
    if (!reference_before_show) dialog.InitResizing();
    QCoreApplication::processEvents();
    const int dx = dialog.width() - 400;
    const int dy = dialog.height() - 300;
    ASSERT_GT(dx, 0);
    EXPECT_EQ(filling->geometry(), kStart.adjusted(0, 0, dx, dy));
    EXPECT_EQ(corner->geometry(), kStart.translated(dx, dy));
    kvztest::SaveScreenshot(
        dialog, reference_before_show ? "resize_dialog_maximised" : "resize_dialog_maximised_late");
  }
}

TEST(ResizeDialog, RegistrationKeepsTheFirstAndOnlyItsOwnControls) {
  kvztest::TestApplication();
  CResizeDialog dialog;
  dialog.resize(300, 200);
  auto* control = new QPushButton(&dialog);
  control->setGeometry(kStart);
  dialog.AddItem(control, {0, 0, 0, 0});
  dialog.AddItem(control, {100, 100, 100, 100});
  QWidget stranger;
  dialog.AddItem(&stranger, {0, 0, 100, 0});
  dialog.AddItem(nullptr, {0, 0, 100, 0});
  EXPECT_EQ(dialog.item_count(), 1u);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  dialog.InitResizing();
  dialog.resize(400, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(control->geometry(), kStart);
  // A control destroyed while registered is passed over.
  delete control;
  dialog.resize(450, 320);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.size(), QSize(450, 320));
}

}  // namespace
