#include <gtest/gtest.h>

#include "tests/platform/script/script_test_util.h"
TEST(ScriptSmoke, Basic) {
  EXPECT_EQ(scripttest::RunAndShow("r = 1 + 2"), "Integer:3");
  EXPECT_EQ(scripttest::RunAndShow("Function F(x)\n F = x * 2\nEnd Function\nr = F(21)"), "Integer:42");
}
