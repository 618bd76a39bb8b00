// The saved login's text: the marked form keeps every character of the
// account and the password, and the old unmarked form is still read.
#include "client/core/saved_login.h"

#include <gtest/gtest.h>

namespace {

using platform::UString;

TEST(SavedLoginText, EveryAccountAndPasswordSurvivesTheRoundTrip) {
  const CTqzSavedLogin cases[] = {
      {u"zs", u"MID-1", u"secret"}, {u"a|b", u"MID-1", u"p|q|r"}, {u"back\\slash", u"MID-1", u"\\|\\\\|"},
      {u"", u"MID-1", u""},         {u"张三", u"", u"密码|"},     {u"|", u"|", u"|"},
  };
  for (const CTqzSavedLogin& login : cases) {
    const CTqzSavedLogin back = ParseSavedLoginText(ComposeSavedLoginText(login));
    EXPECT_EQ(back.account, login.account);
    EXPECT_EQ(back.machine_id, login.machine_id);
    EXPECT_EQ(back.password, login.password);
  }
}

TEST(SavedLoginText, OldUnmarkedTextsAreSplitAtTheBars) {
  struct Case {
    const char16_t* text;
    CTqzSavedLogin expected;
  };
  const Case cases[] = {
      {u"zs|MID|pw", {u"zs", u"MID", u"pw"}},
      {u"zs", {u"zs", u"", u""}},
      {u"zs|MID", {u"zs", u"MID", u""}},
      // The old form cut a password at its first bar.
      {u"zs|MID|p|w", {u"zs", u"MID", u"p"}},
      // A backslash meant nothing in the old form.
      {u"z\\s|MID|p\\w", {u"z\\s", u"MID", u"p\\w"}},
  };
  for (const Case& c : cases) {
    const CTqzSavedLogin back = ParseSavedLoginText(c.text);
    EXPECT_EQ(back.account, c.expected.account);
    EXPECT_EQ(back.machine_id, c.expected.machine_id);
    EXPECT_EQ(back.password, c.expected.password);
  }
}

}  // namespace
