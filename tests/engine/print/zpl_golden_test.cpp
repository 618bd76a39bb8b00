// Golden ZPL jobs: the exact bytes of whole jobs of a few templates, kept in
// tests/fixtures/golden/<name>.zpl. Any change in what the print path writes
// fails here with the first differing offset and the bytes around it.
//
// When a change is intended, rewrite the files from the jobs printed now and
// review the difference before committing it:
//   KVZ_UPDATE_GOLDEN=1 build/tests/engine_print_tests --gtest_filter='ZplGolden.*'
// (or KVZ_UPDATE_GOLDEN=1 ctest -R ZplGolden). The jobs hold no clock value,
// so they are the same on every run.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/golden_file.h"
#include "tests/support/print_job.h"

TEST(ZplGolden, WholeJobsKeepTheirBytes) {
  struct Case {
    const char* golden;
    const char* template_name;
    int labels;
  } cases[] = {
      // Nothing changes between labels: one format with its quantity.
      {"static", "golden_static.mvdx", 3},
      // A serial number also drawn as a QR Code graphic: every label its
      // own format after its own graphic download.
      {"serial", "golden_serial.mvdx", 3},
      // A serial number only the printer draws: one format whose counter
      // the printer steps.
      {"counter", "golden_counter.mvdx", 5},
      // A picture and a text downloaded once as graphics.
      {"picture", "golden_picture.mvdx", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const std::string job =
        kvztest::PrintLabelsToFile(kvztest::StageTemplateWithMark(c.template_name), c.labels);
    ASSERT_FALSE(job.empty());
    kvztest::ExpectGoldenBytes(std::string(c.golden) + ".zpl", job);
  }
}
