#include "tests/support/required_tool.h"

#include <cstdlib>
#include <cstring>

namespace kvztest {

bool ToolsRequired() {
  const char* value = std::getenv("KVZ_REQUIRE_TOOLS");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace kvztest
