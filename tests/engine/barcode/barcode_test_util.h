// Small helpers of the barcode tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
