#include "tests/support/template_text.h"

#include <regex>

namespace kvztest {

std::string WithoutWriteTime(const platform::UString& xml) {
  static const std::regex kRootDate(R"((<mirovaddocument\b[^>]*?) date="[^"]*")");
  return std::regex_replace(platform::ToUtf8(xml), kRootDate, "$1", std::regex_constants::format_first_only);
}

}  // namespace kvztest
