// The decoders behind DecodeImage, one per library. Each returns an empty
// result for anything it cannot read; none throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/image/decoded_image.h"

namespace platform::image_detail {

// The module that holds the GraphicsMagick decoder, beside the platform
// library, and the entry of its table of calls.
inline constexpr char kGraphicsMagickModule[] = "libmirovad-graphicsmagick.so";
inline constexpr char kGraphicsMagickCallsEntry[] = "MirovadGraphicsMagickCalls";
struct GraphicsMagickCalls {
  // True with the picture in *out; magick names the coder. A JPEG larger
  // than the bound is decoded at the smallest of its scales (1/2, 1/4,
  // 1/8) that still holds the bound's kept size; out->fileWidth and
  // fileHeight give the file's own size. False with the reason in *fault.
  bool (*decode)(const char* magick, const std::uint8_t* data, size_t size, const PictureBound* bound,
                 DecodedImage* out, PictureFault* fault);
};

// The format of a picture file's content, named by its usual lower-case
// extension ("png", "jpg", "tif", "j2k", ...): the one its signature
// names; for Targa, WBMP and metafiles without the placeable header, which
// have none, the file's own extension (lower case) when the header could
// be theirs. Empty when the content is of no format read here.
std::string_view PictureFormatOf(std::string_view extension, const std::uint8_t* data, size_t size);

// GraphicsMagick with the coder named by magick ("PNG", "GIF", ...); the
// first frame of a multi-frame file. Loads the module on first use. A
// picture the coder warns is cut short or corrupt is no picture.
std::optional<DecodedImage> DecodeWithGraphicsMagick(const char* magick, const std::uint8_t* data,
                                                     size_t size, const PictureBound& bound,
                                                     PictureFault& fault);
// A JPEG-2000 file: the JP2 box format or a bare code stream, told apart by
// their signatures. Empty for a damaged file, or with fault
// kTooManyPixels for one of more pixels than it may hold.
std::optional<DecodedImage> DecodeJpeg2000(const std::uint8_t* data, size_t size, PictureFault& fault);
// The size an IHDR chunk gives; false when the data does not begin as a PNG.
bool PngSize(const std::uint8_t* data, size_t size, int& width, int& height);
// A PNG read row by row and reduced to the bound as it is read; up to
// kMaxStreamedPixels. Empty with the reason in fault.
std::optional<DecodedImage> DecodePngReduced(const std::uint8_t* data, size_t size, const PictureBound& bound,
                                             PictureFault& fault);
// A TIFF read row by row through libtiff and reduced to the bound as it is
// read (in the GraphicsMagick module, which links libtiff); up to
// kMaxStreamedPixels when the bound bounds. False, out empty, when the
// file is not one this reader takes (tiles, samples apart, JPEG, alpha,
// ...): GraphicsMagick reads it whole. True when it was: out holds the
// picture, or is empty with the reason in fault for a damaged file (one
// whose pixels libtiff warns about counts as damaged).
bool DecodeTiffRows(const std::uint8_t* data, size_t size, const PictureBound& bound,
                    std::optional<DecodedImage>& out, PictureFault& fault);
// Whether a JPEG whose decode raised warnings is whole: read again with
// libjpeg (in the GraphicsMagick module, which links it), every warning
// judged; false where libjpeg had to make up data (a scan whose data ran
// out, garbled data, scans the file never holds) or failed. Stray bytes
// between segments, scan parameters a sequential decoder ignores, unknown
// versions and a missing end marker after the last scan's data leave it
// whole.
bool JpegIsWhole(const std::uint8_t* data, size_t size);
// A PGX file (one grey component, JPEG-2000 conformance format); fault as
// for DecodeJpeg2000.
std::optional<DecodedImage> DecodePgx(const std::uint8_t* data, size_t size, PictureFault& fault);

// Checks a picture size against the limits: both sides positive and the
// pixel count at most kMaxDecodedPixels.
bool SizeWithinLimits(long long width, long long height);
// The same against kMaxStreamedPixels, for pictures read by rows.
bool SizeWithinStreamLimits(long long width, long long height);

// Fills a palette picture's palette with 2^bits grey levels.
void SetGreyPalette(DecodedImage& image, int bits);

// The smallest palette depth (1, 4 or 8) that holds count colours.
int PaletteBitsFor(int count);

// Fills a palette picture's palette with `levels` grey levels, black to
// white (white to black when whiteIsZero), in the smallest depth that holds
// them; entries past the levels are black.
void SetGreyLevels(DecodedImage& image, int levels, bool whiteIsZero);

}  // namespace platform::image_detail
