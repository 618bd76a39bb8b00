#include "engine/objects/dib_bitmap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>

#include "engine/core/label_units.h"
#include "engine/objects/object_imaging.h"
#include "platform/base/muldiv.h"
#include "platform/image/decoded_image.h"
#include "platform/image/picture_reducer.h"

using platform::UString;
using platform::UStringView;

namespace {

// The largest destination a single drawing makes (pixels); beyond it the
// drawing is refused rather than allocating without end.
constexpr long long kMaxDrawPixels = 64LL * 1024 * 1024;
// The largest stretched picture kept between draws (16 MB of pixels).
constexpr long long kMaxKeptStretchPixels = 4LL * 1024 * 1024;

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
int Le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

int ColourCountFor(int bitCount) {
  return bitCount <= 8 ? 1 << bitCount : 0;
}

// One pixel's stored value within its row: a palette index for 1, 4 and 8
// bits, the pixel's bytes (little-endian) for 16, 24 and 32 bits.
std::uint32_t GetPixel(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0Fu;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default:
      return Le32(row + 4 * static_cast<size_t>(x));
  }
}

// The colour of a stored pixel value: from the colour table for 1, 4 and
// 8 bits, 5-5-5 widened to 8 bits a channel for 16, blue, green and red
// bytes for 24 and 32.
platform::ColorRef ColourOf(std::uint32_t v, int bits, const std::uint8_t* table) {
  if (bits <= 8) {
    const std::uint8_t* q = table + 4 * v;
    return platform::Rgb(q[2], q[1], q[0]);
  }
  if (bits == 16) {
    auto widen = [](std::uint32_t c) { return static_cast<int>((c << 3) | (c >> 2)); };
    return platform::Rgb(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31));
  }
  return platform::Rgb(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                       static_cast<int>(v & 0xFF));
}

void SetPixel(std::uint8_t* row, int x, int bits, std::uint32_t v) {
  switch (bits) {
    case 1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>((v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      std::uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F))
                  : static_cast<std::uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
      break;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(v);
      break;
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(v);
      row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<std::uint8_t>(v);
      row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      break;
    default:
      Put32(row + 4 * static_cast<size_t>(x), v);
      break;
  }
}

// A picture header's resolution up to this many pixels per metre means
// "not set": the picture counts as made for a screen of kScreenDpi.
constexpr int kUnsetPelsPerMeter = 960;
constexpr int kScreenDpi = 96;
// Hundredths of a millimetre per metre.
constexpr int kHimetricPerMetre = 100000;

// Physical length (0.01 mm) of a number of pixels at a resolution in pixels
// per metre; 96 dots per inch when the resolution is at most 960.
int PhysicalLength(int pixels, int pelsPerMeter) {
  if (pelsPerMeter <= kUnsetPelsPerMeter) return units::DotsToHimetric(pixels, kScreenDpi);
  return platform::MulDiv(pixels, kHimetricPerMetre, pelsPerMeter);
}

// The quarter turns a picture can take.
constexpr int kQuarterTurns = 4;
constexpr int kQuarterTurnDegrees = 90;

// The placeholder turned by a number of degrees (0, 90, 180 or 270), made
// once per process on first use and shared from then on: every picture
// object starts with the placeholder and turns it to its rotation on every
// open, and turning 230 KB of pixels costs more than reading the template.
// Four blocks at most; the holders copy one before changing it.
std::shared_ptr<DibBlock> PlaceholderTurnedBy(int turn) {
  static std::array<std::once_flag, kQuarterTurns> made;
  static std::array<std::shared_ptr<DibBlock>, kQuarterTurns> blocks;
  const size_t index = static_cast<size_t>(turn / kQuarterTurnDegrees);
  std::call_once(made[index], [index, turn] {
    if (turn == 0) {
      blocks[index] = std::make_shared<DibBlock>(MakePlaceholderPicture());
      return;
    }
    // Turned the way any picture is, so that the result is the same.
    CDibBitmap work;
    work.Attach(*PlaceholderTurnedBy(0));
    work.Rotate(turn);
    blocks[index] = std::make_shared<DibBlock>(work.Block());
  });
  return blocks[index];
}

}  // namespace

long long BytesPerRow(long long width, int bitCount) {
  long long bytes;
  switch (bitCount) {
    case 1:
      bytes = (width + 7) / 8;
      break;
    case 4:
      bytes = (width + 1) / 2;
      break;
    case 16:
      bytes = 2 * width;
      break;
    case 24:
      bytes = 3 * width;
      break;
    case 32:
      bytes = 4 * width;
      break;
    default:
      bytes = width;
      break;
  }
  return (bytes + 3) / 4 * 4;
}

bool IsValidDibBlock(const std::uint8_t* d, size_t size) {
  if (d == nullptr || size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  if (Le32(d + 14) != 40) return false;
  const long long width = static_cast<std::int32_t>(Le32(d + 18));
  const long long height = static_cast<std::int32_t>(Le32(d + 22));
  const int planes = Le16(d + 26), bits = Le16(d + 28);
  if (planes != 1 || Le32(d + 30) != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (width <= 0 || height <= 0 || width * height > platform::kMaxDecodedPixels) return false;
  const long long offset = 54 + 4LL * ColourCountFor(bits);
  if (Le32(d + 10) != offset) return false;
  return offset + BytesPerRow(width, bits) * height <= static_cast<long long>(size);
}

CDibBitmap::CDibBitmap() = default;
CDibBitmap::~CDibBitmap() = default;

void CDibBitmap::Reset() {
  PixelsChanged();
  m_block.reset();
  m_placeholderTurn = -1;
  m_path.clear();
  m_loadFault = platform::PictureFault::kNone;
  m_fileSize = m_keptSize = {};
  m_status = m_colorTableSize = m_physicalWidth = m_physicalHeight = m_rotationAngle = 0;
  m_width = m_height = m_planes = m_bitCount = m_colorCount = m_x = m_y = 0;
}

void CDibBitmap::Free() {
  PixelsChanged();
  m_block.reset();
  m_placeholderTurn = -1;
  m_path.clear();
  m_rotationAngle = 0;
}

void CDibBitmap::ReadHeader() {
  const std::uint8_t* d = m_block->data();
  m_width = static_cast<int>(Le32(d + 18));
  m_height = static_cast<int>(Le32(d + 22));
  m_planes = Le16(d + 26);
  m_bitCount = Le16(d + 28);
  m_colorCount = ColourCountFor(m_bitCount);
  m_colorTableSize = 4 * m_colorCount;
  m_physicalWidth = PhysicalLength(m_width, static_cast<int>(Le32(d + 38)));
  m_physicalHeight = PhysicalLength(m_height, static_cast<int>(Le32(d + 42)));
  m_status = kOk;
}

bool CDibBitmap::Attach(DibBlock block) {
  Free();
  if (!IsValidDibBlock(block.data(), block.size())) {
    m_status = kNoImage;
    return false;
  }
  m_block = std::make_shared<DibBlock>(std::move(block));
  ReadHeader();
  return true;
}

bool CDibBitmap::LoadFile(const UString& path, const platform::PictureBound& bound) {
  if (path.empty() || Holds(path, bound)) return true;
  // The path is kept even when the file holds no picture.
  platform::PictureFault fault = platform::PictureFault::kNone;
  platform::KeptSize file;
  const bool loaded = Attach(LoadImageFile(path, bound, &fault, &file));
  m_path = path;
  m_loadFault = loaded ? platform::PictureFault::kNone : fault;
  m_fileSize = loaded ? file : platform::KeptSize{};
  m_keptSize = loaded ? platform::KeptSize{m_width, m_height} : platform::KeptSize{};
  return loaded;
}

bool CDibBitmap::Holds(const UString& path, const platform::PictureBound& bound) const {
  if (!HasImage() || path != m_path) return false;
  // A picture kept smaller than its file is read again when the bound now
  // keeps more of it (its label went to a printer of higher resolution).
  if (m_fileSize.width <= m_keptSize.width && m_fileSize.height <= m_keptSize.height) return true;
  const bool sampled = m_bitCount < 8;
  const platform::KeptSize now =
      platform::KeptPictureSize(m_fileSize.width, m_fileSize.height, bound, sampled);
  return now.width <= m_keptSize.width && now.height <= m_keptSize.height;
}

bool CDibBitmap::LoadResource(int id) {
  Free();
  if (id != kPlaceholderResource) {
    m_status = kNoImage;
    return false;
  }
  HoldPlaceholder(0);
  return true;
}

void CDibBitmap::HoldPlaceholder(int turn) {
  PixelsChanged();
  m_block = PlaceholderTurnedBy(turn);
  m_placeholderTurn = turn;
  ReadHeader();
}

const DibBlock& CDibBitmap::Block() const {
  static const DibBlock kNoBlock;
  return m_block != nullptr ? *m_block : kNoBlock;
}

DibBlock* CDibBitmap::OwnBlock() {
  if (m_block.use_count() > 1) {
    // Shared blocks are never changed, so a holder that lets go while this
    // runs only costs a copy that was not needed.
    try {
      m_block = std::make_shared<DibBlock>(*m_block);
    } catch (const std::bad_alloc&) {
      m_status = kCannotAllocate;
      return nullptr;
    }
  }
  m_placeholderTurn = -1;
  return m_block.get();
}

bool CDibBitmap::NeedImage() {
  if (!HasImage()) {
    m_status = kNoImage;
    return false;
  }
  return true;
}

int CDibBitmap::RowBytes() const {
  return static_cast<int>(BytesPerRow(m_width, m_bitCount));
}

platform::Bitmap32 CDibBitmap::ToBitmap32() const {
  if (!HasImage()) return {};
  platform::Bitmap32 out(m_width, m_height);
  const std::uint8_t* table = m_block->data() + 54;
  const int rowBytes = RowBytes();
  for (int y = 0; y < m_height; ++y) {
    const std::uint8_t* row = Pixels() + static_cast<size_t>(m_height - 1 - y) * rowBytes;
    std::uint32_t* dst = out.row(y);
    for (int x = 0; x < m_width; ++x)
      dst[x] = platform::ColorToPixel(ColourOf(GetPixel(row, x, m_bitCount), m_bitCount, table));
  }
  return out;
}

platform::Bitmap32 CDibBitmap::ToBitmap32Within(const platform::PictureBound& bound) const {
  if (!HasImage()) return {};
  const platform::KeptSize kept = platform::KeptPictureSize(m_width, m_height, bound);
  if (kept.width == m_width && kept.height == m_height) return ToBitmap32();
  // The rows go to the reducer top-down, in its form: palette indexes, or
  // red, green and blue.
  platform::DecodedImage form;
  form.width = m_width;
  form.height = m_height;
  const bool palette = m_bitCount <= 8;
  form.bitCount = palette ? m_bitCount : 24;
  if (palette) {
    const std::uint8_t* table = m_block->data() + 54;
    for (int i = 0; i < ColourCountFor(m_bitCount); ++i)
      form.palette.push_back(ColourOf(static_cast<std::uint32_t>(i), m_bitCount, table));
  }
  platform::PictureReducer reducer(form, kept.width, kept.height, false);
  std::vector<std::uint8_t> converted(static_cast<size_t>(m_width) * (palette ? 1 : 3));
  const int rowBytes = RowBytes();
  for (int y = 0; y < m_height; ++y) {
    if (!reducer.WantsRow(y)) continue;
    const std::uint8_t* row = Pixels() + static_cast<size_t>(m_height - 1 - y) * rowBytes;
    for (int x = 0; x < m_width; ++x) {
      const std::uint32_t v = GetPixel(row, x, m_bitCount);
      if (palette) {
        converted[static_cast<size_t>(x)] = static_cast<std::uint8_t>(v);
        continue;
      }
      const platform::ColorRef c = ColourOf(v, m_bitCount, nullptr);
      std::uint8_t* p = &converted[3 * static_cast<size_t>(x)];
      p[0] = static_cast<std::uint8_t>(platform::RedOf(c));
      p[1] = static_cast<std::uint8_t>(platform::GreenOf(c));
      p[2] = static_cast<std::uint8_t>(platform::BlueOf(c));
    }
    reducer.AddRow(y, converted.data());
  }
  platform::DecodedImage small;
  if (!reducer.Finish(small)) return ToBitmap32();
  platform::Bitmap32 out(small.width, small.height);
  for (int y = 0; y < small.height; ++y) {
    std::uint32_t* dst = out.row(y);
    for (int x = 0; x < small.width; ++x) dst[x] = platform::ColorToPixel(small.PixelColor(x, y));
  }
  return out;
}

// The FlipImage direction a mirror mode asks for at a rotation, or -1 for
// none.
int CDibBitmap::FlipFor(int mirrorMode, int rotation) {
  if (rotation < 0 || rotation > 3) return -1;
  const bool quarter = rotation == 1 || rotation == 3;
  if (mirrorMode == 1) return quarter ? 0 : 1;
  if (mirrorMode == 2) return quarter ? 1 : 0;
  return -1;
}

platform::Bitmap32 CDibBitmap::SampledBitmap32(int width, int height, int flip) const {
  if (!HasImage() || width <= 0 || height <= 0) return {};
  // The column and row each drawn pixel takes: the one at its centre, as
  // the colour-on-colour stretch picks it, in the flipped picture.
  auto centres = [](int length, int kept, bool reversed) {
    std::vector<int> at = platform::PartCentres(length, kept);
    if (reversed) {
      for (int& c : at) c = length - 1 - c;
    }
    return at;
  };
  const std::vector<int> columns = centres(m_width, width, flip == 1);
  const std::vector<int> rows = centres(m_height, height, flip == 0);
  const std::uint8_t* table = m_block->data() + 54;
  const int rowBytes = RowBytes();
  platform::Bitmap32 out(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row =
        Pixels() + static_cast<size_t>(m_height - 1 - rows[static_cast<size_t>(y)]) * rowBytes;
    std::uint32_t* dst = out.row(y);
    for (int x = 0; x < width; ++x)
      dst[x] = platform::ColorToPixel(
          ColourOf(GetPixel(row, columns[static_cast<size_t>(x)], m_bitCount), m_bitCount, table));
  }
  return out;
}

const platform::Bitmap32& CDibBitmap::DrawnImage(int flip, bool blackWhite, int width, int height) {
  DrawnPixels& d = m_drawn;
  // Pictures drawn by their nearest pixel are sampled once, straight from
  // their pixels to the drawn size where that is smaller: a copy reduced
  // first and stretched after would sample them twice and lose lines
  // thinner than a dot. On a side the box is larger, the stretch repeats
  // the pixels.
  const bool sampled = m_bitCount < 8;
  const int imageWidth = sampled ? std::min(width, m_width) : 0;
  const int imageHeight = sampled ? std::min(height, m_height) : 0;
  if (d.imageValid && d.flip == flip && d.blackWhite == blackWhite && d.sourceWidth == m_width &&
      d.sourceHeight == m_height && d.sourceBitCount == m_bitCount && d.imageWidth == imageWidth &&
      d.imageHeight == imageHeight)
    return d.image;
  d = DrawnPixels{};
  if (sampled) {
    d.image = SampledBitmap32(imageWidth, imageHeight, flip);
  } else {
    d.image = ToBitmap32Within(m_drawBound);
    if (flip >= 0) FlipImage(d.image, flip != 0);
  }
  d.imageWidth = imageWidth;
  d.imageHeight = imageHeight;
  if (blackWhite) {
    // Onto one bit, pictures of few colours are mapped colour by colour to
    // the nearer of black and white.
    for (int row = 0; row < d.image.height(); ++row) {
      for (std::uint32_t& p : std::span(d.image.row(row), static_cast<size_t>(d.image.width()))) {
        p = platform::GreyLevel(platform::PixelToColor(p)) >= 128 ? 0xFFFFFFu : 0u;
      }
    }
  }
  d.flip = flip;
  d.blackWhite = blackWhite;
  d.sourceWidth = m_width;
  d.sourceHeight = m_height;
  d.sourceBitCount = m_bitCount;
  d.imageValid = true;
  return d.image;
}

const platform::Bitmap32& CDibBitmap::DrawnStretched(int width, int height, platform::StretchMode mode) {
  DrawnPixels& d = m_drawn;
  if (!d.stretchedValid || d.width != width || d.height != height || d.mode != mode) {
    d.stretched = platform::DeviceContext::StretchedCopy(d.image, width, height, mode);
    d.width = width;
    d.height = height;
    d.mode = mode;
    d.stretchedValid = true;
  }
  return d.stretched;
}

void CDibBitmap::PixelsChanged() {
  m_drawn = DrawnPixels{};
}

void CDibBitmap::SetDrawBound(const platform::PictureBound& bound) {
  if (bound == m_drawBound) return;
  m_drawBound = bound;
  PixelsChanged();
}

bool CDibBitmap::Draw(platform::DeviceContext& dc, int x, int y, int width, int height, bool transparent,
                      int mirrorMode, int rotation) {
  if (x != -1) m_x = x;
  if (y != -1) m_y = y;
  if (!NeedImage()) return false;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxDrawPixels) {
    m_status = kDrawIncomplete;
    return false;
  }
  // The pixels as drawn: the mirror mode works in the object's own frame,
  // so for a quarter-turned object mirroring and flipping trade places. They
  // are a copy, so the stored pixels never change, and the copy and its
  // stretch to the drawn size are kept for the next draw of the same kind
  // (a view redrawn, every label of a print) until the picture changes.
  const platform::Bitmap32& image =
      DrawnImage(FlipFor(mirrorMode, rotation), dc.IsMono() && m_bitCount < 8 && !transparent, width, height);
  // Drawing happens at the remembered position, so -1 repeats the last one.
  x = m_x;
  y = m_y;
  const platform::StretchMode mode =
      m_bitCount < 8 ? platform::StretchMode::kColorOnColor : platform::StretchMode::kHalftone;
  const platform::StretchMode oldMode = dc.SetStretchBltMode(mode);
  // A stretch larger than a screen's worth (a picture printed large) is
  // made for this draw only, so that a label object does not hold tens of
  // megabytes between prints.
  platform::Bitmap32 once;
  const bool keep = static_cast<long long>(width) * height <= kMaxKeptStretchPixels;
  const platform::Bitmap32& stretched =
      keep ? DrawnStretched(width, height, mode)
           : (once = platform::DeviceContext::StretchedCopy(image, width, height, mode));
  if (!transparent) {
    dc.DrawStretched(x, y, stretched, platform::RasterOp::kSrcCopy);
  } else {
    // The mask: light exactly where the picture is white.
    platform::MonoBitmap mask(width, height);
    {
      platform::DeviceContext maskDc(mask, dc.dpiX(), dc.dpiY());
      maskDc.SetBkColor(platform::Rgb(255, 255, 255));
      maskDc.SetStretchBltMode(platform::StretchMode::kColorOnColor);
      maskDc.StretchBlt(0, 0, width, height, image, 0, 0, image.width(), image.height(),
                        platform::RasterOp::kSrcCopy);
    }
    // Picture XOR destination, cleared where the mask is dark, XOR picture
    // again: the destination where the picture is white, the picture
    // elsewhere.
    const platform::ColorRef oldText = dc.SetTextColor(platform::Rgb(0, 0, 0));
    const platform::ColorRef oldBk = dc.SetBkColor(platform::Rgb(255, 255, 255));
    dc.DrawStretched(x, y, stretched, platform::RasterOp::kSrcInvert);
    dc.BitBlt(x, y, width, height, mask, 0, 0, platform::RasterOp::kSrcAnd);
    dc.DrawStretched(x, y, stretched, platform::RasterOp::kSrcInvert);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBk);
  }
  dc.SetStretchBltMode(oldMode);
  m_status = kOk;
  return true;
}

bool CDibBitmap::Rotate(int angle) {
  if (angle != 90 && angle != 180 && angle != 270) {
    m_status = kBadAngle;
    return false;
  }
  if (!NeedImage()) return false;
  PixelsChanged();
  if (m_placeholderTurn >= 0) {
    // The placeholder turned again is the placeholder at the sum of the
    // turns, which the cache holds.
    HoldPlaceholder((m_placeholderTurn + angle) % 360);
  } else if (angle == 180) {
    if (!Mirror() || !FlipVertical()) return false;
  } else {
    const int w = m_width, h = m_height, bits = m_bitCount;
    const long long newRowBytes = BytesPerRow(h, bits);
    const size_t header = 54 + static_cast<size_t>(m_colorTableSize);
    const size_t newSize = header + static_cast<size_t>(newRowBytes) * static_cast<size_t>(w);
    std::shared_ptr<DibBlock> turnedBlock;
    try {
      turnedBlock = std::make_shared<DibBlock>(newSize, 0);
    } catch (const std::bad_alloc&) {
      m_status = kCannotAllocate;
      return false;
    }
    DibBlock& turned = *turnedBlock;
    std::memcpy(turned.data(), m_block->data(), header);
    Put32(turned.data() + 2, static_cast<std::uint32_t>(newSize));
    Put32(turned.data() + 18, static_cast<std::uint32_t>(h));
    Put32(turned.data() + 22, static_cast<std::uint32_t>(w));
    Put32(turned.data() + 34, static_cast<std::uint32_t>(newRowBytes * w));
    // The resolution travels with its axis.
    Put32(turned.data() + 38, Le32(m_block->data() + 42));
    Put32(turned.data() + 42, Le32(m_block->data() + 38));
    const int oldRowBytes = RowBytes();
    const std::uint8_t* src = Pixels();
    std::uint8_t* dst = turned.data() + header;
    // Display coordinates (top row 0); stored rows run bottom-up. The new
    // picture is h wide and w high.
    for (int ny = 0; ny < w; ++ny) {
      std::uint8_t* dstRow = dst + static_cast<size_t>(w - 1 - ny) * static_cast<size_t>(newRowBytes);
      for (int nx = 0; nx < h; ++nx) {
        // 90: the top row becomes the left column read upwards; 270: it
        // becomes the right column read downwards.
        const int sx = angle == 90 ? w - 1 - ny : ny;
        const int sy = angle == 90 ? nx : h - 1 - nx;
        const std::uint8_t* srcRow = src + static_cast<size_t>(h - 1 - sy) * static_cast<size_t>(oldRowBytes);
        SetPixel(dstRow, nx, bits, GetPixel(srcRow, sx, bits));
      }
    }
    m_block = std::move(turnedBlock);
    std::swap(m_width, m_height);
    std::swap(m_physicalWidth, m_physicalHeight);
  }
  m_rotationAngle += angle;
  if (m_rotationAngle >= 360) m_rotationAngle -= 360;
  m_status = kOk;
  return true;
}

bool CDibBitmap::FlipVertical() {
  PixelsChanged();
  if (!NeedImage()) return false;
  DibBlock* block = OwnBlock();
  if (block == nullptr) return false;
  const size_t rowBytes = static_cast<size_t>(RowBytes());
  std::uint8_t* p = Pixels(*block);
  std::vector<std::uint8_t> buffer(rowBytes);
  for (int i = 0; i < m_height / 2; ++i) {
    std::uint8_t* a = p + static_cast<size_t>(i) * rowBytes;
    std::uint8_t* b = p + static_cast<size_t>(m_height - 1 - i) * rowBytes;
    std::memcpy(buffer.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, buffer.data(), rowBytes);
  }
  m_status = kOk;
  return true;
}

namespace {

// Byte values with their bit order reversed.
constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (v & (1 << bit)) r |= 0x80 >> bit;
    table[static_cast<size_t>(v)] = static_cast<std::uint8_t>(r);
  }
  return table;
}();

// Mirrors a row of width one-bit pixels (the first pixel in the top bit) a
// byte at a time: the bytes reversed with their bits, then shifted left by
// the unused bits at the row's end. The bits past the row's width keep
// their values. scratch holds at least the row's bytes.
void MirrorOneBitRow(std::uint8_t* row, int width, std::uint8_t* scratch) {
  const size_t used = (static_cast<size_t>(width) + 7) / 8;
  for (size_t i = 0; i < used; ++i) scratch[i] = kReversedBits[row[used - 1 - i]];
  const int pad = static_cast<int>(used * 8 - static_cast<size_t>(width));
  const std::uint8_t tail = row[used - 1];
  for (size_t i = 0; i < used; ++i) {
    const int next = i + 1 < used ? scratch[i + 1] : 0;
    row[i] = static_cast<std::uint8_t>(pad == 0 ? scratch[i] : (scratch[i] << pad) | (next >> (8 - pad)));
  }
  const std::uint8_t inside = static_cast<std::uint8_t>(0xFF << pad);
  row[used - 1] = static_cast<std::uint8_t>((row[used - 1] & inside) | (tail & ~inside));
}

}  // namespace

bool CDibBitmap::Mirror() {
  PixelsChanged();
  if (!NeedImage()) return false;
  DibBlock* block = OwnBlock();
  if (block == nullptr) return false;
  const size_t rowBytes = static_cast<size_t>(RowBytes());
  // Pixels of whole bytes swap as bytes; smaller ones one by one.
  const size_t pixelBytes = m_bitCount % 8 == 0 ? static_cast<size_t>(m_bitCount / 8) : 0;
  std::vector<std::uint8_t> scratch(m_bitCount == 1 ? rowBytes : 0);
  for (int y = 0; y < m_height; ++y) {
    std::uint8_t* row = Pixels(*block) + static_cast<size_t>(y) * rowBytes;
    if (pixelBytes != 0) {
      for (int a = 0, b = m_width - 1; a < b; ++a, --b)
        std::swap_ranges(row + a * pixelBytes, row + (a + 1) * pixelBytes, row + b * pixelBytes);
      continue;
    }
    if (m_bitCount == 1) {
      MirrorOneBitRow(row, m_width, scratch.data());
      continue;
    }
    for (int a = 0, b = m_width - 1; a < b; ++a, --b) {
      const std::uint32_t va = GetPixel(row, a, m_bitCount), vb = GetPixel(row, b, m_bitCount);
      SetPixel(row, a, m_bitCount, vb);
      SetPixel(row, b, m_bitCount, va);
    }
  }
  m_status = kOk;
  return true;
}

bool CDibBitmap::Invert() {
  PixelsChanged();
  if (!NeedImage()) return false;
  DibBlock* block = OwnBlock();
  if (block == nullptr) return false;
  const size_t rowBytes = static_cast<size_t>(RowBytes());
  switch (m_bitCount) {
    case 1:
      for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = Pixels(*block) + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < m_width; ++x) SetPixel(row, x, 1, GetPixel(row, x, 1) ^ 1u);
      }
      break;
    case 4:
    case 8:
      for (int i = 0; i < m_colorCount; ++i) {
        std::uint8_t* q = block->data() + 54 + 4 * i;
        for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(255 - q[c]);
      }
      break;
    case 24:
    case 32: {
      const size_t bytesPerPixel = m_bitCount / 8;
      for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = Pixels(*block) + static_cast<size_t>(y) * rowBytes;
        for (size_t i = 0; i < bytesPerPixel * static_cast<size_t>(m_width); ++i)
          row[i] = static_cast<std::uint8_t>(~row[i]);
      }
      break;
    }
    default:
      break;
  }
  m_status = kOk;
  return true;
}

void CDibBitmap::CopyFrom(const CDibBitmap& other) {
  if (&other == this) return;
  Free();
  m_status = other.m_status;
  m_colorTableSize = other.m_colorTableSize;
  m_physicalWidth = other.m_physicalWidth;
  m_physicalHeight = other.m_physicalHeight;
  m_rotationAngle = 0;
  m_width = other.m_width;
  m_height = other.m_height;
  m_planes = other.m_planes;
  m_bitCount = other.m_bitCount;
  m_colorCount = other.m_colorCount;
  m_x = other.m_x;
  m_y = other.m_y;
  // The copies share the pixels until one of them changes them.
  m_block = other.m_block;
  m_placeholderTurn = other.m_placeholderTurn;
  m_path = other.m_path;
  m_loadFault = other.m_loadFault;
  m_fileSize = other.m_fileSize;
  m_keptSize = other.m_keptSize;
}

bool CDibBitmap::IsSameAs(const CDibBitmap& o) const {
  if (&o == this) return true;
  if (m_width != o.m_width || m_height != o.m_height || m_planes != o.m_planes ||
      m_bitCount != o.m_bitCount || m_colorCount != o.m_colorCount || m_x != o.m_x || m_y != o.m_y ||
      m_colorTableSize != o.m_colorTableSize || m_physicalWidth != o.m_physicalWidth ||
      m_physicalHeight != o.m_physicalHeight) {
    return false;
  }
  if (HasImage() && o.HasImage() && m_block != o.m_block && *m_block != *o.m_block) return false;
  return m_path == o.m_path;
}

UString GetFileExtension(UStringView path) {
  const size_t dot = path.rfind(u'.');
  if (dot == UStringView::npos) return {};
  return UString(path.substr(dot + 1));
}

int ImageTypeFromExtension(UStringView ext) {
  static const struct {
    const char16_t* extension;
    int type;
  } kTypes[] = {{u"bmp", 1},  {u"gif", 2},  {u"jpg", 3},  {u"jpeg", 3}, {u"png", 4},  {u"ico", 5},
                {u"tif", 6},  {u"tiff", 6}, {u"tga", 7},  {u"pcx", 8},  {u"wbmp", 9}, {u"wmf", 10},
                {u"emf", 10}, {u"jp2", 11}, {u"j2k", 11}, {u"jpc", 12}, {u"j2c", 12}, {u"pgx", 13},
                {u"pnm", 14}, {u"pgm", 14}, {u"ppm", 14}, {u"ras", 15}};
  for (const auto& t : kTypes) {
    if (ext == t.extension) return t.type;
  }
  return 0;
}

DibBlock LoadImageFile(const UString& path, const platform::PictureBound& bound,
                       platform::PictureFault* fault, platform::KeptSize* fileSize) {
  platform::PictureFault why = platform::PictureFault::kNone;
  if (fault == nullptr) fault = &why;
  // A zero inside the path would cut it short on its way to the system and
  // open another file than the one named.
  *fault = platform::PictureFault::kNoFile;
  if (path.find(u'\0') != UString::npos) return {};
  const UString ext = platform::ToLower(GetFileExtension(path));
  *fault = platform::PictureFault::kUnknownFormat;
  if (ext.empty() || ImageTypeFromExtension(ext) == 0) return {};
  std::optional<platform::DecodedImage> image =
      platform::DecodeImageFile(platform::ToUtf8(path).c_str(), platform::ToUtf8(ext), bound, fault);
  if (!image) return {};
  if (fileSize != nullptr) *fileSize = {image->fileWidth, image->fileHeight};
  // A reduced picture keeps the physical size of the file's: its resolution
  // is the file's (or the screen's where the file gives none) scaled by the
  // reduction, never so low that it would read as no resolution.
  auto keptResolution = [](int pels, int pixels, int filePixels) {
    if (filePixels <= pixels || pixels <= 0) return pels;
    const int physical = PhysicalLength(filePixels, pels);
    if (physical <= 0) return pels;
    return std::max(kUnsetPelsPerMeter + 1, platform::MulDiv(pixels, kHimetricPerMetre, physical));
  };
  image->xPelsPerMeter = keptResolution(image->xPelsPerMeter, image->width, image->fileWidth);
  image->yPelsPerMeter = keptResolution(image->yPelsPerMeter, image->height, image->fileHeight);
  // A transparent colour shows as white: in a palette picture its entry
  // becomes white, in a colour picture every pixel of that colour.
  const platform::ColorRef white = platform::Rgb(255, 255, 255);
  if (image->transparentColor && *image->transparentColor != white) {
    if (image->IsPalette() && image->transparentIndex >= 0 &&
        static_cast<size_t>(image->transparentIndex) < image->palette.size()) {
      image->palette[static_cast<size_t>(image->transparentIndex)] = white;
    } else if (!image->IsPalette()) {
      const platform::ColorRef key = *image->transparentColor;
      for (size_t i = 0; i + 2 < image->pixels.size(); i += 3) {
        std::uint8_t* p = image->pixels.data() + i;
        if (platform::Rgb(p[0], p[1], p[2]) == key) p[0] = p[1] = p[2] = 255;
      }
    }
  }
  return platform::EncodeBmp(*image);
}

DibBlock MakePlaceholderPicture() {
  // A framed landscape (sky, sun, two hills) on light grey, drawn by
  // formula so that it needs no file.
  constexpr int kW = 300, kH = 255;
  platform::DecodedImage picture;
  picture.width = kW;
  picture.height = kH;
  picture.bitCount = 24;
  picture.xPelsPerMeter = picture.yPelsPerMeter = 2834;  // 72 dots per inch
  picture.pixels.resize(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      int r = 236, g = 236, b = 236;
      const bool frame = x < 20 || x >= kW - 20 || y < 20 || y >= kH - 20;
      const bool border = x < 4 || x >= kW - 4 || y < 4 || y >= kH - 4;
      if (border) {
        r = g = b = 128;
      } else if (!frame) {
        r = 200, g = 225, b = 245;  // sky
        const int sx = x - 220, sy = y - 70;
        if (sx * sx + sy * sy <= 24 * 24) r = 250, g = 200, b = 60;  // sun
        if (y > 235 - (90 - std::abs(x - 100)) && std::abs(x - 100) < 90) r = 110, g = 160, b = 90;
        if (y > 235 - (60 - std::abs(x - 200)) && std::abs(x - 200) < 60) r = 80, g = 130, b = 70;
      }
      std::uint8_t* p = picture.pixels.data() + (static_cast<size_t>(y) * kW + x) * 3;
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
    }
  }
  return platform::EncodeBmp(picture);
}
