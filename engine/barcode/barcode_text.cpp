#include "engine/barcode/barcode_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fonts/font.h"
#include "platform/fonts/font_library.h"
#include "platform/gdi/device_context.h"
#include "platform/text/codepage.h"
#include "platform/text/ustring.h"

namespace {

// Largest em size drawn. Label printers need a few hundred pixels at most;
// far larger sizes (from absurd module widths) would have the rasteriser
// build glyphs of gigabytes, so such lines are left out instead.
constexpr double kMaxEmPixels = 8192;
// Largest em size whose glyphs are kept between calls; larger lines are rare
// and drawn straight through a device context clipped to the image.
constexpr double kMaxCachedEmPixels = 256;

// Sizes refused before a font is made: any cell height or average width
// this large is far past kMaxEmPixels in every face, and the font's metrics
// are whole pixels that such sizes would overflow.
constexpr int kMaxLinePixels = 1 << 16;

// The line's font for a size, or a null font when there is nothing to draw
// (zero height, no font installed, a size past kMaxEmPixels).
platform::Font LineFont(BarcodeFontSpec line_font) {
  if (line_font.height == 0 || line_font.height < -kMaxLinePixels || line_font.height > kMaxLinePixels ||
      line_font.width < -kMaxLinePixels || line_font.width > kMaxLinePixels)
    return {};
  platform::LogFont lf;
  lf.height = line_font.height;
  lf.width = line_font.width;
  lf.weight = platform::kFwNormal;
  lf.charSet = platform::kDefaultCharset;
  lf.faceName = kBarcodeTextFace;
  platform::Font font = platform::Font::Create(lf);
  if (!font || font.emHeight() > kMaxEmPixels || font.emHeight() * font.xScale() > kMaxEmPixels) return {};
  return font;
}

// The widest an em of the font reaches across or down, in whole pixels.
int EmReach(const platform::Font& font) {
  return static_cast<int>(std::ceil(font.emHeight() * std::max(1.0, font.xScale())));
}

// The text in UTF-16; ASCII, all a symbol's line usually holds, is widened
// without a trip through the code page converter.
std::u16string WidenLine(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::u16string(text.begin(), text.end());
  return platform::AnsiToWide(text);
}

// Draws text with the top of its cell at (x, y) through a device context:
// onto a light strip that covers the cell, whose ink is then ANDed into the
// image, so the image keeps what lies between the glyphs and only the strip,
// not the whole image, makes the trip through the context's colour working
// copy. Ink stands out of the cell by side bearings, hinting or a fallback
// face's taller glyphs, never by a whole em.
void DrawThroughContext(platform::MonoBitmap& image, std::int64_t x, std::int64_t y, std::u16string_view text,
                        const platform::Font& font) {
  const std::int64_t margin = EmReach(font);
  const std::int64_t advance = font.TextExtent(text).cx;
  const std::int64_t left = std::max<std::int64_t>(0, x - margin);
  const std::int64_t right = std::min<std::int64_t>(image.width(), x + advance + margin);
  const std::int64_t top = std::max<std::int64_t>(0, y - margin);
  const std::int64_t bottom = std::min<std::int64_t>(image.height(), y + font.Metrics().height + margin);
  if (left >= right || top >= bottom) return;
  const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
  platform::MonoBitmap strip(w, h);
  {
    platform::DeviceContext dc(strip, 96, 96);
    dc.SelectFont(font);
    dc.SetBkMode(platform::kTransparent);
    dc.SetTextColor(platform::Rgb(0, 0, 0));
    dc.SetTextAlign(platform::kTaLeft | platform::kTaTop);
    dc.TextOut(static_cast<int>(x - left), static_cast<int>(y - top), text);
  }
  image.BitBlt(static_cast<int>(left), static_cast<int>(top), w, h, strip, 0, 0, platform::RasterOp::kSrcAnd);
}

// The widest ink whose rows are kept as machine words: a row shifted by up
// to seven pixels to its first byte still fits in one 64-bit word.
constexpr int kMaxWordInk = 57;

// One character's ink as the context draws it, cut to its bounding box; dx
// and dy place the box against the pen position and the cell's top. advance
// is the font's advance of the character, the step to the next one. Ink up
// to kMaxWordInk pixels wide also has its rows as words (bit 63 the box's
// left column, a set bit dark), so that drawing it takes a few word
// operations a row rather than a blit.
struct GlyphInk {
  platform::MonoBitmap bits;
  int dx = 0, dy = 0;
  int advance = 0;
  std::vector<std::uint64_t> dark_rows;
};

// Makes the ink's rows as words when it is narrow enough.
void KeepInkRows(GlyphInk& ink) {
  if (ink.bits.empty() || ink.bits.width() > kMaxWordInk) return;
  ink.dark_rows.assign(static_cast<std::size_t>(ink.bits.height()), 0);
  for (int y = 0; y < ink.bits.height(); ++y)
    for (int x = 0; x < ink.bits.width(); ++x)
      if (ink.bits.IsDark(x, y)) ink.dark_rows[static_cast<std::size_t>(y)] |= std::uint64_t{1} << (63 - x);
}

// Darkens the ink's pixels in the image with the box's top-left corner at
// (gx, gy), as a SRCAND blit of its bits would; pixels outside the image
// are dropped, and the padding bits at the end of each row stay light.
void StampInkRows(platform::MonoBitmap& image, const GlyphInk& ink, std::int64_t gx, std::int64_t gy) {
  const int width = image.width();
  // The first byte the box touches and the box's offset into it; a box
  // that starts left of the image loses the columns outside it.
  const std::int64_t first_byte = gx < 0 ? 0 : gx >> 3;
  const int shift = gx < 0 ? 0 : static_cast<int>(gx & 7);
  const int cut = gx < 0 ? static_cast<int>(-gx) : 0;  // at most the box's width
  // The image's columns from first_byte * 8 on: a set bit is inside it.
  const std::int64_t inside = width - first_byte * 8;
  const std::uint64_t columns = inside >= 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> inside);
  // The bytes the box's columns reach, as far as the row has them.
  const int reach = (shift + ink.bits.width() - cut + 7) / 8;
  const int bytes = static_cast<int>(std::min<std::int64_t>(reach, image.stride() - first_byte));
  const bool whole_word = image.stride() - first_byte >= 8;
  for (std::size_t r = 0; r < ink.dark_rows.size(); ++r) {
    const std::int64_t y = gy + static_cast<std::int64_t>(r);
    if (y < 0) continue;
    if (y >= image.height()) break;
    const std::uint64_t dark = ((ink.dark_rows[r] << cut) >> shift) & columns;
    std::uint8_t* row = image.row(static_cast<int>(y)) + first_byte;
    if (whole_word) {
      // The eight bytes as one word, the first byte most significant.
      std::uint64_t word;
      std::memcpy(&word, row, sizeof word);
      if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(__builtin_bswap64(word) & ~dark);
      else
        word &= ~dark;
      std::memcpy(row, &word, sizeof word);
      continue;
    }
    for (int k = 0; k < bytes; ++k) row[k] &= static_cast<std::uint8_t>(~(dark >> (56 - 8 * k)));
  }
}

// Draws one character alone and keeps its ink. Characters are drawn at
// whole-pixel pen positions without antialiasing, so a line put together
// from these is the line the context draws in one go.
std::unique_ptr<const GlyphInk> RenderGlyph(const platform::Font& font, std::u16string_view character) {
  auto ink = std::make_unique<GlyphInk>();
  ink->advance = font.TextExtent(character).cx;
  const int margin = EmReach(font);
  platform::MonoBitmap canvas(ink->advance + 2 * margin, font.Metrics().height + 2 * margin);
  DrawThroughContext(canvas, margin, margin, character, font);
  int x0 = canvas.width(), y0 = canvas.height(), x1 = 0, y1 = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.IsDark(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
  if (x0 >= x1) return ink;  // a space
  ink->bits = platform::MonoBitmap(x1 - x0, y1 - y0);
  ink->bits.BitBlt(0, 0, x1 - x0, y1 - y0, canvas, x0, y0, platform::RasterOp::kSrcCopy);
  ink->dx = x0 - margin;
  ink->dy = y0 - margin;
  KeepInkRows(*ink);
  return ink;
}

// The fonts of the line and their characters' ink, kept between calls
// because a label run draws the same few digits at the same size thousands
// of times. Bounded: everything goes when it grows past its limits.
class LineGlyphCache {
 public:
  // Builds the process's font store first, so that it is torn down after
  // the fonts kept here at exit.
  LineGlyphCache() { platform::FontLibrary::Instance(); }

  // Hands the ink of each of the text's characters at that size to `use`,
  // in order, while the cache holds it; false, with nothing handed, when
  // there is no font for the size or it is too large to keep. ASCII text,
  // all a symbol's line usually holds, is read as it is; other text in the
  // ANSI code page.
  template <class Use>
  bool Visit(BarcodeFontSpec line_font, std::string_view text, Use&& use) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::pair<int, int> key{line_font.height, line_font.width};
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      platform::Font font = LineFont(line_font);
      if (!font || font.emHeight() * std::max(1.0, font.xScale()) > kMaxCachedEmPixels) return false;
      if (fonts_.size() >= kMaxFonts) Clear();
      it = fonts_.emplace(key, Entry{std::move(font), {}, {}}).first;
    }
    Entry& entry = it->second;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      for (char c : text) {
        const GlyphInk*& known = entry.ascii[static_cast<unsigned char>(c)];
        if (known == nullptr) {
          const char16_t one = static_cast<unsigned char>(c);
          known = &Glyph(entry, one, std::u16string_view(&one, 1));
        }
        use(*known);
      }
      return true;
    }
    const std::u16string wide = platform::AnsiToWide(text);
    for (std::size_t i = 0; i < wide.size();) {
      std::size_t units = 1;
      const char32_t cp = platform::CodePointAt(wide, i, units);
      use(Glyph(entry, cp, std::u16string_view(wide).substr(i, units)));
      i += units;
    }
    return true;
  }

 private:
  static constexpr std::size_t kMaxFonts = 32;
  static constexpr std::size_t kMaxGlyphs = 2048;
  static constexpr std::size_t kAsciiCount = 128;

  struct Entry {
    platform::Font font;
    std::unordered_map<char32_t, std::unique_ptr<const GlyphInk>> glyphs;
    // The ASCII characters' ink in glyphs, found without a hash.
    std::array<const GlyphInk*, kAsciiCount> ascii;
  };

  // The kept ink of a character, drawn on first use. A full cache is
  // emptied first; what a caller was handed before has been used by then.
  const GlyphInk& Glyph(Entry& entry, char32_t cp, std::u16string_view character) {
    auto glyph = entry.glyphs.find(cp);
    if (glyph != entry.glyphs.end()) return *glyph->second;
    if (glyphCount_ >= kMaxGlyphs) {
      for (auto& [k, e] : fonts_) {
        e.glyphs.clear();
        e.ascii.fill(nullptr);
      }
      glyphCount_ = 0;
    }
    ++glyphCount_;
    return *entry.glyphs.emplace(cp, RenderGlyph(entry.font, character)).first->second;
  }

  void Clear() {
    fonts_.clear();
    glyphCount_ = 0;
  }

  std::mutex mutex_;
  std::map<std::pair<int, int>, Entry> fonts_;
  std::size_t glyphCount_ = 0;
};

LineGlyphCache& Cache() {
  static LineGlyphCache cache;
  return cache;
}

}  // namespace

int MeasureBarcodeText(std::string_view text, BarcodeFontSpec font) {
  if (text.empty() || font.height == 0) return 0;
  std::int64_t width = 0;
  if (Cache().Visit(font, text, [&width](const GlyphInk& ink) { width += ink.advance; }))
    return static_cast<int>(std::min<std::int64_t>(width, INT_MAX));
  const platform::Font f = LineFont(font);
  return f ? f.TextExtent(WidenLine(text)).cx : 0;
}

// Puts the line together from the cached ink of its characters, each at the
// pen position the font's advances give it, as the context would draw them
// in one go; sizes too large to keep are drawn straight.
void DrawBarcodeText(platform::MonoBitmap& image, int x, int y, std::string_view text, BarcodeFontSpec font) {
  if (text.empty() || image.empty() || font.height == 0) return;
  std::int64_t pen = x;
  const bool kept = Cache().Visit(font, text, [&](const GlyphInk& ink) {
    const std::int64_t gx = pen + ink.dx, gy = std::int64_t{y} + ink.dy;
    pen += ink.advance;
    if (ink.bits.empty() || gx >= image.width() || gy >= image.height() || gx + ink.bits.width() <= 0 ||
        gy + ink.bits.height() <= 0)
      return;
    if (!ink.dark_rows.empty()) {
      StampInkRows(image, ink, gx, gy);
      return;
    }
    image.BitBlt(static_cast<int>(gx), static_cast<int>(gy), ink.bits.width(), ink.bits.height(), ink.bits, 0,
                 0, platform::RasterOp::kSrcAnd);
  });
  if (!kept) {
    if (const platform::Font f = LineFont(font)) DrawThroughContext(image, x, y, WidenLine(text), f);
  }
}
