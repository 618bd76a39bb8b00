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
  std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = bitmap.row(y);
    row.assign(source, source + stride);
    row[static_cast<std::size_t>(last_byte)] |= tail;
    int i = 0;
    while (i < stride) {
      int j = i + 1;
      while (j < stride && j - i < kPcxLongestRun && row[j] == row[i]) ++j;
      const int run = j - i;
      if (run > 1 || row[i] >= kPcxRunMark) {
        out.push_back(static_cast<std::uint8_t>(kPcxRunMark | run));
      }
      out.push_back(row[i]);
      i = j;
    }
  }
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
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(bitmap.height()));
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* source = bitmap.row(y);
    for (int i = 0; i < stride; ++i) {
      std::uint8_t ink = static_cast<std::uint8_t>(~source[i]);
      if (i == last_byte) ink &= static_cast<std::uint8_t>(~tail);
      if (i > last_byte) ink = 0;
      out.push_back(ink);
    }
  }
  return out;
}

}  // namespace prn
