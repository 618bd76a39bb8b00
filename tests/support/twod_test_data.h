// Inputs shared by the two-dimensional symbol tests and the reference-encoder
// helper used to compare module matrices with zint.
#pragma once

#include <string>
#include <vector>

namespace kvztest {

// Chinese text in UTF-8 and the same text in the ANSI code page (CP936).
std::string ChineseUtf8();
std::string ChineseCp936();
// Every byte value 0-255 once.
std::string AllBytes();
// count characters cycling through the given alphabet.
std::string Repeat(const std::string& alphabet, int count);

// A module matrix made by zint: rows of 0/1, or empty when zint refused.
struct ZintMatrix {
  int rows = 0;
  int columns = 0;
  std::vector<unsigned char> modules;
};
// Encodes data with zint symbology `symbology` (BARCODE_* number) in binary
// input mode with the given option_1..option_3.
ZintMatrix ZintEncode(int symbology, const std::string& data, int option_1, int option_2, int option_3);

}  // namespace kvztest
