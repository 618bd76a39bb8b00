// Golden jobs of the TSPL, GPR, TPCL, EPL2 and PPLB generators: the exact
// bytes of the whole jobs of the ZPL golden templates printed in each
// language, kept in tests/fixtures/golden/<template>.<language>. Rewrite
// them after an intended change with
//   KVZ_UPDATE_GOLDEN=1 build-asan/tests/engine_print_tests --gtest_filter='LabelLanguageGolden.*'
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <string>

#include "engine/printers/known_drivers.h"
#include "tests/support/golden_file.h"
#include "tests/support/print_job.h"

TEST(LabelLanguageGolden, WholeJobsKeepTheirBytes) {
  const struct {
    const char* extension;
    int code;
  } languages[] = {
      {"tspl", printer_language::kTspl}, {"gpr", printer_language::kGpr},   {"tpcl", printer_language::kTpcl},
      {"epl", printer_language::kEpl},   {"pplb", printer_language::kPplb},
  };
  const struct {
    const char* golden;
    const char* template_name;
    int labels;
  } templates[] = {
      // Nothing changes between labels.
      {"static", "golden_static.mvdx", 3},
      // A serial number also drawn as a QR Code graphic.
      {"serial", "golden_serial.mvdx", 3},
      // A serial number the printer may count itself.
      {"counter", "golden_counter.mvdx", 5},
      // A picture and a text downloaded as graphics.
      {"picture", "golden_picture.mvdx", 2},
      // RFID tags: a locked one with passwords, and a counting one (left
      // out by the languages without tag commands).
      {"rfid", "golden_rfid.mvdx", 3},
  };
  for (const auto& language : languages) {
    for (const auto& t : templates) {
      SCOPED_TRACE(std::string(t.golden) + "." + language.extension);
      const std::string job = kvztest::PrintLabelsInLanguage(kvztest::StageTemplateWithMark(t.template_name),
                                                             language.code, t.labels);
      ASSERT_FALSE(job.empty());
      kvztest::ExpectGoldenBytes(std::string(t.golden) + "." + language.extension, job);
    }
  }
  // PPLB's own commands: PDF417 and Data Matrix drawn by the printer, a
  // date and a time printed from its clock. The other languages print the
  // current date and time there, so the job is pinned for PPLB alone.
  SCOPED_TRACE("matrix.pplb");
  const std::string job = kvztest::PrintLabelsInLanguage(kvztest::StageTemplateWithMark("golden_matrix.mvdx"),
                                                         printer_language::kPplb, 2);
  ASSERT_FALSE(job.empty());
  kvztest::ExpectGoldenBytes("matrix.pplb", job);
}
