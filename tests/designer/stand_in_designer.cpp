// A stand-in for the label designer, started by the designer tests in its
// place. It reads its start argument as the designer does ("-embdloadexec"
// and the argument enciphered under the profile's designer key: time,
// template path, time), then acts as KVZ_STAND_IN_DESIGNER says:
//   untouched    exits with 0 and leaves the template alone
//   save         renames the barcode "SerialBarcode" to "EditedBarcode" in
//                the template and exits with 7 (an ordinary code; 8 or 9
//                in a second whose failure codes are 7)
//   rewrite      saves as "save", and drops the root's "downloaded" mark
//                as a designer that writes the template anew from what it
//                knows of it does
//   fail         exits with the time value (the designer's failure code)
//   save-fail    saves as "save", then exits with the time value
//   no-result    exits with the time value plus one
//   break        overwrites the template with text that is no template
//   crash        kills itself
// When KVZ_STAND_IN_RECORD names a file, it writes there its switch, the
// deciphered argument, the template file's mode (octal) and the exit code
// it chose, one per line.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/setting_cipher.h"
#include "engine/core/text_codecs.h"
#include "engine/document/designer_edit.h"

namespace {

// Failure of the stand-in itself (a bad argument): a code the engine does
// not reserve.
constexpr int kBadArgument = 99;
constexpr int kOrdinaryExit = 7;

std::string Decipher(const std::string& argument) {
  std::vector<unsigned char> bytes(
      static_cast<std::size_t>(Base64DecodedSize(static_cast<int>(argument.size()))) + 1);
  int length = 0;
  if (Base64Decode(argument.c_str(), bytes.data(), &length) != 0 || length <= 0) return {};
  Rc4EncryptWithPassword(bytes.data(), length, DesignerArgumentPassword(), length);
  return std::string(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length));
}

// Seconds since 1970 of a local "YYYY-MM-DD hh:mm:ss" time.
std::uint32_t SecondsOf(const std::string& text) {
  std::tm local{};
  std::istringstream in(text);
  char dash = 0, colon = 0;
  in >> local.tm_year >> dash >> local.tm_mon >> dash >> local.tm_mday >> local.tm_hour >> colon >>
      local.tm_min >> colon >> local.tm_sec;
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  return static_cast<std::uint32_t>(std::mktime(&local));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Rename(const std::string& path, bool drop_mark) {
  std::string text = ReadAll(path);
  const std::string from = "SerialBarcode";
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), "EditedBarcode");
  const std::string mark = " downloaded=\"1\"";
  const std::size_t marked = text.find(mark);
  if (drop_mark && marked != std::string::npos) text.erase(marked, mark.size());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return kBadArgument;
  const std::string argument = Decipher(argv[2]);
  const std::size_t first = argument.find('|');
  const std::size_t last = argument.rfind('|');
  if (first == std::string::npos || last == first) return kBadArgument;
  const std::string path = argument.substr(first + 1, last - first - 1);
  const std::uint32_t seconds = SecondsOf(argument.substr(0, first));
  const char* mode_env = std::getenv("KVZ_STAND_IN_DESIGNER");
  const std::string mode = mode_env != nullptr ? mode_env : "untouched";
  struct stat info {};
  const unsigned file_mode = stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;

  int code = 0;
  if (mode == "save" || mode == "rewrite") {
    Rename(path, mode == "rewrite");
    // The engine reads the time value's low 8 bits (and the next value's)
    // as the designer's failure codes, so an ordinary code that happens to
    // equal one of them this second is moved past it.
    code = kOrdinaryExit;
    while (code == ExitStatusOf(seconds) || code == ExitStatusOf(seconds + 1)) ++code;
  } else if (mode == "fail" || mode == "save-fail") {
    if (mode == "save-fail") Rename(path, false);
    code = ExitStatusOf(seconds);
  } else if (mode == "no-result") {
    code = ExitStatusOf(seconds + 1);
  } else if (mode == "break") {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "no template";
  }
  if (const char* record = std::getenv("KVZ_STAND_IN_RECORD")) {
    std::ofstream(record) << argv[1] << "\n"
                          << argument << "\n"
                          << std::oct << file_mode << "\n"
                          << std::dec << code << "\n";
  }
  if (mode == "crash") kill(getpid(), SIGKILL);
  return code;
}
