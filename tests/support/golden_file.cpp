#include "tests/support/golden_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/test_env.h"

namespace kvztest {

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

void ExpectGoldenBytes(const std::string& name, const std::string& actual) {
  const std::string golden_path = Fixture("golden/" + name);
  if (UpdatingGolden()) {
    std::filesystem::create_directories(std::filesystem::path(golden_path).parent_path());
    EXPECT_TRUE(WriteFileBytes(golden_path, actual)) << golden_path;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(golden_path))
      << golden_path << " is missing; run the test with KVZ_UPDATE_GOLDEN=1 to write it";
  const std::string difference = FirstDifference(ReadFileBytes(golden_path), actual);
  EXPECT_TRUE(difference.empty()) << golden_path << ": " << difference;
}

}  // namespace kvztest
