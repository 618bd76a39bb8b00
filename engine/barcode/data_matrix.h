// Data Matrix ECC 200 symbols in the 24 square sizes: ASCII and Base 256
// encodation, pads, Reed-Solomon blocks, module placement and the finder and
// alignment patterns. The result is a module matrix for the renderer.
#pragma once

#include <array>
#include <cstdint>

#include "engine/barcode/symbol_bitmap.h"

// The data capacity of the largest size, 144 x 144.
inline constexpr int kDataMatrixMaxCodewords = 1558;
inline constexpr int kDataMatrixMaxSide = 144;

// A finished Data Matrix symbol, finder pattern included.
struct DataMatrixSymbol {
  int side = 0;
  // Row-major, side * side used: 1 dark, 0 light.
  std::array<std::uint8_t, kDataMatrixMaxSide * kDataMatrixMaxSide> modules{};

  bool Dark(int x, int y) const { return modules[static_cast<std::size_t>(y * side + x)] != 0; }
};

// Encodes data[0..length) into buffer (room for kDataMatrixMaxCodewords)
// with alternating ASCII and Base 256 runs. Returns the codeword count, or
// kDataMatrixMaxCodewords + 1 when the data need more room (the buffer is
// never written past its end).
int EncodeDataMatrixData(std::uint8_t* buffer, const unsigned char* data, int length);

// The value of the pad codeword at 1-based position p of the codeword
// sequence (the 253-state randomisation; the first pad is plain 129).
int RandomizeDataMatrixPad(int p);

// The value of a Base 256 codeword at 1-based position p (the 255-state
// randomisation).
int RandomizeDataMatrix255(int value, int p);

// Builds the smallest square symbol for data[0..length). Returns false (and
// leaves *out unchanged) when the data are empty or need more than 1558
// codewords.
bool BuildDataMatrixSymbol(const unsigned char* data, int length, DataMatrixSymbol* out);

// The Data Matrix renderer behind EncodeDataMatrix: argument checks
// (rotation, module width, data), the smallest square symbol, the module
// image without quiet zone, the reduction, rotation and mirroring. Returns a
// new symbol bitmap or null with the error word set (data needing more than
// 1558 codewords give 0x20000006).
HSYMBOLBITMAP RenderDataMatrixSymbol(const unsigned char* data, int length, int ignored, int module_width,
                                     int rotation, int mirror_mode, int reduction, std::int32_t* error_word);
