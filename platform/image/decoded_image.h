// A picture decoded from a file, in the plain form the label engine turns
// into a device-independent bitmap: palette pictures of 1, 4 or 8 bits per
// pixel keep their palette and indexes, every other picture becomes 24-bit
// colour. The transparent colour of a picture that has one is reported
// beside the pixels, so that the caller decides what it becomes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gdi/raster.h"

namespace platform {

struct DecodedImage {
  int width = 0;
  int height = 0;
  // 1, 4 or 8 for palette pictures (palette has 2^bitCount entries), 24 for
  // colour pictures.
  int bitCount = 24;
  std::vector<ColorRef> palette;
  // Rows top-down without padding: one palette index per pixel for palette
  // pictures, red, green and blue bytes per pixel for colour pictures.
  // Packed pictures of 1 or 4 bits hold their indexes as a BMP row does
  // (the first pixel in the high bits), each row in whole bytes: a one-bit
  // picture of 64 million pixels kept at its own size costs 8 MB.
  std::vector<std::uint8_t> pixels;
  bool packed = false;
  // The picture's size in its file, of which the resolution speaks: larger
  // than width and height when the picture was reduced to a bound.
  int fileWidth = 0;
  int fileHeight = 0;
  // Resolution of the file's pixels; 0 when the file does not say.
  int xPelsPerMeter = 0;
  int yPelsPerMeter = 0;
  // The transparent colour: in a palette picture the palette index whose
  // pixels are transparent, in a colour picture the colour whose pixels are
  // all transparent (no opaque pixel has it). Pictures whose transparency
  // cannot be told by one colour arrive already laid over white.
  int transparentIndex = -1;
  std::optional<ColorRef> transparentColor;

  bool IsPalette() const { return bitCount <= 8; }
  // Bytes of one row of pixels.
  size_t RowBytes() const;
  // The palette index of pixel (x, y) of a palette picture.
  int IndexAt(int x, int y) const;
  // Red, green and blue of pixel (x, y), which must be inside the picture.
  ColorRef PixelColor(int x, int y) const;
};

// Why a picture file gave no picture.
enum class PictureFault {
  kNone,
  kNoFile,         // not there, or not readable
  kNotAFile,       // a folder, a device, a pipe or an empty file
  kFileTooLarge,   // more bytes than kMaxImageFileBytes
  kUnknownFormat,  // an extension no decoder on this platform reads
  kNotAPicture,    // content of no format a decoder here reads, whatever its extension
  kDamaged,        // of a format read here, but cut short or corrupt
  kTooManyPixels,  // more pixels than a decoder that reads it whole may hold
};

// The largest picture we hold (pixels), and the largest a decoder that
// reads the file whole may decode; larger ones are "no image". The limit
// keeps a hostile file from making the decoders allocate without end.
inline constexpr long long kMaxDecodedPixels = 64LL * 1024 * 1024;
// The largest picture read row by row (a PNG, a TIFF of strips) or at a
// smaller scale (a JPEG) while it is reduced to a bound: it costs the kept
// picture and a row, and a row of pixels read is a few nanoseconds, so a
// picture of 20000 x 20000 pixels reads in about a second.
inline constexpr long long kMaxStreamedPixels = 1024LL * 1024 * 1024;
// The largest picture file we read.
inline constexpr long long kMaxImageFileBytes = 256LL * 1024 * 1024;

// The most pixels a decoded picture is kept at; a larger one is reduced to
// fit (picture_reducer.h). Zero in the first two: kept as the file has it.
struct PictureBound {
  int maxSide = 0;          // either side
  long long maxPixels = 0;  // width x height
  // The most dots a box that draws the picture has along either side: the
  // pixel count never takes a side below it (or below the picture's own).
  int boxSide = 0;

  bool Bounds() const { return maxSide > 0 || maxPixels > 0; }
  bool operator==(const PictureBound&) const = default;
};

// The picture as a complete BMP file image: 14-byte file header, 40-byte
// info header, the full palette (2^bitCount entries) for palette pictures,
// rows bottom-up padded to 4 bytes, no compression. Empty for an empty or
// inconsistent picture.
std::vector<std::uint8_t> EncodeBmp(const DecodedImage& image);

// Decodes a whole picture file held in memory whose extension (compared
// without regard to case) names a picture format: bmp, gif, ico, jpg, jpeg,
// pcx, png, pnm, pgm, ppm, ras, tga, tif, tiff, wbmp and wmf go through
// GraphicsMagick, jp2, j2k, jpc and j2c through OpenJPEG, pgx through our
// own reader. The decoder is the one the content's signature names, as
// every common reader chooses (a PNG named .ico is read as a PNG); only
// Targa, WBMP and metafiles without the placeable header, which have no
// signature, are taken at their extension's word when their header could
// be theirs. Empty for emf (no decoder on this platform), any other
// extension, content of no format read here (kNotAPicture), a picture the
// decoder rejects, one whose decoder had to make up pixels the file does
// not hold (kDamaged), or one larger than kMaxDecodedPixels. A picture larger
// than the bound comes reduced to it (picture_reducer.h, KeptPictureSize);
// a PNG or a TIFF of strips is then read row by row and a JPEG at a smaller
// scale, never held at its own size, and may be as large as
// kMaxStreamedPixels. A TIFF of strips is always read by rows, so that its
// decoder's warnings of damaged data are heard. `fault`, when given, says
// why there is no picture. Never throws.
std::optional<DecodedImage> DecodeImage(std::string_view extension, const std::uint8_t* data, size_t size,
                                        const PictureBound& bound = {}, PictureFault* fault = nullptr);

// Reads and decodes a picture file. Only regular files of at most
// kMaxImageFileBytes are read; empty when the file cannot be read or does
// not decode, with the reason in `fault` when given.
std::optional<DecodedImage> DecodeImageFile(const char* path, std::string_view extension,
                                            const PictureBound& bound = {}, PictureFault* fault = nullptr);

// True when the extension names a format DecodeImage reads.
bool IsDecodableImageExtension(std::string_view extension);

}  // namespace platform
