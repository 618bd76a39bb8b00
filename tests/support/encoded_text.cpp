#include "tests/support/encoded_text.h"

#include "platform/text/codepage.h"
#include "platform/text/ustring.h"

namespace kvztest {

const std::vector<NamedFileEncoding>& FileEncodings() {
  static const std::vector<NamedFileEncoding> all = {
      {"GBK", FileEncoding::kGbk},
      {"UTF-8", FileEncoding::kUtf8},
      {"UTF-8 with mark", FileEncoding::kUtf8Mark},
      {"UTF-16 LE", FileEncoding::kUtf16Le},
      {"UTF-16 BE", FileEncoding::kUtf16Be},
  };
  return all;
}

std::string EncodeFileText(const std::string& utf8, FileEncoding encoding) {
  switch (encoding) {
    case FileEncoding::kGbk:
      return platform::WideToCodePage(platform::FromUtf8(utf8), "GBK");
    case FileEncoding::kUtf8:
      return utf8;
    case FileEncoding::kUtf8Mark:
      return "\xEF\xBB\xBF" + utf8;
    case FileEncoding::kUtf16Le:
    case FileEncoding::kUtf16Be: {
      const bool big = encoding == FileEncoding::kUtf16Be;
      std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
      for (const char16_t unit : platform::FromUtf8(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes.push_back(big ? high : low);
        bytes.push_back(big ? low : high);
      }
      return bytes;
    }
  }
  return utf8;
}

}  // namespace kvztest
