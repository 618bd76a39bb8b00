// The dialog exports in a program without a QApplication (a service, a
// command-line tool, a machine without a display): they fail at once
// instead of crashing or waiting.
#include <gtest/gtest.h>

#include "engine/api/korvane.h"
#include "tests/support/test_env.h"

TEST(DialogExports, FailCleanlyWithoutAnApplication) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  int handle = 0;
  const std::string path = kvztest::Fixture("templates/minimal.mvdx");
  ASSERT_EQ(KVZOpenDocumentA(path.c_str(), &handle), KVZ_OK);
  EXPECT_EQ(KVZOutputLabel(handle, 1, 1), KVZ_ERR_FAILED);
  EXPECT_EQ(KVZPrinterProperties(handle, nullptr), KVZ_ERR_FAILED);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  EXPECT_EQ(KVZOutputLabel(handle, 1, 1), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(KVZPrinterProperties(handle, nullptr), KVZ_ERR_NO_DOCUMENT);
}
