// Selecting a combo box item by its item data.
#include "client/common/combo_helpers.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "tests/engine/dialogs/dialog_test_support.h"

namespace {

TEST(SelectComboByItemData, SelectsTheFirstMatchOrClearsTheSelection) {
  kvztest::TestApplication();
  QComboBox combo;
  combo.addItem("no data");
  combo.addItem("five", 5);
  // The string "7" counts as a match for 7, so 7 selects index 2 ahead of the integer item at 3.
  combo.addItem("digits", "7");
  combo.addItem("seven", qint64{7});
  // A duplicate of 5, so that {5, 1} proves the first match wins.
  combo.addItem("five again", 5);
  const struct {
    qint64 value;
    int index;
  } cases[] = {{5, 1}, {7, 2}, {9, -1}, {0, -1}, {-1, -1}};
  for (const auto& c : cases) {
    // Starting from a selected item lets a -1 result show that the selection was cleared, not just
    // left unchanged.
    combo.setCurrentIndex(0);
    EXPECT_EQ(SelectComboByItemData(combo, c.value), c.index) << c.value;
    EXPECT_EQ(combo.currentIndex(), c.index) << c.value;
  }
  QComboBox empty;
  EXPECT_EQ(SelectComboByItemData(empty, 1), -1);
}

}  // namespace
