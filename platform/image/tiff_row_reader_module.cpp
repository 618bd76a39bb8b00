// A TIFF read row by row through libtiff into the picture reducer, part of
// the GraphicsMagick module (which links libtiff with it): a one-bit G4 file
// of a few kilobytes that holds 64 million pixels costs the kept picture and
// a row. Every TIFF this reader takes comes through it, larger than its
// bound or not, because libtiff's warnings while it decodes the pixels (a
// strip cut short, a G4 code that makes no sense) mean a damaged picture,
// and GraphicsMagick lets them pass and draws what it could make of it. The rows reach the reducer in
// the form GraphicsMagick gives such a picture (grey and palette pictures
// of up to 8 bits keep their levels or palette as a palette, 16-bit samples
// are rounded to 8 bits as GraphicsMagick's are), so that a picture reduced
// here and one decoded whole and then reduced come out alike.
//
// Only the plain layouts are read here: strips (not tiles), the samples of
// a pixel together, unsigned samples, grey or palette of 1, 2, 4, 8 or 16
// bits and colour of 8 or 16 bits without alpha, in any compression but
// JPEG. GraphicsMagick reads any other file whole, as before.
//
// Rows come out as a whole-strip read gives them, as GraphicsMagick,
// ImageMagick and PIL read strips: libtiff's row reader decodes each
// compression the same way row by row or by strips, except PackBits, whose
// runs may cross the end of a row (the strip is one run of bytes); read by
// rows libtiff cuts such a run at the row's end and shifts every row after
// it. PackBits strips are therefore decoded here, each strip as one stream
// and a row at a time, so that a strip costs no more than a row.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/image/image_decoders_internal.h"
#include "platform/image/picture_reducer.h"

namespace platform::image_detail {

namespace {

struct Memory {
  const std::uint8_t* data;
  size_t size;
  size_t at;
};

tmsize_t ReadMemory(thandle_t handle, void* out, tmsize_t length) {
  auto* m = static_cast<Memory*>(handle);
  if (length < 0) return -1;
  const size_t n = std::min(static_cast<size_t>(length), m->size - std::min(m->at, m->size));
  if (n > 0) std::memcpy(out, m->data + m->at, n);
  m->at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = m->at;
  if (whence == SEEK_END) base = m->size;
  if (offset > static_cast<toff_t>(m->size) || base + offset > static_cast<toff_t>(m->size))
    return static_cast<toff_t>(-1);
  m->at = static_cast<size_t>(base + offset);
  return m->at;
}

int CloseNothing(thandle_t) {
  return 0;
}

toff_t MemorySize(thandle_t handle) {
  return static_cast<Memory*>(handle)->size;
}

// libtiff reads the strips in place.
int MapMemory(thandle_t handle, void** base, toff_t* size) {
  auto* m = static_cast<Memory*>(handle);
  *base = const_cast<std::uint8_t*>(m->data);
  *size = m->size;
  return 1;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

int Quiet(TIFF*, void*, const char*, const char*, va_list) {
  return 1;  // handled: nothing is printed
}

// Warnings while the pixels are decoded. Before that libtiff warns of
// harmless things of the directory (an unknown tag, a count it corrects);
// while decoding, of data it had to make up. Old-style LZW codes and a
// strip without its end code decode whole all the same.
struct DecodeWarnings {
  bool decoding = false;
  bool damaged = false;
};

int NoteWarning(TIFF*, void* user, const char*, const char* format, va_list) {
  auto* warnings = static_cast<DecodeWarnings*>(user);
  const std::string_view text = format != nullptr ? format : "";
  const bool harmless = text.find("Old-style LZW codes") != std::string_view::npos ||
                        text.find("not terminated with EOI code") != std::string_view::npos;
  if (warnings->decoding && !harmless) warnings->damaged = true;
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// 16 bits to 8, rounded as GraphicsMagick scales its samples.
std::uint8_t To8(unsigned v) {
  return static_cast<std::uint8_t>((v + 128) / 257);
}

// Sample i of a row of 16-bit samples (libtiff gives them in the
// machine's order).
unsigned Sample16(const std::uint8_t* row, size_t i) {
  std::uint16_t v;
  std::memcpy(&v, row + 2 * i, sizeof v);
  return v;
}

// Pixels per metre from a resolution and its unit; 0 without a unit.
int PelsPerMeter(float resolution, int unit) {
  if (!(resolution > 0) || resolution > 1e7f) return 0;
  if (unit == RESUNIT_INCH) return static_cast<int>(std::lround(resolution * 10000.0 / 254.0));
  if (unit == RESUNIT_CENTIMETER) return static_cast<int>(std::lround(resolution * 100.0));
  return 0;
}

enum class Layout { kLevels, kGrey16, kRgb8, kRgb16 };

// The rows of a TIFF whose strips are compressed with PackBits, in order,
// each strip decoded as one stream. A run that goes past a strip's last
// row is left there, as a whole-strip read leaves it; a strip whose data
// ends before its last row, or that lies past the end of the file, is cut
// short. Samples of 16 bits come in the machine's order, as libtiff's row
// reader gives them.
class PackBitsRows {
 public:
  PackBitsRows(TIFF* tif, const Memory& file, std::uint32_t rowsPerStrip, bool reversedBits, bool swapShorts)
      : m_tif(tif),
        m_file(file),
        m_rowsPerStrip(rowsPerStrip),
        m_reversed(reversedBits ? TIFFGetBitRevTable(1) : nullptr),
        m_swapShorts(swapShorts) {}

  // Row y (the one after the row before) into line; false when the data
  // ran out before it was whole.
  bool Read(std::uint32_t y, std::uint8_t* line, size_t lineBytes) {
    if (y % m_rowsPerStrip == 0 && !StartStrip(y / m_rowsPerStrip)) return false;
    size_t filled = 0;
    while (filled < lineBytes) {
      if (m_repeat > 0) {
        const size_t n = std::min(m_repeat, lineBytes - filled);
        std::memset(line + filled, m_value, n);
        filled += n;
        m_repeat -= n;
      } else if (m_literal > 0) {
        const size_t n = std::min(m_literal, lineBytes - filled);
        if (n > m_left) return false;
        for (size_t i = 0; i < n; ++i) line[filled + i] = Next();
        filled += n;
        m_literal -= n;
      } else {
        if (m_left == 0) return false;
        const std::uint8_t header = Next();
        if (header < 128) {
          m_literal = size_t{header} + 1;
        } else if (header > 128) {
          if (m_left == 0) return false;
          m_repeat = 257 - size_t{header};
          m_value = Next();
        }  // 128 is no operation
      }
    }
    if (m_swapShorts) TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(line), lineBytes / 2);
    return true;
  }

 private:
  bool StartStrip(std::uint32_t strip) {
    m_repeat = m_literal = m_left = 0;
    if (strip >= TIFFNumberOfStrips(m_tif)) return false;
    const std::uint64_t offset = TIFFGetStrileOffset(m_tif, strip);
    const std::uint64_t count = TIFFGetStrileByteCount(m_tif, strip);
    if (offset > m_file.size || count > m_file.size - offset) return false;
    m_in = m_file.data + offset;
    m_left = static_cast<size_t>(count);
    return true;
  }

  // The next byte of the strip; a strip stored with its bits reversed
  // (fill order 2) is decoded as libtiff decodes it, reversed back first.
  std::uint8_t Next() {
    const std::uint8_t b = *m_in++;
    --m_left;
    return m_reversed != nullptr ? m_reversed[b] : b;
  }

  TIFF* m_tif;
  const Memory& m_file;
  std::uint32_t m_rowsPerStrip;
  const unsigned char* m_reversed;  // each byte's bits reversed, or null
  bool m_swapShorts;                // 16-bit samples in the other byte order
  const std::uint8_t* m_in = nullptr;
  size_t m_left = 0;
  size_t m_repeat = 0;   // bytes of a repeated run still to write
  size_t m_literal = 0;  // bytes of a literal run still to copy
  std::uint8_t m_value = 0;
};

}  // namespace

bool DecodeTiffRows(const std::uint8_t* data, size_t size, const PictureBound& bound,
                    std::optional<DecodedImage>& out, PictureFault& fault) {
  out.reset();
  fault = PictureFault::kDamaged;
  Memory memory{data, size, 0};
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return false;
  DecodeWarnings warnings;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), NoteWarning, &warnings);
  // No single allocation of libtiff's beyond the largest file we read (a
  // strip's data is never larger than its file).
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxImageFileBytes);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "r", &memory, ReadMemory, WriteNothing,
                                                          SeekMemory, CloseNothing, MemorySize, MapMemory,
                                                          UnmapNothing, options.get()));
  if (!tif) return false;
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG,
                format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE, unit = RESUNIT_INCH,
                fillOrder = FILLORDER_MSB2LSB;
  std::uint32_t rowsPerStrip = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1 ||
      TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
    return false;
  }
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_FILLORDER, &fillOrder);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  if (TIFFIsTiled(tif.get()) || format != SAMPLEFORMAT_UINT || compression == COMPRESSION_JPEG ||
      compression == COMPRESSION_OJPEG || (samples > 1 && planar != PLANARCONFIG_CONTIG) ||
      rowsPerStrip == 0) {
    return false;
  }
  Layout layout;
  DecodedImage form;
  form.width = static_cast<int>(width);
  form.height = static_cast<int>(height);
  if ((grey || photometric == PHOTOMETRIC_PALETTE) && samples == 1 &&
      (bits == 1 || bits == 2 || bits == 4 || bits == 8)) {
    layout = Layout::kLevels;
    const int levels = 1 << bits;
    SetGreyLevels(form, levels, photometric == PHOTOMETRIC_MINISWHITE);
    if (photometric == PHOTOMETRIC_PALETTE) {
      std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue) != 1) return false;
      for (int i = 0; i < levels; ++i)
        form.palette[static_cast<size_t>(i)] = Rgb(To8(red[i]), To8(green[i]), To8(blue[i]));
    }
  } else if (grey && samples == 1 && bits == 16) {
    layout = Layout::kGrey16;
    SetGreyPalette(form, 8);
  } else if (photometric == PHOTOMETRIC_RGB && samples == 3 && (bits == 8 || bits == 16)) {
    layout = bits == 8 ? Layout::kRgb8 : Layout::kRgb16;
    form.bitCount = 24;
  } else {
    return false;
  }
  // From here the file is ours: a damaged or oversized one gives no picture.
  const bool streamed = bound.Bounds() && SizeWithinStreamLimits(width, height);
  if (!SizeWithinLimits(width, height) && !streamed) {
    fault = PictureFault::kTooManyPixels;
    return true;
  }
  const KeptSize kept = KeptPictureSize(static_cast<int>(width), static_cast<int>(height), bound,
                                        form.IsPalette() && form.bitCount < 8);
  if (!SizeWithinLimits(kept.width, kept.height)) {
    fault = PictureFault::kTooManyPixels;
    return true;
  }
  float resolutionX = 0, resolutionY = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &resolutionX) == 1 &&
      TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &resolutionY) == 1) {
    form.xPelsPerMeter = PelsPerMeter(resolutionX, unit);
    form.yPelsPerMeter = PelsPerMeter(resolutionY, unit);
  }
  const tmsize_t lineBytes = TIFFScanlineSize(tif.get());
  const size_t pixelBytes = layout == Layout::kRgb8 || layout == Layout::kRgb16 ? 3 : 1;
  const size_t needed = (static_cast<size_t>(width) * samples * bits + 7) / 8;
  if (lineBytes <= 0 || static_cast<size_t>(lineBytes) < needed) return false;
  PictureReducer reducer(form, kept.width, kept.height, false);
  std::vector<std::uint8_t> line(static_cast<size_t>(lineBytes));
  std::vector<std::uint8_t> converted(static_cast<size_t>(width) * pixelBytes);
  std::optional<PackBitsRows> packBits;
  if (compression == COMPRESSION_PACKBITS)
    packBits.emplace(tif.get(), memory, rowsPerStrip, fillOrder == FILLORDER_LSB2MSB,
                     bits == 16 && TIFFIsByteSwapped(tif.get()) != 0);
  warnings.decoding = true;
  for (std::uint32_t y = 0; y < height; ++y) {
    const bool read = packBits ? packBits->Read(y, line.data(), line.size())
                               : TIFFReadScanline(tif.get(), line.data(), y, 0) == 1;
    if (!read || warnings.damaged) return true;
    if (!reducer.WantsRow(static_cast<int>(y))) continue;
    const std::uint8_t* in = line.data();
    switch (layout) {
      case Layout::kLevels:
        for (std::uint32_t x = 0; x < width; ++x) {
          const std::uint32_t bit = x * bits;
          converted[x] =
              static_cast<std::uint8_t>((in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
        }
        break;
      case Layout::kGrey16:
        for (std::uint32_t x = 0; x < width; ++x) {
          const std::uint8_t level = To8(Sample16(in, x));
          converted[x] =
              photometric == PHOTOMETRIC_MINISWHITE ? static_cast<std::uint8_t>(255 - level) : level;
        }
        break;
      case Layout::kRgb8:
        std::memcpy(converted.data(), in, converted.size());
        break;
      case Layout::kRgb16:
        for (size_t i = 0; i < converted.size(); ++i) converted[i] = To8(Sample16(in, i));
        break;
    }
    reducer.AddRow(static_cast<int>(y), converted.data());
  }
  DecodedImage picture;
  if (!warnings.damaged && reducer.Finish(picture)) out = std::move(picture);
  return true;
}

}  // namespace platform::image_detail
