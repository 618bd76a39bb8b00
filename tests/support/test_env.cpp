#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/profile/profile.h"

namespace kvztest {
namespace {

std::string& HomeStorage() {
  static std::string home;
  return home;
}

class PrivateHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TestHome(); }
  void TearDown() override {
    std::error_code ec;
    if (!HomeStorage().empty()) std::filesystem::remove_all(HomeStorage(), ec);
  }
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PrivateHomeEnvironment);

}  // namespace

const std::string& TestHome() {
  std::string& home = HomeStorage();
  if (home.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvztest-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    home = made ? made : "/tmp";
    setenv("MIROVAD_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
  }
  return home;
}

std::string MakeTempDir(const std::string& prefix) {
  // The process id keeps apart the folders of a forked child, whose
  // counter is a copy of its parent's: both would name the same next folder.
  static std::atomic<int> counter{0};
  std::string path = TestHome() + "/" + prefix + std::to_string(getpid()) + "-" + std::to_string(counter++);
  std::filesystem::create_directories(path);
  return path;
}

std::string Fixture(const std::string& relative) {
  return SourcePath("tests/fixtures/" + relative);
}

std::string SourcePath(const std::string& relative) {
  return std::string(KVZ_SOURCE_DIR) + "/" + relative;
}

std::string BuildPath(const std::string& relative) {
  return std::string(KVZ_BUILD_DIR) + "/" + relative;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const char* value) : m_name(name) {
  if (const char* previous = getenv(name)) {
    m_previous = previous;
    m_hadPrevious = true;
  }
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (m_hadPrevious) {
    setenv(m_name.c_str(), m_previous.c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

// The C library reads TZ only in tzset, so the zone is read again after
// every change, and again after the old value is back.
ScopedTimeZone::ScopedTimeZone(const char* zone) {
  m_zone.emplace("TZ", zone);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  m_zone.reset();
  tzset();
}

ScopedProfileValue::ScopedProfileValue(std::u16string section, std::u16string name,
                                       const std::u16string& value)
    : m_section(std::move(section)), m_name(std::move(name)) {
  EXPECT_TRUE(platform::Profile::User().WriteString(m_section, m_name, value));
}

ScopedProfileValue::~ScopedProfileValue() {
  platform::Profile::User().Remove(m_section, m_name);
}

}  // namespace kvztest
