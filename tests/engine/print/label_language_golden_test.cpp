// Golden jobs of the TSPL, GPR, TPCL, EPL2 and PPLB generators: the exact
// bytes of the whole jobs of the ZPL golden templates printed in each
// language, kept in tests/fixtures/golden/<template>.<language>. Rewrite
// them after an intended change with
//   KVZ_UPDATE_GOLDEN=1 build-asan/tests/engine_print_tests --gtest_filter='LabelLanguageGolden.*'
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/barcode/code128.h"
#include "engine/printers/known_drivers.h"
#include "tests/support/golden_file.h"
#include "tests/support/print_job.h"
#include "tests/support/test_env.h"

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

// A template's stored code set of a Code 128 symbol is any whole number: one
// that is none of the code-set types is printed by every language as the
// symbol on screen shows it, GS1-128 with the automatic set choice (the code
// set 10 stands for it), and the largest and smallest numbers overflow
// nothing on the way.
TEST(LabelLanguageGolden, AnyStoredCode128SetPrintsAsTheScreenShowsIt) {
  const int languages[] = {printer_language::kZpl,  printer_language::kTspl, printer_language::kGpr,
                           printer_language::kTpcl, printer_language::kEpl,  printer_language::kPplb};
  const std::string fixture = kvztest::ReadFileBytes(kvztest::StageTemplateWithMark("golden_static.mvdx"));
  const std::string stored = "c128codeset=\"0\"";
  ASSERT_NE(fixture.find(stored), std::string::npos);
  const auto withCodeSet = [&](long long codeSet) {
    std::string text = fixture;
    for (std::size_t at = text.find(stored); at != std::string::npos; at = text.find(stored, at + 1))
      text.replace(at, stored.size(), "c128codeset=\"" + std::to_string(codeSet) + "\"");
    const std::string path = kvztest::MakeTempDir("codeset") + "/golden_static.mvdx";
    kvztest::WriteFileBytes(path, text);
    return path;
  };
  const std::string gs1Automatic = withCodeSet(kGs1128Auto - kCode128Auto);
  for (const int language : languages) {
    SCOPED_TRACE(language);
    const std::string expected = kvztest::PrintLabelsInLanguage(gs1Automatic, language, 1);
    ASSERT_FALSE(expected.empty());
    for (const long long codeSet :
         {5LL, 99LL, -1LL, -101LL, INT_MAX - 100LL, INT_MAX - 1LL, 1LL * INT_MAX, 1LL * INT_MIN}) {
      SCOPED_TRACE(codeSet);
      EXPECT_EQ(kvztest::PrintLabelsInLanguage(withCodeSet(codeSet), language, 1), expected);
    }
  }
}
