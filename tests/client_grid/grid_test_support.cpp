/*
 * Helpers that run external tools for the grid tests: check that iconv and soffice are present,
 * decode a CP936 file with iconv, and turn a workbook into CSV text with LibreOffice. On failure
 * they return an empty string and put the reason in the error argument.
 */
#include "tests/client_grid/grid_test_support.h"

#include <sys/wait.h>

#include <cstdio>

#include "tests/support/libreoffice.h"
#include "tests/support/required_tool.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace gridtest {

std::string MissingFileTools() {
  std::string missing = kvztest::MissingCommand("iconv", "--version");
  // LibreOffice is asked about only once iconv is found, so at most one missing tool is reported.
  if (missing.empty()) missing = kvztest::MissingCommand("soffice", "--version");
  return missing;
}

std::string DecodeCp936WithIconv(const std::string& path, std::string& error) {
  // Stderr is merged so a refusal carries iconv's own message.
  const std::string command = "iconv -f CP936 -t UTF-8 '" + path + "' 2>&1";
  std::string output;
  if (kvztest::RunShell(command, &output) != 0) {
    error = "iconv refused " + path + ": " + output;
    return "";
  }
  return output;
}

std::string WorkbookAsCsv(const std::string& path, std::string& error) {
  const std::string csv = kvztest::ConvertWithLibreOffice(path, "csv:Text - txt - csv (StarCalc):44,34,76",
                                                          kvztest::MakeTempDir("csv"), "", error);
  // An empty path means LibreOffice produced nothing, and the error is already set.
  return csv.empty() ? std::string() : kvztest::ReadFileBytes(csv);
}

}  // namespace gridtest
