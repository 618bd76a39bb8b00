#include "platform/fonts/font.h"

#include <cairo-ft.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/base/muldiv.h"
#include "platform/fonts/font_library.h"
#include "platform/text/ustring.h"

namespace platform {

struct Font::Impl {
  LogFont logFont;
  TextMetrics metrics;
  const FaceInfo* face = nullptr;
  double em = 16;
  double xScale = 1;
  double angle = 0;
  bool syntheticBold = false;
  bool syntheticItalic = false;
  cairo_font_options_t* options = nullptr;
  std::mutex mutex;
  // Per face: the upright font for measuring and the turned one for drawing.
  std::map<const FaceInfo*, std::pair<cairo_scaled_font_t*, cairo_scaled_font_t*>> scaled;

  // The glyph a character is drawn with (the face's own, or the fallback
  // face's for a character the face lacks) and its whole-pixel advance.
  struct CharGlyph {
    const FaceInfo* face = nullptr;
    unsigned index = 0;
    int advance = 0;
  };
  // Characters looked up before. Measuring and laying out text asks for the
  // same few characters over and over (every text object of a template
  // measures itself when it is read); a character's glyph and advance
  // depend only on the font, so each is asked of FreeType and cairo once.
  // ASCII sits in a table, the rest in a map. An ASCII entry is written
  // once, under `mutex`, before its flag is set (release) and never again:
  // a reader that sees the flag set (acquire) reads the entry without the
  // lock, so measuring a text of known characters takes no lock.
  static constexpr char32_t kDirectChars = 128;
  std::array<CharGlyph, kDirectChars> direct{};
  std::array<std::atomic<bool>, kDirectChars> directKnown{};
  std::unordered_map<char32_t, CharGlyph> others;

  ~Impl() {
    for (auto& [face, fonts] : scaled) {
      cairo_scaled_font_destroy(fonts.first);
      if (fonts.second != fonts.first) cairo_scaled_font_destroy(fonts.second);
    }
    if (options) cairo_font_options_destroy(options);
  }

  // The upright (first) and turned (second) cairo fonts of a face.
  std::pair<cairo_scaled_font_t*, cairo_scaled_font_t*> Fonts(const FaceInfo* f) {
    std::lock_guard<std::mutex> lock(mutex);
    return FontsLocked(f);
  }

  // The glyph and advance of a character; the caller holds `mutex`.
  const CharGlyph& GlyphLocked(char32_t ch) {
    if (ch < kDirectChars) {
      if (!directKnown[ch].load(std::memory_order_relaxed)) {
        direct[ch] = MakeGlyph(ch);
        directKnown[ch].store(true, std::memory_order_release);
      }
      return direct[ch];
    }
    auto it = others.find(ch);
    if (it == others.end()) it = others.emplace(ch, MakeGlyph(ch)).first;
    return it->second;
  }

  // Looks a character's glyph up in the face (or the fallback face) and
  // measures its advance with the upright cairo font; the caller holds
  // `mutex`.
  CharGlyph MakeGlyph(char32_t ch) {
    CharGlyph g{face, face->GlyphIndex(ch), 0};
    if (g.index == 0 && ch >= 0x20) {
      if (const FaceInfo* fb = FontLibrary::Instance().Fallback(ch)) {
        g.face = fb;
        g.index = fb->GlyphIndex(ch);
      }
    }
    cairo_glyph_t cg{g.index, 0, 0};
    cairo_text_extents_t ext;
    cairo_scaled_font_glyph_extents(FontsLocked(g.face).first, &cg, 1, &ext);
    g.advance = static_cast<int>(std::lround(ext.x_advance));
    return g;
  }

  // MeasureLine under the lock, measuring the glyphs not known yet.
  LineWidths MeasureLineLocked(std::u16string_view text, int extraPerUnit);

  // The advance of a character whose glyph is in the ASCII table, read
  // without the lock; false for any other character.
  bool KnownAdvance(char32_t ch, int& advance) const {
    if (ch >= kDirectChars || !directKnown[ch].load(std::memory_order_acquire)) return false;
    advance = direct[ch].advance;
    return true;
  }

  // Fonts with `mutex` held by the caller.
  std::pair<cairo_scaled_font_t*, cairo_scaled_font_t*> FontsLocked(const FaceInfo* f) {
    auto it = scaled.find(f);
    if (it != scaled.end()) return it->second;
    cairo_font_face_t* cf = f->CairoFace(syntheticBold, syntheticItalic);
    cairo_matrix_t size, ctm, turned;
    cairo_matrix_init_scale(&size, em * xScale, em);
    cairo_matrix_init_identity(&ctm);
    cairo_scaled_font_t* upright = cairo_scaled_font_create(cf, &size, &ctm, options);
    cairo_scaled_font_t* rotated = upright;
    if (angle != 0) {
      cairo_matrix_init_rotate(&turned, -angle);
      cairo_matrix_t m;
      cairo_matrix_multiply(&m, &size, &turned);
      rotated = cairo_scaled_font_create(cf, &m, &ctm, options);
    }
    scaled[f] = {upright, rotated};
    return {upright, rotated};
  }
};

namespace {

// Rounds to the nearest int, saturating: absurd font sizes from a template
// give huge metrics, never an overflow.
int RoundToInt(double v) {
  if (!(v > static_cast<double>(INT_MIN))) return INT_MIN;
  if (!(v < static_cast<double>(INT_MAX))) return INT_MAX;
  return static_cast<int>(std::lround(v));
}

}  // namespace

namespace {

// Fonts made before, by their logical font. Label work asks for the same few
// fonts over and over (every text object of a template measures itself when
// the template is read, and every label of a job draws its texts again); a
// font's metrics and its cairo fonts depend only on the logical font and
// the installed face, so one made font serves every later request. The
// cache holds at most kCapacity fonts, dropping the least recently used.
class FontCache {
 public:
  static FontCache& Instance() {
    // The font library comes first, so that it goes last: the cached fonts
    // hold cairo fonts of its faces, released when the cache goes (at exit,
    // or when the library is unloaded).
    FontLibrary::Instance();
    static FontCache cache;
    return cache;
  }

  template <class Make>
  Font Find(const LogFont& lf, Make make) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = index_.find(lf);
      if (it != index_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
      }
    }
    // Made outside the lock: making a font can take the font library's lock.
    Font made = make();
    std::lock_guard<std::mutex> lock(mutex_);
    if (index_.find(lf) == index_.end()) {
      order_.emplace_front(lf, made);
      index_.emplace(lf, order_.begin());
      if (order_.size() > kCapacity) {
        index_.erase(order_.back().first);
        order_.pop_back();
      }
    }
    return made;
  }

 private:
  static constexpr std::size_t kCapacity = 512;
  struct Hash {
    std::size_t operator()(const LogFont& lf) const {
      std::size_t h = std::hash<std::u16string>{}(lf.faceName);
      for (long long v : {static_cast<long long>(lf.height), static_cast<long long>(lf.width),
                          static_cast<long long>(lf.escapement), static_cast<long long>(lf.weight),
                          static_cast<long long>(lf.italic) << 2 | lf.underline << 1 | lf.strikeOut})
        h = h * 1000003u ^ std::hash<long long>{}(v);
      return h;
    }
  };
  std::mutex mutex_;
  std::list<std::pair<LogFont, Font>> order_;
  std::unordered_map<LogFont, std::list<std::pair<LogFont, Font>>::iterator, Hash> index_;
};

}  // namespace

Font Font::Create(const LogFont& lf) {
  return FontCache::Instance().Find(lf, [&lf] { return Make(lf); });
}

Font Font::Make(const LogFont& lf) {
  // Sizes beyond any printable label (a damaged template) make no font:
  // FreeType refuses sizes of 65535 pixels and more, and a scaled font that
  // failed can leave the shared face in an error state that stops every
  // later text from drawing. The em is held well below that limit.
  constexpr int kMaxPixels = 65536;
  constexpr double kMaxEm = 16384;
  if (lf.height < -kMaxPixels || lf.height > kMaxPixels || lf.width < -kMaxPixels || lf.width > kMaxPixels)
    return Font();
  int weight = lf.weight > 0 ? lf.weight : kFwNormal;
  const FaceInfo* face = FontLibrary::Instance().Match(lf.faceName, weight, lf.italic);
  if (!face) return Font();
  auto impl = std::make_shared<Impl>();
  impl->logFont = lf;
  impl->face = face;
  const double upem = face->unitsPerEm;
  const double cell = face->winAscent + face->winDescent;
  TextMetrics& m = impl->metrics;
  if (lf.height < 0) {
    impl->em = -static_cast<double>(lf.height);
    m.ascent = RoundToInt(face->winAscent * impl->em / upem);
    m.descent = RoundToInt(face->winDescent * impl->em / upem);
  } else {
    // A positive height is the cell (ascent plus descent).
    int h = lf.height > 0 ? lf.height : 16;
    impl->em = h * upem / cell;
    m.ascent = RoundToInt(face->winAscent * static_cast<double>(h) / cell);
    m.descent = RoundToInt(static_cast<double>(h) - m.ascent);
  }
  m.height = RoundToInt(static_cast<double>(m.ascent) + m.descent);
  m.internalLeading = std::max(0, m.height - RoundToInt(impl->em));
  int gap =
      face->hheaLineGap - ((face->winAscent + face->winDescent) - (face->hheaAscender - face->hheaDescender));
  m.externalLeading = std::max(0, RoundToInt(gap * impl->em / upem));
  double naturalAvg = face->avgCharWidth * impl->em / upem;
  if (lf.width != 0 && naturalAvg > 0) {
    const double width = std::abs(static_cast<double>(lf.width));
    impl->xScale = width / naturalAvg;
    m.aveCharWidth = RoundToInt(width);
  } else {
    m.aveCharWidth = RoundToInt(naturalAvg);
  }
  if (impl->em > kMaxEm || impl->em * impl->xScale > kMaxEm) return Font();
  m.maxCharWidth = RoundToInt(face->maxAdvance * impl->em * impl->xScale / upem);
  m.weight = weight;
  m.italic = lf.italic;
  m.underlined = lf.underline;
  m.struckOut = lf.strikeOut;
  m.charSet = lf.charSet == kDefaultCharset ? static_cast<std::uint8_t>(kAnsiCharset) : lf.charSet;
  m.pitchAndFamily =
      static_cast<std::uint8_t>((face->fixedPitch ? 0 : kTmpfFixedPitch) | kTmpfVector | kTmpfTrueType);
  m.digitizedAspectX = m.digitizedAspectY = 96;
  m.firstChar = 0x20;
  m.lastChar = 0xFFFF;
  m.defaultChar = 0x1F;
  m.breakChar = 0x20;
  impl->angle = lf.escapement * M_PI / 1800.0;
  impl->syntheticBold = weight >= 600;
  impl->syntheticItalic = lf.italic;
  impl->options = cairo_font_options_create();
  // Label output is one-bit: glyphs are drawn without grey edges, with
  // whole-pixel advances as the desktop font engine gives them.
  cairo_font_options_set_antialias(impl->options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(impl->options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(impl->options, CAIRO_HINT_STYLE_DEFAULT);
  Font font;
  font.impl_ = std::move(impl);
  return font;
}

const LogFont& Font::logFont() const {
  return impl_->logFont;
}
const TextMetrics& Font::Metrics() const {
  return impl_->metrics;
}
const FaceInfo* Font::face() const {
  return impl_->face;
}
std::u16string Font::ResolvedFamily() const {
  return impl_->face->FamilyName();
}
double Font::emHeight() const {
  return impl_->em;
}
double Font::xScale() const {
  return impl_->xScale;
}
double Font::angle() const {
  return impl_->angle;
}

cairo_scaled_font_t* Font::ScaledFont(const FaceInfo* face) const {
  return impl_->Fonts(face).second;
}

std::vector<Font::Glyph> Font::Layout(std::u16string_view text, const int* dx) const {
  std::vector<Glyph> glyphs;
  if (!impl_) return glyphs;
  glyphs.reserve(text.size());
  // Wide, as the advances given may come from anywhere; a position
  // beyond the int range wraps as it always has.
  long long pen = 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (size_t i = 0; i < text.size();) {
    size_t units = 1;
    const Impl::CharGlyph& g = impl_->GlyphLocked(CodePointAt(text, i, units));
    glyphs.push_back(Glyph{g.face, g.index, static_cast<int>(pen)});
    if (dx) {
      for (size_t u = 0; u < units; ++u) pen += dx[i + u];
    } else {
      pen += g.advance;
    }
    i += units;
  }
  return glyphs;
}

std::vector<int> Font::Advances(std::u16string_view text) const {
  std::vector<int> out(text.size(), 0);
  if (!impl_) return out;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (size_t i = 0; i < text.size();) {
    size_t units = 1;
    out[i] = impl_->GlyphLocked(CodePointAt(text, i, units)).advance;
    i += units;
  }
  return out;
}

namespace {

// The widths of a line (Font::MeasureLine) with each character's advance
// from advanceOf(character, advance), which returns false for a character
// it cannot tell: then `complete` is false and the widths are incomplete.
template <class AdvanceOf>
Font::LineWidths LineWidthsWith(std::u16string_view text, int extraPerUnit, AdvanceOf&& advanceOf,
                                bool& complete) {
  // Each width as a separate measurement of that part would give it.
  const auto partWidth = [extraPerUnit](long long advances, std::size_t units) {
    return SaturateToInt(SaturateToInt(advances) +
                         static_cast<long long>(extraPerUnit) * static_cast<long long>(units));
  };
  long long advances = 0;
  int widestPart = 0, characters = 0;
  complete = false;
  for (size_t i = 0; i < text.size();) {
    if (characters > 0) {
      const int part = partWidth(advances, i);
      widestPart = characters > 1 ? std::max(widestPart, part) : part;
    }
    // A unit outside the surrogates is a character of its own.
    char32_t ch = text[i];
    size_t units = 1;
    if (ch >= 0xD800 && ch <= 0xDFFF) {
      size_t pair = 1;
      ch = CodePointAt(text, i, pair);
      units = pair;
    }
    int advance = 0;
    if (!advanceOf(ch, advance)) return {};
    advances += advance;
    ++characters;
    i += units;
  }
  complete = true;
  return {partWidth(advances, text.size()), widestPart, characters};
}

}  // namespace

Size Font::TextExtent(std::u16string_view text) const {
  if (!impl_) return {};
  // The width is the whole line's width without extra spacing.
  return {MeasureLine(text, 0).whole, impl_->metrics.height};
}

Font::LineWidths Font::MeasureLine(std::u16string_view text, int extraPerUnit) const {
  if (!impl_) return {};
  // Text is measured again and again in the same few characters (every
  // text object of a template when it is read, every label's value): when
  // all of them were measured before, no lock is taken.
  const Impl& known = *impl_;
  bool complete = false;
  LineWidths widths = LineWidthsWith(
      text, extraPerUnit, [&known](char32_t ch, int& advance) { return known.KnownAdvance(ch, advance); },
      complete);
  if (!complete) widths = impl_->MeasureLineLocked(text, extraPerUnit);
  // Returned field by field: the compiler then packs the widths into the
  // return registers directly, rather than storing them and reading them
  // back at once, a stall of several cycles in every text's layout.
  const int whole = widths.whole, widestPart = widths.widestPart, characters = widths.characters;
  return {whole, widestPart, characters};
}

Font::LineWidths Font::Impl::MeasureLineLocked(std::u16string_view text, int extraPerUnit) {
  std::lock_guard<std::mutex> lock(mutex);
  bool complete = false;
  return LineWidthsWith(
      text, extraPerUnit,
      [this](char32_t ch, int& advance) {
        advance = GlyphLocked(ch).advance;
        return true;
      },
      complete);
}

}  // namespace platform
