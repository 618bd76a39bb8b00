#include "engine/print/prn_image_encodings.h"

#include <algorithm>
#include <cstddef>

namespace prn {

namespace {

// PCX header.
constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint8_t kPcxManufacturer = 0x0A;
constexpr std::uint8_t kPcxVersion = 5;
constexpr std::uint8_t kPcxRunLength = 1;
constexpr std::uint8_t kPcxScreenDpi = 72;
// A run byte: the two high bits set, the count in the low six.
constexpr std::uint8_t kPcxRunMark = 0xC0;
constexpr int kPcxLongestRun = 63;

// BMP header.
constexpr std::size_t kBmpHeaderSize = 62;
constexpr std::uint32_t kBmpInfoSize = 40;
// 203 dpi in pixels per metre (the printers' common resolution).
constexpr std::uint32_t kBmpPixelsPerMetre = 7991;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

// The mask of the bits past the width in a row's last used byte (0 when
// the width fills it).
std::uint8_t TailMask(int width) {
  const int used = width % 8;
  return used == 0 ? 0 : static_cast<std::uint8_t>(0xFF >> used);
}

}  // namespace

std::vector<std::uint8_t> BitmapToPcx(const platform::MonoBitmap& bitmap) {
  if (bitmap.empty()) return {};
  const int width = bitmap.width();
  const int height = bitmap.height();
  const int stride = bitmap.stride();
  std::vector<std::uint8_t> out(kPcxHeaderSize, 0);
  out[0] = kPcxManufacturer;
  out[1] = kPcxVersion;
  out[2] = kPcxRunLength;
  out[3] = 1;  // bits per pixel
  Put16(out, 8, static_cast<unsigned>(width - 1));
  Put16(out, 10, static_cast<unsigned>(height - 1));
  Put16(out, 12, kPcxScreenDpi);
  Put16(out, 14, kPcxScreenDpi);
  out[19] = out[20] = out[21] = 0xFF;  // palette entry 1 white
  out[65] = 1;                         // planes
  Put16(out, 66, static_cast<unsigned>(stride));
  Put16(out, 68, 1);  // palette of colours
  const int last_byte = (width - 1) / 8;
  const std::uint8_t tail = TailMask(width);
  // At most two bytes per source byte (a marked single), so one reservation
  // holds the whole image and the rows are written through a pointer.
  const std::size_t row_bytes = static_cast<std::size_t>(stride);
  out.resize(kPcxHeaderSize + 2 * row_bytes * static_cast<std::size_t>(height));
  std::uint8_t* put = out.data() + kPcxHeaderSize;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bitmap.row(y);
    // The row's bytes with the bits past the width made white.
    const auto at = [&](int i) { return i == last_byte ? static_cast<std::uint8_t>(row[i] | tail) : row[i]; };
    int i = 0;
    while (i < stride) {
      const std::uint8_t value = at(i);
      int j = i + 1;
      while (j < stride && j - i < kPcxLongestRun && at(j) == value) ++j;
      const int run = j - i;
      if (run > 1 || value >= kPcxRunMark) *put++ = static_cast<std::uint8_t>(kPcxRunMark | run);
      *put++ = value;
      i = j;
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return out;
}

std::vector<std::uint8_t> BitmapToBmpFile(const platform::MonoBitmap& bitmap) {
  if (bitmap.empty()) return {};
  const int stride = bitmap.stride();
  const int file_stride = stride % 4 == 0 ? stride : stride + 2;
  const std::size_t data = static_cast<std::size_t>(file_stride) * static_cast<std::size_t>(bitmap.height());
  std::vector<std::uint8_t> out(kBmpHeaderSize + data, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(kBmpHeaderSize + data));
  Put32(out, 10, kBmpHeaderSize);
  Put32(out, 14, kBmpInfoSize);
  Put32(out, 18, static_cast<std::uint32_t>(bitmap.width()));
  Put32(out, 22, static_cast<std::uint32_t>(bitmap.height()));
  Put16(out, 26, 1);  // planes
  Put16(out, 28, 1);  // bits per pixel
  Put32(out, 38, kBmpPixelsPerMetre);
  Put32(out, 42, kBmpPixelsPerMetre);
  out[58] = out[59] = out[60] = 0xFF;  // palette entry 1 white
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* source = bitmap.row(bitmap.height() - 1 - y);
    std::copy(source, source + stride,
              out.begin() + static_cast<std::ptrdiff_t>(kBmpHeaderSize) +
                  static_cast<std::ptrdiff_t>(y) * file_stride);
  }
  return out;
}

std::vector<std::uint8_t> BitmapToRows(const platform::MonoBitmap& bitmap, ImageLayout layout) {
  return layout == ImageLayout::kPcx ? BitmapToPcx(bitmap) : BitmapToBmpFile(bitmap);
}

std::vector<std::uint8_t> InkRows(const platform::MonoBitmap& bitmap) {
  if (bitmap.empty()) return {};
  const int width = bitmap.width();
  const int stride = bitmap.stride();
  const int last_byte = (width - 1) / 8;
  const std::uint8_t tail = TailMask(width);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * static_cast<std::size_t>(bitmap.height()),
                                0);
  std::uint8_t* put = out.data();
  for (int y = 0; y < bitmap.height(); ++y, put += stride) {
    const std::uint8_t* source = bitmap.row(y);
    // The bytes past the last used one stay 0 (no ink).
    for (int i = 0; i < last_byte; ++i) put[i] = static_cast<std::uint8_t>(~source[i]);
    put[last_byte] = static_cast<std::uint8_t>(~source[last_byte] & ~tail);
  }
  return out;
}

}  // namespace prn
