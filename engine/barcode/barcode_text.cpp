#include "engine/barcode/barcode_text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/ustring.h"

namespace {

// The loaded face with the OS/2 metrics GDI uses for cell height and
// average width. Loaded once and kept for the life of the process.
class OcrFace {
 public:
  // The face lives as long as the process: cairo's font caches may use the
  // FreeType face until exit, so it is never released.
  static OcrFace& Get() {
    static OcrFace* face = new OcrFace;
    return *face;
  }
  OcrFace(const OcrFace&) = delete;
  OcrFace& operator=(const OcrFace&) = delete;

  bool ok() const { return cairo_face_ != nullptr; }
  cairo_font_face_t* cairo_face() const { return cairo_face_; }
  double units_per_em() const { return units_per_em_; }
  double win_ascent() const { return win_ascent_; }
  double win_descent() const { return win_descent_; }
  double avg_width() const { return avg_width_; }
  std::mutex& mutex() { return mutex_; }

 private:
  OcrFace() {
    std::string file;
    int index = 0;
    if (FcPattern* pattern = FcPatternCreate()) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kBarcodeTextFamily));
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
      FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
          file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pattern);
    }
    if (file.empty() || FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, file.c_str(), index, &ft_face_) != 0) {
      ft_face_ = nullptr;
      return;
    }
    units_per_em_ = ft_face_->units_per_EM > 0 ? ft_face_->units_per_EM : 1000;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft_face_, FT_SFNT_OS2))) {
      win_ascent_ = os2->usWinAscent;
      win_descent_ = os2->usWinDescent;
      avg_width_ = os2->xAvgCharWidth;
    }
    if (win_ascent_ + win_descent_ <= 0) {
      win_ascent_ = ft_face_->ascender;
      win_descent_ = -ft_face_->descender;
    }
    if (win_ascent_ + win_descent_ <= 0) {
      win_ascent_ = units_per_em_ * 0.8;
      win_descent_ = units_per_em_ * 0.2;
    }
    if (avg_width_ <= 0) avg_width_ = units_per_em_ / 2;
    cairo_face_ = cairo_ft_font_face_create_for_ft_face(ft_face_, 0);
    if (cairo_font_face_status(cairo_face_) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(cairo_face_);
      cairo_face_ = nullptr;
    }
  }
  FT_Library library_ = nullptr;
  FT_Face ft_face_ = nullptr;
  cairo_font_face_t* cairo_face_ = nullptr;
  double units_per_em_ = 1000, win_ascent_ = 0, win_descent_ = 0, avg_width_ = 0;
  std::mutex mutex_;
};

// Largest em size drawn. Label printers need a few hundred pixels at most;
// far larger sizes (from absurd module widths) would have cairo rasterise
// glyphs of gigabytes, so such lines are left out instead.
constexpr double kMaxEmPixels = 8192;

// Scale of the font in pixels: em size, horizontal factor and the cell's
// ascent.
struct FontScale {
  double em = 0, x_scale = 1, ascent = 0, cell = 0;
};

FontScale ScaleFor(const OcrFace& face, BarcodeFontSpec font) {
  FontScale s;
  const double cell_units = face.win_ascent() + face.win_descent();
  if (font.height > 0)
    s.em = font.height * face.units_per_em() / cell_units;
  else
    s.em = -static_cast<double>(font.height);
  s.ascent = face.win_ascent() * s.em / face.units_per_em();
  s.cell = cell_units * s.em / face.units_per_em();
  if (font.width != 0) {
    const double natural = face.avg_width() * s.em / face.units_per_em();
    if (natural > 0) s.x_scale = std::abs(static_cast<double>(font.width)) / natural;
  }
  return s;
}

// Scaled font for the face at that scale; caller destroys it.
cairo_scaled_font_t* MakeScaledFont(const OcrFace& face, const FontScale& s) {
  cairo_matrix_t font_matrix, ctm;
  cairo_matrix_init_scale(&font_matrix, s.em * s.x_scale, s.em);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face.cairo_face(), &font_matrix, &ctm, options);
  cairo_font_options_destroy(options);
  return font;
}

// Text in UTF-8 for cairo; ASCII passes through unchanged.
std::string ToUtf8Text(std::string_view text) {
  bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(text);
  return platform::ToUtf8(platform::AnsiToWide(text));
}

// A glyph rasterised once: its dark pixels as horizontal runs relative to
// the glyph origin (pen position on the baseline).
struct GlyphRun {
  int dy, x0, x1;
};
struct CachedGlyph {
  std::vector<GlyphRun> runs;
};

// Scaled fonts and their rasterised glyphs, kept between calls because a
// label run draws the same few digits at the same size thousands of times.
// Bounded: everything is dropped when it grows past its limits.
class GlyphCache {
 public:
  struct Font {
    cairo_scaled_font_t* scaled = nullptr;
    std::unordered_map<unsigned long, CachedGlyph> glyphs;
  };

  ~GlyphCache() { Clear(); }

  // The font for a scale, made on first use; null when cairo refuses it.
  Font* FontFor(const OcrFace& face, const FontScale& s) {
    const std::pair<long long, long long> key{std::llround(s.em * 4096), std::llround(s.x_scale * 4096)};
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return &it->second;
    if (fonts_.size() >= kMaxFonts) Clear();
    cairo_scaled_font_t* scaled = MakeScaledFont(face, s);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
      cairo_scaled_font_destroy(scaled);
      return nullptr;
    }
    Font& font = fonts_[key];
    font.scaled = scaled;
    return &font;
  }

  // The rasterised glyph of an index, made on first use.
  const CachedGlyph& GlyphFor(Font& font, unsigned long index) {
    auto it = font.glyphs.find(index);
    if (it != font.glyphs.end()) return it->second;
    if (font.glyphs.size() >= kMaxGlyphsPerFont) font.glyphs.clear();
    CachedGlyph& glyph = font.glyphs[index];
    cairo_glyph_t g{index, 0, 0};
    cairo_text_extents_t ext;
    cairo_scaled_font_glyph_extents(font.scaled, &g, 1, &ext);
    if (ext.width <= 0 || ext.height <= 0) return glyph;
    const int x0 = static_cast<int>(std::floor(ext.x_bearing)) - 2;
    const int y0 = static_cast<int>(std::floor(ext.y_bearing)) - 2;
    const int w = static_cast<int>(std::ceil(ext.x_bearing + ext.width)) + 2 - x0;
    const int h = static_cast<int>(std::ceil(ext.y_bearing + ext.height)) + 2 - y0;
    if (w > 32767 || h > 32767) return glyph;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_t* cr = cairo_create(surface);
      cairo_set_scaled_font(cr, font.scaled);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      g.x = -x0;
      g.y = -y0;
      cairo_show_glyphs(cr, &g, 1);
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const int pitch = cairo_image_surface_get_stride(surface);
      for (int row = 0; row < h; ++row) {
        const unsigned char* src = data + static_cast<std::size_t>(row) * pitch;
        for (int col = 0; col < w;) {
          if (src[col] < 0x80) {
            ++col;
            continue;
          }
          const int start = col;
          while (col < w && src[col] >= 0x80) ++col;
          glyph.runs.push_back({y0 + row, x0 + start, x0 + col});
        }
      }
    }
    cairo_surface_destroy(surface);
    return glyph;
  }

 private:
  static constexpr std::size_t kMaxFonts = 32;
  static constexpr std::size_t kMaxGlyphsPerFont = 4096;

  void Clear() {
    for (auto& [key, font] : fonts_) cairo_scaled_font_destroy(font.scaled);
    fonts_.clear();
  }

  std::map<std::pair<long long, long long>, Font> fonts_;
};

GlyphCache& Glyphs() {
  static GlyphCache* cache = new GlyphCache;  // lives as long as the face
  return *cache;
}

// The glyphs of a text with their pen positions, as cairo_show_text lays
// them out; caller frees with cairo_glyph_free.
struct GlyphRunHolder {
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  ~GlyphRunHolder() { cairo_glyph_free(glyphs); }
};

// Makes a pixel run [x0, x1) of an image row dark (set bits are light).
void DarkenRun(platform::MonoBitmap& image, int y, int x0, int x1) {
  if (y < 0 || y >= image.height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, image.width());
  if (x0 >= x1) return;
  std::uint8_t* row = image.row(y);
  for (int x = x0; x < x1;) {
    if ((x & 7) == 0 && x + 8 <= x1) {
      row[x >> 3] = 0;
      x += 8;
    } else {
      row[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
      ++x;
    }
  }
}

}  // namespace

int MeasureBarcodeText(std::string_view text, BarcodeFontSpec font) {
  OcrFace& face = OcrFace::Get();
  if (!face.ok() || text.empty() || font.height == 0) return 0;
  std::lock_guard<std::mutex> lock(face.mutex());
  const FontScale s = ScaleFor(face, font);
  if (s.em > kMaxEmPixels || s.em * s.x_scale > kMaxEmPixels) return 0;
  GlyphCache::Font* cached = Glyphs().FontFor(face, s);
  if (cached == nullptr) return 0;
  const std::string utf8 = ToUtf8Text(text);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(cached->scaled, utf8.c_str(), &extents);
  return static_cast<int>(std::lround(extents.x_advance));
}

void DrawBarcodeText(platform::MonoBitmap& image, int x, int y, std::string_view text, BarcodeFontSpec font) {
  OcrFace& face = OcrFace::Get();
  if (!face.ok() || text.empty() || font.height == 0 || image.empty()) return;
  std::lock_guard<std::mutex> lock(face.mutex());
  const FontScale s = ScaleFor(face, font);
  if (s.em > kMaxEmPixels || s.em * s.x_scale > kMaxEmPixels) return;
  GlyphCache& cache = Glyphs();
  GlyphCache::Font* cached = cache.FontFor(face, s);
  if (cached == nullptr) return;
  const std::string utf8 = ToUtf8Text(text);
  GlyphRunHolder laid;
  if (cairo_scaled_font_text_to_glyphs(cached->scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       &laid.glyphs, &laid.count, nullptr, nullptr,
                                       nullptr) != CAIRO_STATUS_SUCCESS)
    return;
  const double baseline = y + s.ascent;
  for (int i = 0; i < laid.count; ++i) {
    const long ox = std::lround(x + laid.glyphs[i].x);
    const long oy = std::lround(baseline + laid.glyphs[i].y);
    for (const GlyphRun& run : cache.GlyphFor(*cached, laid.glyphs[i].index).runs) {
      const long yy = oy + run.dy;
      if (yy < 0 || yy >= image.height()) continue;
      DarkenRun(image, static_cast<int>(yy),
                static_cast<int>(std::clamp<long>(ox + run.x0, -1, image.width())),
                static_cast<int>(std::clamp<long>(ox + run.x1, -1, image.width())));
    }
  }
}
