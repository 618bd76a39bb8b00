// PGX pictures: the one-component format of the JPEG-2000 conformance
// files. A text header "PG", the byte order ("ML" big-endian, "LM"
// little-endian), an optional sign ("+" or "-"), the bit depth, the width
// and the height, one line break, then the samples row by row in 1, 2 or 4
// bytes each. The picture becomes an 8-bit grey palette picture.
#include <cctype>

#include "platform/image/image_decoders_internal.h"

namespace platform::image_detail {

namespace {

// Reads an unsigned decimal number after optional blanks; false when there
// is none or it exceeds limit.
bool ReadNumber(const std::uint8_t* d, size_t n, size_t& pos, long long limit, long long& value) {
  while (pos < n && (d[pos] == ' ' || d[pos] == '\t')) ++pos;
  if (pos >= n || !std::isdigit(d[pos])) return false;
  value = 0;
  while (pos < n && std::isdigit(d[pos])) {
    value = value * 10 + (d[pos] - '0');
    if (value > limit) return false;
    ++pos;
  }
  return true;
}

}  // namespace

std::optional<DecodedImage> DecodePgx(const std::uint8_t* d, size_t n, PictureFault& fault) {
  size_t pos = 0;
  if (n < 4 || d[0] != 'P' || d[1] != 'G') return std::nullopt;
  pos = 2;
  while (pos < n && (d[pos] == ' ' || d[pos] == '\t')) ++pos;
  if (pos + 2 > n) return std::nullopt;
  bool bigEndian;
  if (d[pos] == 'M' && d[pos + 1] == 'L') {
    bigEndian = true;
  } else if (d[pos] == 'L' && d[pos + 1] == 'M') {
    bigEndian = false;
  } else {
    return std::nullopt;
  }
  pos += 2;
  while (pos < n && (d[pos] == ' ' || d[pos] == '\t')) ++pos;
  bool isSigned = false;
  if (pos < n && (d[pos] == '+' || d[pos] == '-')) {
    isSigned = d[pos] == '-';
    ++pos;
  }
  long long depth, width, height;
  if (!ReadNumber(d, n, pos, 32, depth) || !ReadNumber(d, n, pos, kMaxDecodedPixels, width) ||
      !ReadNumber(d, n, pos, kMaxDecodedPixels, height)) {
    return std::nullopt;
  }
  while (pos < n && (d[pos] == ' ' || d[pos] == '\t' || d[pos] == '\r')) ++pos;
  if (pos >= n || d[pos] != '\n') return std::nullopt;
  ++pos;
  if (depth < 1) return std::nullopt;
  if (!SizeWithinLimits(width, height)) {
    if (width > 0 && height > 0) fault = PictureFault::kTooManyPixels;
    return std::nullopt;
  }
  const size_t bytes = depth <= 8 ? 1 : (depth <= 16 ? 2 : 4);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if ((n - pos) / bytes < count) return std::nullopt;

  DecodedImage out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  SetGreyPalette(out, 8);
  out.pixels.resize(count);
  const long long maxValue = (1LL << depth) - 1;
  const unsigned long long mask = depth == 32 ? 0xFFFFFFFFULL : static_cast<unsigned long long>(maxValue);
  for (size_t i = 0; i < count; ++i) {
    const std::uint8_t* s = d + pos + i * bytes;
    unsigned long long raw = 0;
    for (size_t b = 0; b < bytes; ++b)
      raw |= static_cast<unsigned long long>(s[bigEndian ? b : bytes - 1 - b]) << (8 * (bytes - 1 - b));
    raw &= mask;
    long long v = static_cast<long long>(raw);
    if (isSigned) {
      // Two's complement in depth bits, moved to 0..maxValue.
      if (raw & (1ULL << (depth - 1))) v -= (1LL << depth);
      v += 1LL << (depth - 1);
    }
    out.pixels[i] = static_cast<std::uint8_t>(depth == 8 ? v : (v * 255 + maxValue / 2) / maxValue);
  }
  return out;
}

}  // namespace platform::image_detail
