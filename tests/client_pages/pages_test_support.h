// Helpers of the start-page and recent-list tests: the outside commands they
// check with (sqlite3, xmllint) and how to name files to them.
#pragma once

#include <string>

namespace pagestest {

// True when the command is found on PATH.
bool HasCommand(const std::string& name);
// The text quoted for a POSIX shell: between single quotes, each single
// quote written as '\''.
std::string ShellQuote(const std::string& text);

}  // namespace pagestest
