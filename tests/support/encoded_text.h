// Text written as a data file in each common encoding, the way other
// programs write it: GBK, UTF-8 with and without a byte-order mark, and
// UTF-16 of either byte order with its mark.
#pragma once

#include <string>
#include <vector>

namespace kvztest {

enum class FileEncoding { kGbk, kUtf8, kUtf8Mark, kUtf16Le, kUtf16Be };

struct NamedFileEncoding {
  const char* name;
  FileEncoding encoding;
};

// Every encoding above, with a name for the test log.
const std::vector<NamedFileEncoding>& FileEncodings();
// The bytes of a file holding `utf8` in the encoding, its mark first (GBK
// through glibc's iconv).
std::string EncodeFileText(const std::string& utf8, FileEncoding encoding);

}  // namespace kvztest
