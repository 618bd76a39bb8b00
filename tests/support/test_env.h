// Test environment shared by every test program: a private home folder
// (MIROVAD_HOME and the XDG variables) made before the first test and removed
// after the last, so no test touches the real user's files.
#pragma once

#include <string>

namespace kvztest {

// The private home folder of this test program.
const std::string& TestHome();
// A new empty folder below the private home.
std::string MakeTempDir(const std::string& prefix = "t");
// Path of a file below tests/fixtures.
std::string Fixture(const std::string& relative);
// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace kvztest
