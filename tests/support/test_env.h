// Test environment shared by every test program: a private home folder
// (MIROVAD_HOME and the XDG variables) made before the first test and removed
// after the last, so no test touches the real user's files.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kvztest {

// How long a test waits for what comes at once on an idle machine (a
// server's start, a job at the printer, a window, a service's answer): a
// machine busy with other work can hold a sanitizer-built test program and
// its children for many seconds. A wait ends as soon as what it waits for
// is there; the bound only ends a wait for what never comes.
inline constexpr std::chrono::seconds kLoadedMachineWait{120};
inline constexpr int kLoadedMachineWaitMs = static_cast<int>(kLoadedMachineWait.count()) * 1000;

// The private home folder of this test program.
const std::string& TestHome();
// A new empty folder below the private home.
std::string MakeTempDir(const std::string& prefix = "t");
// Path of a file below tests/fixtures.
std::string Fixture(const std::string& relative);
// Path of a file of the source tree, and of the build tree.
std::string SourcePath(const std::string& relative);
std::string BuildPath(const std::string& relative);
// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// Sets an environment variable (unsets it for a null value) for its
// lifetime, then puts back what was there before, so that no test leaves a
// changed environment to the tests after it.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const char* value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string m_name;
  std::string m_previous;
  bool m_hadPrevious = false;
};

// The local time zone (TZ, for example "UTC" or "CST-8") for its lifetime.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnvironmentVariable> m_zone;
};

// A value of the user's profile for its lifetime; removed afterwards.
class ScopedProfileValue {
 public:
  ScopedProfileValue(std::u16string section, std::u16string name, const std::u16string& value);
  ~ScopedProfileValue();
  ScopedProfileValue(const ScopedProfileValue&) = delete;
  ScopedProfileValue& operator=(const ScopedProfileValue&) = delete;

 private:
  std::u16string m_section;
  std::u16string m_name;
};

}  // namespace kvztest
