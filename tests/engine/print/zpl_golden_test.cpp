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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/print_job.h"
#include "tests/support/test_env.h"

namespace {

bool UpdatingGolden() {
  const char* flag = std::getenv("KVZ_UPDATE_GOLDEN");
  return flag != nullptr && std::string(flag) == "1";
}

// Bytes as readable text: printable ASCII as it is, everything else as
// \xNN (line feeds as \n).
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Empty when the two are equal; otherwise where they first differ, with
// up to 40 bytes of context from each side.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  if (at == expected.size() && at == actual.size()) return {};
  constexpr size_t kContext = 40;
  const size_t from = at > kContext ? at - kContext : 0;
  return "jobs differ at byte " + std::to_string(at) + " (golden " + std::to_string(expected.size()) +
         " bytes, printed " + std::to_string(actual.size()) + " bytes)\n  golden:  ..." +
         Escaped(expected.substr(from, at - from)) + " | " + Escaped(expected.substr(at, kContext)) +
         "\n  printed: ..." + Escaped(actual.substr(from, at - from)) + " | " +
         Escaped(actual.substr(at, kContext));
}

}  // namespace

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
    const std::string golden_path = kvztest::Fixture(std::string("golden/") + c.golden + ".zpl");
    if (UpdatingGolden()) {
      std::filesystem::create_directories(std::filesystem::path(golden_path).parent_path());
      ASSERT_TRUE(kvztest::WriteFileBytes(golden_path, job)) << golden_path;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(golden_path))
        << golden_path << " is missing; run the test with KVZ_UPDATE_GOLDEN=1 to write it";
    const std::string difference = FirstDifference(kvztest::ReadFileBytes(golden_path), job);
    EXPECT_TRUE(difference.empty()) << golden_path << ": " << difference;
  }
}
