// Which decoder reads a picture file: the one its first bytes name, as every
// common picture reader chooses, so that a PNG saved as favicon.ico or a
// JPEG named .png prints as the file is. Only the formats we decode are
// looked for, each by the signature its format defines; the
// content never reaches a decoder of another kind (GraphicsMagick is always
// told the coder, never left to guess one).
#include <cstring>
#include <string_view>

#include "platform/image/image_decoders_internal.h"

namespace platform::image_detail {

namespace {

std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8u);
}

std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p) | (Le16(p + 2) << 16u);
}

bool StartsWith(const std::uint8_t* d, size_t n, std::string_view bytes) {
  return n >= bytes.size() && std::memcmp(d, bytes.data(), bytes.size()) == 0;
}

bool IsBlank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Formats that carry a signature of their own at the start of the file.
struct Signature {
  const char* format;
  std::string_view bytes;
};
constexpr Signature kSignatures[] = {
    {"png", {"\x89PNG\r\n\x1A\n", 8}},
    {"jpg", {"\xFF\xD8\xFF", 3}},
    {"gif", {"GIF87a", 6}},
    {"gif", {"GIF89a", 6}},
    {"tif", {"II*\0", 4}},  // classic TIFF, little- and big-endian
    {"tif", {"MM\0*", 4}},
    {"tif", {"II+\0", 4}},  // BigTIFF
    {"tif", {"MM\0+", 4}},
    {"jp2", {"\0\0\0\x0CjP  \r\n\x87\n", 12}},  // the JP2 signature box
    {"j2k", {"\xFF\x4F\xFF\x51", 4}},           // a code stream: SOC, then SIZ
    {"ras", {"\x59\xA6\x6A\x95", 4}},           // Sun raster
    {"wmf", {"\xD7\xCD\xC6\x9A", 4}},           // a placeable metafile's header
};

// The signatures that are a few bytes and a field or two: a BMP's "BM" and
// the size of the header after it, a PNM's "P1" to "P7" and a blank, an
// icon directory of at least one entry, a PCX's manufacturer, version and
// encoding, a PGX's "PG" and byte order.
const char* LooseSignature(const std::uint8_t* d, size_t n) {
  if (n >= 18 && d[0] == 'B' && d[1] == 'M') {
    switch (Le32(d + 14)) {
      case 12:   // OS/2 1.x
      case 16:   // OS/2 2.x, short
      case 40:   // Windows 3
      case 52:   // with masks
      case 56:   // with masks and alpha
      case 64:   // OS/2 2.x
      case 108:  // version 4
      case 124:  // version 5
        return "bmp";
      default:
        break;
    }
  }
  if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '7' && IsBlank(d[2])) return "pnm";
  if (n >= 6 && Le32(d) == 0x00010000u && Le16(d + 4) > 0) return "ico";
  if (n >= 128 && d[0] == 0x0A && (d[1] == 0 || (d[1] >= 2 && d[1] <= 5)) && d[2] == 1) return "pcx";
  if (n >= 4 && d[0] == 'P' && d[1] == 'G') {
    size_t at = 2;
    while (at < n && (d[at] == ' ' || d[at] == '\t')) ++at;
    if (at + 2 <= n && ((d[at] == 'M' && d[at + 1] == 'L') || (d[at] == 'L' && d[at + 1] == 'M')))
      return "pgx";
  }
  return nullptr;
}

// Formats without a signature, taken at their extension's word when the
// header could be one of theirs: a Targa's colour map type, image type and
// pixel depth; a WBMP of type 0; a metafile without the placeable header
// (memory or disk metafile, header of nine words, version 1 or 3).
bool CouldBe(std::string_view format, const std::uint8_t* d, size_t n) {
  if (format == "tga") {
    if (n < 18 || d[1] > 1) return false;
    const int type = d[2], depth = d[16];
    const bool knownType = (type >= 1 && type <= 3) || (type >= 9 && type <= 11);
    return knownType &&
           (depth == 1 || depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
  }
  if (format == "wbmp") return n >= 4 && d[0] == 0 && (d[1] & 0x7F) == 0;
  if (format == "wmf")
    return n >= 18 && (Le16(d) == 1 || Le16(d) == 2) && Le16(d + 2) == 9 &&
           (Le16(d + 4) == 0x0100 || Le16(d + 4) == 0x0300);
  return false;
}

}  // namespace

std::string_view PictureFormatOf(std::string_view extension, const std::uint8_t* data, size_t size) {
  if (data == nullptr) return {};
  for (const Signature& s : kSignatures) {
    if (StartsWith(data, size, s.bytes)) return s.format;
  }
  if (const char* format = LooseSignature(data, size)) return format;
  for (const std::string_view format : {"tga", "wbmp", "wmf"}) {
    if (extension == format && CouldBe(format, data, size)) return format;
  }
  return {};
}

}  // namespace platform::image_detail
