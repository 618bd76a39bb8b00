#include "engine/core/defaulted_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

const char16_t kShared[] = u"Function OnGetData()\r\n    OnGetData = 1\r\nEnd Function";

TEST(DefaultedText, KeepsTheConstantUntilSetAndThenItsOwnText) {
  DefaultedText text(kShared);
  EXPECT_EQ(text.view().data(), kShared);  // not copied
  EXPECT_EQ(text, kShared);

  DefaultedText copy = text;
  copy = u"p";
  EXPECT_EQ(copy, u"p");
  EXPECT_EQ(text, kShared);  // a copy set later leaves the first alone

  // A text set to the default's characters equals the default.
  DefaultedText same(u"other");
  same = platform::UString(kShared);
  EXPECT_TRUE(same == text);
  EXPECT_NE(same.view().data(), kShared);

  // Back to the default by copying a record at its defaults.
  copy = text;
  EXPECT_EQ(copy.view().data(), kShared);
}

TEST(DefaultedText, AssignmentFromItsOwnTextKeepsTheCharacters) {
  DefaultedText fromShared(kShared);
  fromShared = fromShared.view().substr(9, 9);
  EXPECT_EQ(fromShared, u"OnGetData");

  DefaultedText fromOwn(kShared);
  fromOwn = platform::UString(u"abcdefghijklmnopqrstuvwxyz0123456789");
  fromOwn = fromOwn.view().substr(26);
  EXPECT_EQ(fromOwn, u"0123456789");

  platform::UString moved(u"moved in");
  fromOwn = std::move(moved);
  EXPECT_EQ(fromOwn.str(), u"moved in");
}

}  // namespace
