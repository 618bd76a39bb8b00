#include "engine/barcode/barcode_text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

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

struct ScaledFontHolder {
  cairo_scaled_font_t* font;
  ~ScaledFontHolder() { cairo_scaled_font_destroy(font); }
};

}  // namespace

int MeasureBarcodeText(std::string_view text, BarcodeFontSpec font) {
  OcrFace& face = OcrFace::Get();
  if (!face.ok() || text.empty() || font.height == 0) return 0;
  std::lock_guard<std::mutex> lock(face.mutex());
  const FontScale s = ScaleFor(face, font);
  if (s.em > kMaxEmPixels || s.em * s.x_scale > kMaxEmPixels) return 0;
  ScaledFontHolder scaled{MakeScaledFont(face, s)};
  if (cairo_scaled_font_status(scaled.font) != CAIRO_STATUS_SUCCESS) return 0;
  const std::string utf8 = ToUtf8Text(text);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(scaled.font, utf8.c_str(), &extents);
  return static_cast<int>(std::lround(extents.x_advance));
}

void DrawBarcodeText(platform::MonoBitmap& image, int x, int y, std::string_view text, BarcodeFontSpec font) {
  OcrFace& face = OcrFace::Get();
  if (!face.ok() || text.empty() || font.height == 0 || image.empty()) return;
  std::lock_guard<std::mutex> lock(face.mutex());
  const FontScale s = ScaleFor(face, font);
  if (s.em > kMaxEmPixels || s.em * s.x_scale > kMaxEmPixels) return;
  // Only the band of the text's cell is rasterised; cairo surfaces are
  // limited to 32767 pixels a side.
  const int band_top = std::max(y, 0);
  const int band_bottom =
      std::min<long>(image.height(), static_cast<long>(y) + std::lround(std::ceil(s.cell)) + 1);
  const int band_width = std::min(image.width(), 32767);
  if (band_bottom <= band_top || band_bottom - band_top > 32767) return;
  const int band_height = band_bottom - band_top;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, band_width, band_height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  ScaledFontHolder scaled{MakeScaledFont(face, s)};
  cairo_set_scaled_font(cr, scaled.font);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(cr, x, y - band_top + s.ascent);
  const std::string utf8 = ToUtf8Text(text);
  cairo_show_text(cr, utf8.c_str());
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int pitch = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < band_height; ++row) {
    const unsigned char* src = data + static_cast<std::size_t>(row) * pitch;
    for (int col = 0; col < band_width; ++col)
      if (src[col] >= 0x80) image.SetDark(col, band_top + row);
  }
  cairo_surface_destroy(surface);
}
