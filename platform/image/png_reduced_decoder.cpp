// A PNG larger than its bound, read row by row through libpng into the
// picture reducer: an 8 KB file of 8192 x 8192 one-bit pixels costs the
// reduced picture and a row, never the 64 million pixels of the whole.
//
// The rows reach the reducer in the form GraphicsMagick gives such a
// picture, so that a picture reduced here and one decoded whole and then
// reduced come out alike: palette pictures without transparency keep their
// palette (as many bits as its entries need), grey pictures without
// transparency become a palette of their grey levels, and every other
// picture becomes colour of 8 bits a channel laid over white.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>

#include "platform/image/image_decoders_internal.h"
#include "platform/image/picture_reducer.h"

namespace platform::image_detail {

namespace {

struct MemoryReader {
  const std::uint8_t* data;
  size_t size;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > in->size - in->at) png_error(png, "file ends early");
  std::memcpy(out, in->data + in->at, length);
  in->at += length;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void Quiet(png_structp, png_const_charp) {}

// How the rows are turned into the reducer's form.
enum class RowForm {
  kIndexes,  // palette indexes or grey levels, one byte each after packing
  kGrey,     // grey, one byte
  kRgbOver,  // red, green, blue and alpha, laid over white
  kRgb,      // red, green and blue
};

struct Header {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  int indexes = 256;  // palette entries or grey levels an index may name
};

// libpng with its errors turned into a false return. Only plain data lives
// in the frames that call it, so the jump leaves nothing undestroyed.
struct Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemoryReader reader{};
  Png(const std::uint8_t* data, size_t size) : reader{data, size, 0} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~Png() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;
};

// Reads the chunks before the pixels, fills the form (size, palette,
// transparency, resolution) and sets libpng's transforms for the row form.
bool ReadHeader(Png& p, Header& h, DecodedImage& form, RowForm& rows, int& channels, PictureFault& fault) {
  png_structp png = p.png;
  png_infop info = p.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &p.reader, ReadFromMemory);
  // GraphicsMagick's limits on a side.
  png_set_user_limits(png, 65535, 65535);
  png_read_info(png, info);
  png_get_IHDR(png, info, &h.width, &h.height, &h.depth, &h.colourType, &h.interlace, nullptr, nullptr);
  if (!SizeWithinStreamLimits(h.width, h.height)) {
    fault = PictureFault::kTooManyPixels;
    return false;
  }
  form.width = static_cast<int>(h.width);
  form.height = static_cast<int>(h.height);
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit) != 0 && unit == PNG_RESOLUTION_METER && resX <= 10000000 &&
      resY <= 10000000) {
    form.xPelsPerMeter = static_cast<int>(resX);
    form.yPelsPerMeter = static_cast<int>(resY);
  }
  png_bytep alphas = nullptr;
  int transparentCount = 0;
  png_color_16p key = nullptr;
  const bool hasTrns = png_get_tRNS(png, info, &alphas, &transparentCount, &key) != 0;
  if (h.colourType == PNG_COLOR_TYPE_PALETTE && !hasTrns) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) == 0 || count < 1 || count > 256) return false;
    h.indexes = count;
    form.bitCount = PaletteBitsFor(count);
    form.palette.assign(size_t{1} << form.bitCount, Rgb(0, 0, 0));
    for (int i = 0; i < count; ++i)
      form.palette[static_cast<size_t>(i)] = Rgb(entries[i].red, entries[i].green, entries[i].blue);
    if (h.depth < 8) png_set_packing(png);
    rows = RowForm::kIndexes;
  } else if (h.colourType == PNG_COLOR_TYPE_GRAY && h.depth <= 8 && !hasTrns) {
    h.indexes = 1 << h.depth;
    SetGreyLevels(form, h.indexes, false);
    if (h.depth < 8) png_set_packing(png);
    rows = RowForm::kIndexes;
  } else {
    // Sixteen bits rounded to eight, a key colour made transparent, then
    // laid over white; a grey picture with transparency becomes colour, as
    // GraphicsMagick has it.
    png_set_expand(png);
    png_set_scale_16(png);
    const bool colour = (h.colourType & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (h.colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
    if (!colour && alpha) png_set_gray_to_rgb(png);
    if (!colour && !alpha) {
      SetGreyPalette(form, 8);
      rows = RowForm::kGrey;
    } else {
      form.bitCount = 24;
      rows = alpha ? RowForm::kRgbOver : RowForm::kRgb;
    }
  }
  png_read_update_info(png, info);
  channels = png_get_channels(png, info);
  const int expected = rows == RowForm::kIndexes || rows == RowForm::kGrey ? 1
                       : rows == RowForm::kRgb                             ? 3
                                                                           : 4;
  return channels == expected && png_get_bit_depth(png, info) == 8;
}

int OverWhite(int c, int alpha) {
  return (c * alpha + 255 * (255 - alpha) + 127) / 255;
}

// One row of `count` pixels from libpng's form into the reducer's; false
// for an index past the palette's entries (a damaged picture, as the whole
// decoder holds it).
bool ToReducerForm(RowForm form, int indexes, const std::uint8_t* in, std::uint8_t* out, size_t count) {
  switch (form) {
    case RowForm::kIndexes:
      if (count > 0 && *std::max_element(in, in + count) >= indexes) return false;
      std::memcpy(out, in, count);
      break;
    case RowForm::kGrey:
      std::memcpy(out, in, count);
      break;
    case RowForm::kRgb:
      std::memcpy(out, in, count * 3);
      break;
    case RowForm::kRgbOver:
      for (size_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < 3; ++c)
          out[3 * i + c] = static_cast<std::uint8_t>(OverWhite(in[4 * i + c], in[4 * i + 3]));
      }
      break;
  }
  return true;
}

// Every row of every pass into the reducer. Rows of an interlaced picture
// come pass by pass, each pass a smaller picture of its own.
bool ReadRows(Png& p, const Header& h, RowForm form, std::uint8_t* row, std::uint8_t* converted,
              PictureReducer& reducer) {
  png_structp png = p.png;
  if (setjmp(png_jmpbuf(png))) return false;
  if (h.interlace == PNG_INTERLACE_NONE) {
    for (png_uint_32 y = 0; y < h.height; ++y) {
      png_read_row(png, row, nullptr);
      if (!reducer.WantsRow(static_cast<int>(y))) continue;
      if (!ToReducerForm(form, h.indexes, row, converted, h.width)) return false;
      reducer.AddRow(static_cast<int>(y), converted);
    }
    return true;
  }
  for (int pass = 0; pass < 7; ++pass) {
    const png_uint_32 columns = PNG_PASS_COLS(h.width, pass), rows = PNG_PASS_ROWS(h.height, pass);
    if (columns == 0 || rows == 0) continue;
    for (png_uint_32 i = 0; i < rows; ++i) {
      png_read_row(png, row, nullptr);
      if (!reducer.WantsRow(static_cast<int>(PNG_ROW_FROM_PASS_ROW(i, pass)))) continue;
      if (!ToReducerForm(form, h.indexes, row, converted, columns)) return false;
      reducer.AddPassRow(static_cast<int>(PNG_ROW_FROM_PASS_ROW(i, pass)),
                         static_cast<int>(PNG_COL_FROM_PASS_COL(0, pass)),
                         static_cast<int>(PNG_PASS_COL_OFFSET(pass)), static_cast<int>(columns), converted);
    }
  }
  return true;
}

}  // namespace

bool PngSize(const std::uint8_t* data, size_t size, int& width, int& height) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data == nullptr || size < 24 || std::memcmp(data, kSignature, 8) != 0 ||
      std::memcmp(data + 12, "IHDR", 4) != 0) {
    return false;
  }
  auto be32 = [data](size_t at) {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
           (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
  };
  const std::uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

std::optional<DecodedImage> DecodePngReduced(const std::uint8_t* data, size_t size, const PictureBound& bound,
                                             PictureFault& fault) {
  fault = PictureFault::kDamaged;
  Png p(data, size);
  if (p.png == nullptr || p.info == nullptr) return std::nullopt;
  Header h;
  DecodedImage form;
  RowForm rows = RowForm::kIndexes;
  int channels = 0;
  if (!ReadHeader(p, h, form, rows, channels, fault)) return std::nullopt;
  const KeptSize kept =
      KeptPictureSize(form.width, form.height, bound, form.IsPalette() && form.bitCount < 8);
  if (!SizeWithinLimits(kept.width, kept.height)) {
    fault = PictureFault::kTooManyPixels;
    return std::nullopt;
  }
  PictureReducer reducer(form, kept.width, kept.height, h.interlace != PNG_INTERLACE_NONE);
  const size_t pixelBytes = form.IsPalette() ? 1 : 3;
  std::vector<std::uint8_t> row(png_get_rowbytes(p.png, p.info));
  std::vector<std::uint8_t> converted(static_cast<size_t>(form.width) * pixelBytes);
  if (row.size() < static_cast<size_t>(form.width) * static_cast<size_t>(channels)) return std::nullopt;
  if (!ReadRows(p, h, rows, row.data(), converted.data(), reducer)) return std::nullopt;
  DecodedImage out;
  if (!reducer.Finish(out)) return std::nullopt;
  return out;
}

}  // namespace platform::image_detail
