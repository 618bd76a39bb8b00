// Small helpers of the barcode tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/barcode_error.h"
#include "platform/gdi/mono_bitmap.h"

namespace barcode_test {

// Records the boxes the encoder shows while it is alive.
class RecordingBox : public IBarcodeMessageBox {
 public:
  struct Box {
    std::string text, caption;
    BarcodeMessageIcon icon;
  };
  RecordingBox() { SetBarcodeMessageBox(this); }
  ~RecordingBox() override { SetBarcodeMessageBox(nullptr); }
  void Show(std::string_view text, std::string_view caption, BarcodeMessageIcon icon) override {
    boxes.push_back({std::string(text), std::string(caption), icon});
  }
  std::vector<Box> boxes;
};

// Linear options of a module width, wide width, bar height and rotation,
// with the line centred below: the arguments the checks look at.
inline SymbolOptions Sized(int module_width, int wide_width, int bar_height, int rotation) {
  return {.module_width = module_width,
          .wide_width = wide_width,
          .bar_height = bar_height,
          .rotation = rotation,
          .text_mode = kTextCentred};
}

// Options drawn with another text mode, rotation and mirror mode.
inline SymbolOptions Drawn(SymbolOptions options, int text_mode, int rotation = 0,
                           int mirror_mode = kMirrorNone) {
  options.text_mode = text_mode;
  options.rotation = rotation;
  options.mirror_mode = mirror_mode;
  return options;
}

// One pixel row as '1' (dark) and '0' (light).
inline std::string RowString(const platform::MonoBitmap& bitmap, int y) {
  std::string row;
  for (int x = 0; x < bitmap.width(); ++x) row += bitmap.IsDark(x, y) ? '1' : '0';
  return row;
}

// Number of dark pixels in rows [y0, y1).
inline int DarkPixels(const platform::MonoBitmap& bitmap, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < bitmap.width(); ++x) n += bitmap.IsDark(x, y);
  return n;
}

// Rows [y0, y1) of column x that are dark.
inline int DarkInColumn(const platform::MonoBitmap& bitmap, int x, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) n += bitmap.IsDark(x, y);
  return n;
}

}  // namespace barcode_test
