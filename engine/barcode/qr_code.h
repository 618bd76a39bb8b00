// QR Code symbols (versions 1-40): mode segmentation, version choice, error
// correction, matrix construction and mask selection. The result is a module
// matrix; drawing it into a symbol bitmap is done by the renderer.
#pragma once

#include <array>
#include <cstdint>

#include "engine/barcode/symbol_bitmap.h"

// The largest symbol, version 40, is 177 modules a side.
inline constexpr int kQrMaxSide = 177;

// A finished QR Code module matrix.
struct QrMatrix {
  int side = 0;     // 4 * version + 17
  int version = 0;  // 1-40
  int level = 0;    // 0 L, 1 M, 2 Q, 3 H
  int mask = 0;     // 0-7
  // Row-major, side * side used: 1 dark, 0 light.
  std::array<std::uint8_t, kQrMaxSide * kQrMaxSide> modules{};

  bool Dark(int x, int y) const { return modules[static_cast<std::size_t>(y * side + x)] != 0; }
};

// Builds the module matrix of data[0..length). level 0-3; version 0 for the
// smallest that holds the data, else 1-40 (a version too small for the data
// fails unless growth is non-zero, when the smallest fitting one is used);
// mask -1 for the mask of lowest penalty, else 0-7. A length below 1 takes
// the zero-terminated text length of data; empty data fail. Returns non-zero
// on success with *out filled; 0 when the arguments are out of range or the
// data need more than version 40 holds at that level.
int EncodeQrData(int level, int version, int growth, int mask, const unsigned char* data, int length,
                 QrMatrix* out);

// 1 when the byte is in the alphanumeric set (digits, upper-case letters,
// space and "$%*+-./:").
int IsQrAlphanumericChar(unsigned char c);
// The value of an alphanumeric byte (0-44); -1 for other bytes.
int GetQrAlphanumericValue(unsigned char c);
// 1 when the two bytes form a Shift JIS double-byte character that Kanji
// mode can carry.
int IsQrKanjiPair(unsigned char first, unsigned char second);
// The 13-bit Kanji mode value of a Shift JIS pair accepted by IsQrKanjiPair.
int GetQrKanjiValue(unsigned char first, unsigned char second);

// The QR Code renderer behind EncodeQrCode: argument checks (rotation, module
// width, level, data), the matrix at the smallest version and best mask, the
// module image without quiet zone, the reduction, rotation and mirroring.
// Returns a new symbol bitmap or null with the error word set.
HSYMBOLBITMAP RenderQrSymbol(const unsigned char* data, int length, int level, int module_width, int rotation,
                             int mirror_mode, int reduction, std::int32_t* error_word);
