// Han Xin code (GB/T 21049): data bytes in the GB 18030 code page to the
// module matrix of a symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hsencode {

// A finished symbol: side by side modules, row by row, 1 for dark.
struct HanXinSymbol {
  int version = 0;  // 1-84
  int level = 0;    // error correction level 1-4 (L1-L4)
  int mask = 0;     // data mask 0-3
  int side = 0;     // 2 * version + 21
  std::vector<std::uint8_t> modules;
};

// The side of a symbol of a version (1-84) in modules, or 0 for another version.
int HanXinSide(int version);

// Encodes data (bytes in GB 18030, so CP936 text as it is): runs of digits,
// text, GB 2312 Hanzi (regions 1 and 2), other two-byte and four-byte GB
// 18030 characters and bytes, in the mode sequence of fewest bits. level is
// 1-4; version 0 chooses the smallest that holds the data, 1-84 requests
// that version (failing when the data does not fit); mask -1 chooses the
// mask of lowest penalty, 0-3 forces one. Returns false for an empty input,
// a level, version or mask out of range, or data that does not fit.
bool EncodeHanXin(const std::uint8_t* data, std::size_t length, int level, int version, int mask,
                  HanXinSymbol* symbol);

}  // namespace hsencode
