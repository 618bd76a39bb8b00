// Test peers of the two-dimensional and stacked symbologies: the zint
// reference encoder (module rows) and the ZXing-C++ decoder (bytes read back
// from a drawn symbol), plus quarter turns of a drawn symbol.
#pragma once

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <zint.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/mono_bitmap.h"

namespace barcode_peers {

// Module rows zint draws for a symbology ('1' dark), or no rows with the
// error in *error when zint refuses the input.
struct ZintOptions {
  int option_1 = -1;
  int option_2 = 0;
  int option_3 = 0;
  int input_mode = DATA_MODE;
};

inline std::vector<std::string> ZintRows(int symbology, const std::string& data,
                                         const ZintOptions& options = {}, std::string* error = nullptr) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  symbol->symbology = symbology;
  symbol->option_1 = options.option_1;
  symbol->option_2 = options.option_2;
  symbol->option_3 = options.option_3;
  symbol->input_mode = options.input_mode;
  int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<int>(data.size()));
  std::vector<std::string> rows;
  if (result >= ZINT_ERROR) {
    if (error) *error = symbol->errtxt;
    return rows;
  }
  for (int y = 0; y < symbol->rows; ++y) {
    std::string row;
    for (int x = 0; x < symbol->width; ++x)
      row.push_back(((symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1) ? '1' : '0');
    rows.push_back(row);
  }
  return rows;
}

// The bitmap turned counter-clockwise by a multiple of 90 degrees.
inline platform::MonoBitmap Turn(const platform::MonoBitmap& source, int degrees) {
  int quarter = ((degrees / 90) % 4 + 4) % 4;
  int w = source.width(), h = source.height();
  platform::MonoBitmap result(quarter % 2 ? h : w, quarter % 2 ? w : h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!source.IsDark(x, y)) continue;
      switch (quarter) {
        case 0:
          result.SetDark(x, y);
          break;
        case 1:
          result.SetDark(y, w - 1 - x);
          break;
        case 2:
          result.SetDark(w - 1 - x, h - 1 - y);
          break;
        default:
          result.SetDark(h - 1 - y, x);
          break;
      }
    }
  return result;
}

// True when two bitmaps have the same size and pixels (row padding aside).
inline bool SamePixels(const platform::MonoBitmap& a, const platform::MonoBitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.IsDark(x, y) != b.IsDark(x, y)) return false;
  return true;
}

// Decodes a drawn symbol with ZXing-C++ (a light margin of `margin` pixels
// added around it). Returns the raw bytes, or "<none>" when nothing is read.
inline std::string DecodeAsIs(const platform::MonoBitmap& bitmap, ZXing::BarcodeFormat format,
                              int margin = 20, bool pure = false) {
  int w = bitmap.width() + 2 * margin, h = bitmap.height() + 2 * margin;
  std::vector<std::uint8_t> gray(static_cast<size_t>(w) * h, 255);
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x)
      if (bitmap.IsDark(x, y)) gray[static_cast<size_t>(y + margin) * w + x + margin] = 0;
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setIsPure(pure);
  ZXing::Result result = ZXing::ReadBarcode({gray.data(), w, h, ZXing::ImageFormat::Lum}, hints);
  if (!result.isValid()) return "<none>";
  const ZXing::ByteArray& bytes = result.bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Decodes like a scanner that may be held at any angle: ZXing-C++ reads
// MaxiCode only upright, so the turned images are tried as well.
inline std::string Decode(const platform::MonoBitmap& bitmap, ZXing::BarcodeFormat format, int margin = 20,
                          bool pure = false) {
  std::string text = DecodeAsIs(bitmap, format, margin, pure);
  for (int degrees = 90; text == "<none>" && degrees < 360; degrees += 90)
    text = DecodeAsIs(Turn(bitmap, degrees), format, margin, pure);
  return text;
}

}  // namespace barcode_peers
