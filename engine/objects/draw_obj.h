// The base of every label object: kind, id, style flags, rectangle,
// rotation, name, the variables that make its content, the owning layer and
// the alignments, with the common geometry and the common "drawobj"
// attributes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "engine/core/sparse_text.h"
#include "engine/data/variable_dependent.h"
#include "engine/objects/kept_font.h"
#include "platform/base/muldiv.h"
#include "platform/fonts/logfont.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/gdi/raster.h"
#include "platform/text/ustring.h"

class CDocumentContext;
class CLabelLayer;
class CLabelFormat;
class CLabelNo;
class CMVViewInfo;
class CPageFormat;
class CVariable;
class ObjectFonts;
class TextLayoutPass;
struct DeviceMetrics;

namespace platform {
class DeviceContext;
}

// A rectangle in 0.01 mm; may be stored reversed (right < left).
struct LabelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  // A copy with left <= right and top <= bottom.
  LabelRect Normalized() const;
  // Width and height held in the int range: the edges come from templates
  // and may lie anywhere in it.
  int Width() const;
  int Height() const;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const LabelRect&) const = default;
};

struct LabelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const LabelPoint&) const = default;
};

// A width and height in 0.01 mm or in device units.
struct LabelSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const LabelSize&) const = default;
};

// Cursors of the selection handles.
enum HandleCursor { kCursorSizeNWSE = 0, kCursorSizeNS = 1, kCursorSizeNESW = 2, kCursorSizeWE = 3 };

// Key flag of mouse messages: the Shift key.
constexpr int kKeyShift = 0x4;

// An object is made on the heap, or in its layer's blocks when the layer
// reads it from a file (ReadDrawObjectsXml): a template holds thousands,
// and each made and freed alone cost the open and the close a trip through
// the heap. Delete gives back either kind.
class CDrawObj : public CVariableDependent {
 public:
  // Object kinds; 7 is not used.
  enum Kind { kBarcode = 1, kText = 2, kPicture = 3, kLine = 4, kRect = 5, kGroup = 6, kRfid = 8 };
  // Style bits.
  static constexpr int kStyleLocked = 0x1;
  static constexpr int kStyleNotPrinted = 0x4;
  static constexpr int kStyleShowColor = 0x8;
  static constexpr int kStyleMirrorMask = 0x30;
  static constexpr int kStyleOpaque = 0x100;

  CDrawObj();
  explicit CDrawObj(const LabelRect& rect);
  virtual ~CDrawObj();
  CDrawObj(const CDrawObj&) = delete;
  CDrawObj& operator=(const CDrawObj&) = delete;

  // ---- Content and printer queries (draw_content.cpp) ----

  // The value laid into a display template: each "?" takes the next value
  // character, other characters are copied; the rest of the value follows
  // when the template ends first. An empty value gives an empty text.
  virtual platform::UString ApplyTemplate(platform::UStringView pattern, platform::UStringView value) const;
  // True when the printer's clock can print the value: the document's print
  // processor has printer clock fields and the only variable is a date or
  // time on the printer's clock.
  virtual bool IsPrinterClockField() const;
  // Marker glyph shown over the object on screen; -1 for none.
  virtual int GetMarkerKind() const { return -1; }
  // True when the printer can hold the value in a variable field of a
  // stored form.
  virtual bool IsPrinterVariableField() const;
  // How the value changes over a print run: 0 fixed, 1 a printer counter
  // can produce it (the repeat count is set), 2 per label, 4 a serial with
  // repeat type 1.
  virtual int GetValueVariation();
  // Design-time content: the current values of the variables in order, one
  // blank when that is empty. The int is not used.
  virtual platform::UString GetDisplayText(int unused = 0);
  // The value printed on one label: the print values of the variables in
  // order (may be empty). The int is not used.
  virtual platform::UString GetLabelValue(const CLabelNo* label, int unused = 0);
  // GetLabelValue(label, 0) into `out`, reusing its room: a print job reads
  // each object's value once per label into one kept string, so that a
  // value longer than a string's inline buffer allocates nothing.
  virtual void ReadLabelValue(const CLabelNo* label, platform::UString& out);
  // Appends the print values of the variables in order to `out`: the
  // object's own value for one label, without the copies of GetLabelValue.
  void AppendVariableValues(const CLabelNo* label, platform::UString& out);
  // GetLabelValue in the ANSI code page, for printer command languages.
  virtual std::string GetLabelValueAnsi(const CLabelNo* label, int unused = 0);
  // The object's printer field number, fixed on first use; objects bound to
  // one keyboard variable or one record-sourced serial share the
  // variable's number. The counter supplies new numbers.
  int AssignPrinterFieldNumber(int& counter);
  // The prompt the printer shows for the object's field; empty for none.
  platform::UString GetPrinterFieldPrompt() const;
  // The part of the object (a zero width or height counting as one) inside
  // a label cell; empty when they do not meet.
  LabelRect GetClippedRect(const LabelRect& cell) const;

  // ---- Text drawing shared by the text, barcode and RFID objects
  // (draw_text_box.cpp) ----

  // One line of text justified (fit mode 0) or fitted (fit mode 3) into a
  // box of device units along the object's rotation, mirrored or flipped by
  // the object's mirror mode; other fit modes write nothing. The font's
  // height is in hundredths of a point and its width a width ratio.
  void DrawTextInBox(const CMVViewInfo* view, platform::DeviceContext& dc, platform::UStringView text,
                     const platform::LogFont& font, const platform::Rect& box, int fitMode, int align) const;
  // Extent of a text in printer dots of the page format; the character
  // extra is in 0.01 mm.
  LabelSize MeasureTextExtent(platform::UStringView text, const platform::LogFont& font, int charExtra) const;
  // The same with the object's catalogue looked up beforehand, for a
  // layout that measures several texts.
  LabelSize MeasureTextExtent(const ObjectFonts& fonts, platform::UStringView text,
                              const platform::LogFont& font, int charExtra) const;
  // The same extent in 0.01 mm.
  virtual LabelSize MeasureText(platform::UStringView text, const platform::LogFont& font,
                                int charExtra) const;
  // The same with the object's catalogue looked up beforehand.
  LabelSize MeasureText(const ObjectFonts& fonts, platform::UStringView text, const platform::LogFont& font,
                        int charExtra) const;
  // Writes a text at (x, y) in the font at the view's zoom (100 without a
  // view). The last int is not used.
  void DrawTextAt(const CMVViewInfo* view, platform::DeviceContext& dc, platform::UStringView text,
                  const platform::LogFont& font, int x, int y, int unused = 0) const;
  // The name a printer-resident face goes by on the document's printer: the
  // printer's family word in place of the name's first word.
  platform::UString GetPrinterFontFace(platform::UStringView name) const;

  // ---- Geometry, drawing and output ----

  // The object's extent (normalised) in device units of a device, or in
  // printer dots of the page format without one. The label number and the
  // flag serve objects whose extent depends on their value.
  virtual LabelRect GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* label = nullptr,
                                   int flag = 0) const;
  // Reads the common attributes of the object's "drawobj" element; a
  // missing attribute leaves its field, but for the rotation, which is none
  // without one. Returns 0.
  virtual int LoadXml(pugi::xml_node element);
  // Writes "type" ("objbase") and the common attributes in their fixed
  // order. Returns 0.
  virtual int SaveXml(pugi::xml_node element) const;

  // Recomputes what the object derives from its content; nothing in the
  // base.
  void ReloadContent() override {}
  // ReloadContent as one step of a pass over a document's objects, which
  // shares what their layouts have in common; the base reloads on its own.
  virtual void ReloadContentIn(TextLayoutPass& /*pass*/) { ReloadContent(); }
  // True for a text object: only a text prints with the printer's clock.
  bool IsTextObject() const override { return m_kind == kText; }
  // Reloads, then refreshes the parent group.
  virtual void Refresh();
  // Adapts the object to the chosen printer; nothing in the base.
  virtual void FitToPrinter(int) {}
  // FitToPrinter for an object laid out a moment ago for the printer fonts
  // and the resolution the document keeps (a template just read): the
  // result is FitToPrinter's, but an object may keep what the fitting
  // leaves as it was laid out. The base fits as FitToPrinter does.
  virtual void FitLaidOutToPrinter(int layer) { FitToPrinter(layer); }
  // Reloads the content.
  virtual void Invalidate() { ReloadContent(); }
  // A one-bit bitmap of the object at printer resolution, owned by the
  // caller; null when the object renders none.
  virtual platform::UniqueBitmap RenderBitmap(const CLabelNo* label, int flag);
  // Set while a print job runs and cleared when it ends: an object may then
  // keep what it laid out for a label's value (its bounds in printer dots)
  // and answer the job's next question about the same value from it, since
  // the document's fonts and formats do not change during a job. The base
  // keeps nothing.
  virtual void KeepPrintLayouts(bool /*keep*/) {}
  // Paints the object on screen; nothing in the base.
  virtual void Draw(platform::DeviceContext& dc, const CMVViewInfo* view);
  // Selection marks: state 2 and 4 inverted handles, 3 blue handles, 1 none;
  // then the marker glyph when the object has one.
  virtual void DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state);
  // The orange dotted frame of an object bound to a highlighted variable.
  virtual void DrawFocusRect(const CMVViewInfo* view, platform::DeviceContext& dc, int unused);
  // Paints the object for output, shifted by the label cell's device
  // origin; nothing in the base.
  virtual void DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                          bool preview);

  // Quarter-turn rotation by n (1..3) about (cx, cy); with a label rectangle
  // and an odd n the result is shifted so the object stays on a label whose
  // width and height swap.
  virtual void Rotate(int n, int cx, int cy, const LabelRect* labelRect);

  // Handle n (1..8) of the rectangle pushed outward by (dx, dy).
  virtual LabelPoint GetHandlePoint(int n, int dx, int dy) const;
  virtual int GetHandleCount() const { return 8; }
  // The square around handle n that reaches 3 screen pixels to each side,
  // in 0.01 mm.
  LabelRect GetHandleRect(int n, const CMVViewInfo* view) const;
  virtual int GetHandleCursor(int n) const;
  virtual bool IsSelectable() const { return true; }
  virtual bool Intersects(const LabelRect& rect) const;
  virtual bool IsInsideRect(const LabelRect& rect) const;
  // With the handles flag: the number of the handle whose square holds the
  // point, else 0. Without it: 1 when the body holds the point, else 0.
  virtual int HitTest(LabelPoint point, const CMVViewInfo* view, bool handles) const;
  // Body hit test: 1 when the stored rectangle contains the point (left and
  // top inclusive), else 0.
  int HitTestBody(LabelPoint point) const;
  // Stores a new rectangle unless the object is locked; with a view the old
  // and the new area are repainted.
  virtual void MoveTo(const LabelRect& rect, CMVViewInfo* view = nullptr);
  // Moves the edges that handle n controls to (x, y).
  virtual void MoveHandleTo(int n, int x, int y, int keyFlags = 0, CMVViewInfo* view = nullptr);
  virtual LabelRect GetRect() const { return m_rect; }

  // A copy of the same class made from this object's rectangle and
  // CopyFrom; it keeps this object's id and layer and is in no list.
  std::unique_ptr<CDrawObj> Clone() const;
  // The same copy appended to a layer's objects: it belongs to that layer
  // and takes the next id of the page format's counter, which then grows
  // by one. Returns the copy, owned by the layer.
  CDrawObj* CloneInto(CLabelLayer& layer) const;
  // A new, empty object of this object's class with the given rectangle.
  virtual std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const;
  // Copies kind, id, style, rectangle, layer, rotation, caption and the
  // alignments (not the name, variables or parent group).
  virtual void CopyFrom(const CDrawObj& source);
  // 1 when the other object is this one or equal in kind, style,
  // rectangle, layer, rotation, caption and alignments.
  virtual int IsEqual(const CDrawObj& other) const;

  // The children of a group object; null for every other object.
  virtual std::vector<std::unique_ptr<CDrawObj>>* ChildObjects() { return nullptr; }

  // Deletes an object together with its links: the object leaves each of
  // its variables' dependents, and a variable left without dependents is
  // removed from its document and deleted.
  static void DeleteWithVariables(std::unique_ptr<CDrawObj> obj);

  // Links a variable to this object (both directions).
  void LinkVariable(CVariable* var);

  // What the object reaches through its layer; null without one.
  CDocumentContext* Document() const;
  const CLabelFormat* LabelFormat() const;
  const CPageFormat* PageFormat() const;
  // Mirror mode of the style: 0 none, 1 mirrored, 2 flipped, 3 as none.
  int MirrorMode() const { return (m_style & kStyleMirrorMask) >> 4; }

  int m_kind = 0;
  int m_id = 0;
  int m_style = 0;
  LabelRect m_rect;
  int m_rotation = 0;
  // Nearly always empty: a pointer each until set, rather than a whole
  // string in every object of a template.
  SparseText m_caption;
  SparseText m_name;
  // The variables the object shows, nearly always one.
  std::vector<CVariable*> m_variables;
  CLabelLayer* m_layer = nullptr;
  // The group object this object was copied into as a child; null for
  // children read from a template.
  CDrawObj* m_parentGroup = nullptr;
  // Working fields of a print run.
  int m_outputMode = 0;
  int m_variationClass = 0;
  int m_repeatCount = 0;
  int m_printerField = 0;
  int m_halign = 0;
  int m_valign = 0;
  int m_tpalign = 0;
  int m_tvalign = 0;

 protected:
  // The tracker of barcode, text, group and RFID objects: a dotted outline
  // (grey for an object that is not printed, red otherwise) for states 2
  // to 4, then the base tracker.
  void DrawOutlinedTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state);
  // Turns a printer bitmap over by the object's mirror mode, the way
  // mirrored text turns: mode 1 left-right for upright objects and
  // top-bottom for objects turned a quarter, mode 2 the other way.
  void ApplyMirrorMode(platform::MonoBitmap& bitmap) const;
  // The stored rectangle with the edges that handle n controls moved to
  // (x, y); a number outside 2 to 8 moves the top-left corner (handle 1).
  LabelRect RectWithHandleAt(int n, int x, int y) const;
  // The font measuring uses for a logical font, kept from the last
  // measurement unless the font or the catalogue changed since.
  const KeptFont::Made& MeasuringFont(const ObjectFonts& fonts, const platform::LogFont& font) const {
    return m_measureFont.For(fonts, font);
  }
  // Extra dots after each UTF-16 unit of measured text for a character
  // extra in 0.01 mm: only a face the catalogue lists gets them.
  int ExtraDotsPerUnit(const KeptFont::Made& made, int charExtra) const;
  // The same at the page's resolution read beforehand (PageDpi).
  static int ExtraDotsPerUnit(const KeptFont::Made& made, int charExtra, int dpiX);
  // MeasureTextExtent with the measuring font already found for `font`
  // (MeasuringFont) and its extra dots per unit (ExtraDotsPerUnit): a
  // layout that measures several texts in one font finds it once.
  LabelSize ExtentWith(const KeptFont::Made& made, const ObjectFonts& fonts, platform::UStringView text,
                       const platform::LogFont& font, int extraPerUnit) const;
  // An extent in printer dots in 0.01 mm at the page's resolution.
  LabelSize DotsToHimetricSize(const LabelSize& dots) const;
  // The same at the page's resolution read beforehand (PageDpi).
  static LabelSize DotsToHimetricSize(const LabelSize& dots, int dpiX, int dpiY);
  // The capability answer of the document's print processor (0 without
  // one).
  int QueryCapability(int capability, int detail) const;
  // The page format's resolution (600 x 600, a new page format's, without
  // one).
  void PageDpi(int& dpiX, int& dpiY) const;
  // Screen pixels of a length in 0.01 mm at the view's zoom (x axis).
  static int ScreenLength(const CMVViewInfo* view, int length);
  // The normalised rectangle in device units of the context (printer dots
  // without one), and a length or size likewise.
  platform::Rect RectToDevice(const LabelRect& rect, const DeviceMetrics* dc) const;
  LabelSize SizeToDevice(int w, int h, const DeviceMetrics* dc) const;
  // The resolution of a device context as the label format converts by it.
  static DeviceMetrics MetricsOf(const platform::DeviceContext& dc);

 private:
  // Working data of measuring, never copied.
  mutable KeptFont m_measureFont;
};

// The label object behind a variable's dependent: label objects are the
// only dependents variables have.
inline CDrawObj* DrawObjOf(CVariableDependent* dependent) {
  return static_cast<CDrawObj*>(dependent);
}

// A keyboard variable, or a serial whose start value the printer takes in
// (source 1): the printer keeps such a value in a field of its own.
bool IsPrinterInputVariable(const CVariable& v);

// The class data element of a "drawobj" element: the first child of that
// name, created and appended when there is none.
pugi::xml_node ObjectDataElement(pugi::xml_node drawobj, const char* name);

// Name of a quarter-turn code as written in XML; "none" for any other code.
const char16_t* RotationName(int rotation);
// Quarter-turn code of a name, without regard to case; 0 for anything else.
int ParseRotationName(platform::UStringView name);

// The largest bitmap an object draws into, in pixels (a label 340 mm
// square at 600 dots per inch), and the longest side the rasteriser takes.
// A damaged template's absurd rectangle gives no bitmap rather than
// exhausting memory.
constexpr long long kMaxRenderPixels = 1LL << 26;
constexpr long long kMaxRenderSide = 32767;
// The one rule every object kind renders by: true when a w x h bitmap (or
// scratch image) may be made, both sides positive and within the limits
// above. Sides come as 64-bit differences of rectangle edges, so a reversed
// or absurd rectangle is refused rather than wrapped.
inline bool IsRenderableSize(long long w, long long h) {
  return w > 0 && h > 0 && w <= kMaxRenderSide && h <= kMaxRenderSide && w * h <= kMaxRenderPixels;
}
// The size of a bitmap covering a box (a LabelRect or platform::Rect, right
// and bottom exclusive) by the rule above: true with w and h set, false
// (both untouched) when no bitmap may be made.
template <typename Box>
bool RenderableBoxSize(const Box& box, int& w, int& h) {
  const long long wide = static_cast<long long>(box.right) - box.left;
  const long long high = static_cast<long long>(box.bottom) - box.top;
  if (!IsRenderableSize(wide, high)) return false;
  w = static_cast<int>(wide);
  h = static_cast<int>(high);
  return true;
}

// The system's rectangle union: a rectangle of zero width or height, or a
// reversed one, counts as empty and adds nothing; two empty ones give an
// empty rectangle.
LabelRect UnionRect(const LabelRect& a, const LabelRect& b);
// The same rectangle in the device rectangle type.
inline platform::Rect ToDeviceRect(const LabelRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}
