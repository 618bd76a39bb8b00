#include "tests/support/required_tool.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/child_program.h"

namespace kvztest {

bool ToolsRequired() {
  const char* value = std::getenv("KVZ_REQUIRE_TOOLS");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

std::string MissingCommand(const std::string& command, const std::string& version_args) {
  const std::string line = command + " " + version_args + " >/dev/null 2>&1";
  return RunShell(line, nullptr) == 0 ? std::string() : command + " is missing";
}

}  // namespace kvztest
