// The device context the drawing code paints through: pens, brushes, fonts,
// shapes, text and blits onto a 32-bit or a one-bit bitmap, with the classic
// desktop conventions the label code is written for: no antialiasing,
// exclusive right and bottom edges, a null pen shrinking filled shapes by one
// pixel, cosmetic dotted pens, text aligned by its cell. Shapes and glyphs
// are rasterised by cairo; blits and raster operations by our raster core.
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/fonts/font.h"
#include "platform/gdi/bitmap32.h"
#include "platform/gdi/ink_map.h"
#include "platform/gdi/mono_bitmap.h"
#include "platform/gdi/print_page.h"
#include "platform/gdi/raster.h"

namespace platform {

enum class PenStyle { kSolid = 0, kDot = 2, kNull = 5, kInsideFrame = 6 };

struct Pen {
  PenStyle style = PenStyle::kSolid;
  int width = 1;  // 0 counts as 1
  ColorRef color = Rgb(0, 0, 0);

  static Pen Solid(int width, ColorRef color) { return {PenStyle::kSolid, width, color}; }
  static Pen Null() { return {PenStyle::kNull, 0, 0}; }
  bool operator==(const Pen&) const = default;
};

struct Brush {
  bool null = false;
  ColorRef color = Rgb(255, 255, 255);

  static Brush Solid(ColorRef color) { return {false, color}; }
  static Brush Null() { return {true, 0}; }
  bool operator==(const Brush&) const = default;
};

// Background modes, polygon fill modes, text alignment and text output
// options with their classic values.
enum BkMode { kTransparent = 1, kOpaque = 2 };
enum PolyFillMode { kAlternate = 1, kWinding = 2 };
constexpr unsigned kTaLeft = 0, kTaTop = 0, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
constexpr unsigned kEtoOpaque = 2, kEtoClipped = 4;

// The stock font of dialogs on a Simplified Chinese desktop ("宋体", 12
// pixels), used where no font is selected.
Font StockDefaultGuiFont();

class DeviceContext {
 public:
  // A context drawing onto a 32-bit bitmap; the bitmap must outlive it.
  explicit DeviceContext(Bitmap32& target, int dpiX = 96, int dpiY = 96);
  // A context drawing onto a one-bit bitmap (printer output). Drawing goes
  // straight to a one-byte-per-pixel ink map (cairo draws into it as an A8
  // image) that Flush (and the destructor, when something was drawn since)
  // writes back: white and light colours become paper, dark colours ink.
  DeviceContext(MonoBitmap& target, int dpiX, int dpiY);
  // A context drawing onto a driver's page (the page must outlive it): a
  // colour context whose drawing goes into the page's ink map while it is
  // black and white, and into its colour bitmap from the first drawing in
  // another colour on.
  DeviceContext(PrintPage& target, int dpiX, int dpiY);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // Device resolution (logical pixels per inch): 96 for the screen, the
  // printer's dots for printer output.
  int dpiX() const { return dpiX_; }
  int dpiY() const { return dpiY_; }
  void SetResolution(int dpiX, int dpiY);
  bool IsMono() const { return mono_ != nullptr; }
  int width() const { return ink_ ? ink_->width() : bits_->width(); }
  int height() const { return ink_ ? ink_->height() : bits_->height(); }

  // Selection: each returns what was selected before.
  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  Font SelectFont(const Font& font);
  const Pen& pen() const { return pen_; }
  const Brush& brush() const { return brush_; }
  const Font& font() const;

  ColorRef SetTextColor(ColorRef color);
  ColorRef SetBkColor(ColorRef color);
  int SetBkMode(int mode);
  unsigned SetTextAlign(unsigned align);
  StretchMode SetStretchBltMode(StretchMode mode);
  int SetPolyFillMode(int mode);
  ColorRef textColor() const { return textColor_; }
  ColorRef bkColor() const { return bkColor_; }

  // The device point of logical (0, 0); logical = device - origin.
  Point SetViewportOrg(int x, int y);
  Point viewportOrg() const { return origin_; }
  Point DPtoLP(Point p) const { return {p.x - origin_.x, p.y - origin_.y}; }
  Point LPtoDP(Point p) const { return {p.x + origin_.x, p.y + origin_.y}; }

  // Clipping, in logical coordinates; the clip box is the visible part of
  // the target without a clip.
  void IntersectClipRect(const Rect& rect);
  Rect GetClipBox() const;

  // Lines from the current position; the end point is not drawn.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Filled and outlined shapes in the bounding box [left, right) x [top,
  // bottom) with the selected pen and brush.
  void Rectangle(int left, int top, int right, int bottom);
  void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  void Ellipse(int left, int top, int right, int bottom);
  void Polygon(const Point* points, int count);
  // Fills without a pen, exactly [left, right) x [top, bottom).
  void FillRect(const Rect& rect, const Brush& brush);
  void FillSolidRect(const Rect& rect, ColorRef color);
  // DSTINVERT on a block.
  void PatBlt(int x, int y, int w, int h, RasterOp rop);
  ColorRef GetPixel(int x, int y) const;
  void SetPixel(int x, int y, ColorRef color);

  // Text in the selected font at a point, aligned by the text alignment;
  // dx (one advance per UTF-16 unit) replaces the font's advances; options
  // kEtoOpaque fills rect with the background colour first, kEtoClipped
  // clips the text to rect.
  void TextOut(int x, int y, std::u16string_view text);
  void ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::u16string_view text, const int* dx);
  Size GetTextExtent(std::u16string_view text) const;
  TextMetrics GetTextMetrics() const;

  // Blits of bitmaps onto this context. A one-bit source draws its dark
  // bits in the text colour and its light bits in the background colour
  // (on a one-bit target: black and white); a colour source onto a one-bit
  // target becomes light where it has the background colour.
  void BitBlt(int x, int y, int w, int h, const MonoBitmap& src, int sx, int sy, RasterOp rop);
  void BitBlt(int x, int y, int w, int h, const Bitmap32& src, int sx, int sy, RasterOp rop);
  // Stretch blits with the context's stretch mode; HALFTONE onto a one-bit
  // target dithers.
  void StretchBlt(int x, int y, int w, int h, const MonoBitmap& src, int sx, int sy, int sw, int sh,
                  RasterOp rop);
  void StretchBlt(int x, int y, int w, int h, const Bitmap32& src, int sx, int sy, int sw, int sh,
                  RasterOp rop);
  // The stretch blit above in two halves, so that a caller drawing the same
  // picture at the same size again can keep the first: StretchedCopy makes
  // the whole of `src` stretched to w x h (both positive) in a stretch mode,
  // and DrawStretched blits such a copy at (x, y) as StretchBlt would with
  // the context's stretch mode being that mode.
  static Bitmap32 StretchedCopy(const Bitmap32& src, int w, int h, StretchMode mode);
  void DrawStretched(int x, int y, const Bitmap32& stretched, RasterOp rop);

  // Makes everything drawn so far visible in the target bitmap.
  void Flush();

 private:
  void Init();
  void BeginRaw();
  void EndRaw();
  void ApplyClip();
  void FillDeviceRect(Rect r, ColorRef color);
  void PlotPixel(int x, int y, ColorRef color);
  void DrawThinLine(Point a, Point b, bool lastPixel);
  void FramePath();
  void DrawClosedShape(int left, int top, int right, int bottom,
                       const std::function<void(double, double, double, double, double)>& path);
  void SetSource(ColorRef color);
  // Stamps a run of glyphs (device positions) on the target (one-bit or
  // colour) from the masks cairo drew once, in the text colour inside a
  // clip; false (nothing drawn) when a glyph of the run has no mask and
  // cairo must draw the run.
  bool StampGlyphs(cairo_scaled_font_t* font, const std::vector<cairo_glyph_t>& run, const Rect& clip);
  void BlitColour(int x, int y, int w, int h, const Bitmap32& src, int sx, int sy, RasterOp rop);
  // Blits a one-bit block in the target's colours for one-bit sources.
  void BlitMono(int x, int y, int w, int h, const MonoBitmap& src, int sx, int sy, RasterOp rop);
  // On a one-bit page, turns the page into colour before something that
  // is neither black nor white is drawn; the pen, the brush and the
  // background colour a dotted pen or opaque text fills with.
  void Admit(ColorRef color);
  void AdmitPen();
  void AdmitBrush();
  void ToColour();
  Bitmap32 ColourForTarget(const MonoBitmap& src) const;
  Bitmap32 ColourForTarget(const Bitmap32& src, bool halftone) const;

  MonoBitmap* mono_ = nullptr;
  PrintPage* page_ = nullptr;  // the target of a page context
  InkMap ownInk_;              // the working surface of a one-bit target
  InkMap* ink_ = nullptr;      // the surface drawn into when it is an ink map
  bool inkChanged_ = false;    // drawn into since the last Flush
  Bitmap32* bits_ = nullptr;   // the target of a colour context
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int dpiX_ = 96;
  int dpiY_ = 96;
  Pen pen_;
  Brush brush_;
  Font font_;
  ColorRef textColor_ = Rgb(0, 0, 0);
  ColorRef bkColor_ = Rgb(255, 255, 255);
  int bkMode_ = kOpaque;
  unsigned textAlign_ = kTaLeft | kTaTop;
  StretchMode stretchMode_ = StretchMode::kBlackOnWhite;
  int polyFillMode_ = kAlternate;
  Point origin_;
  Point current_;
  std::optional<Rect> clip_;  // device coordinates
  int dotPhase_ = 0;
};

}  // namespace platform
