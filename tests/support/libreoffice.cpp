/*
 * Builds one soffice command with its own profile folder under outDir, runs it through the shell
 * with error output folded in, then accepts the conversion only if the exit status is 0 and the
 * file LibreOffice names after the input exists.
 */
#include "tests/support/libreoffice.h"

#include <sys/stat.h>

#include "tests/support/child_program.h"

namespace kvztest {

std::string ConvertWithLibreOffice(const std::string& input, const std::string& format,
                                   const std::string& outDir, const std::string& inFilter,
                                   std::string& error) {
  const std::string profile = outDir + "/lo-profile";
  std::string command = "soffice -env:UserInstallation=file://" + profile + " --headless --norestore";
  if (!inFilter.empty()) command += " '--infilter=" + inFilter + "'";
  command += " --convert-to '" + format + "' --outdir '" + outDir + "' '" + input + "' 2>&1";
  std::string output;
  const int status = RunShell(command, &output);
  const std::size_t slash = input.find_last_of('/');
  const std::string base = input.substr(slash == std::string::npos ? 0 : slash + 1);
  // Only the text before any ':' is the extension, so "csv:Text - txt - csv (StarCalc):44,34,76"
  // and input /in/book.ods give outDir/book.csv; a name without a dot keeps its whole base.
  const std::string extension = format.substr(0, format.find(':'));
  const std::string written = outDir + "/" + base.substr(0, base.find_last_of('.')) + "." + extension;
  struct stat st {};
  if (status != 0 || stat(written.c_str(), &st) != 0) {
    error = "LibreOffice (soffice) did not convert " + input + ": " + output;
    return "";
  }
  return written;
}

}  // namespace kvztest
