// The text object: a label object that prints the value of its variables as
// a single line, as a block of lines broken to its length, or set on an
// arc, in an installed face or a printer-resident font.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/sparse_text.h"
#include "engine/core/xml_helpers.h"
#include "engine/fonts/mv_font.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/draw_text_lines.h"
#include "engine/objects/text_layout_pass.h"
#include "platform/fonts/logfont.h"
#include "platform/gdi/mono_bitmap.h"

class CFontsEnum;
class ObjectFonts;

// The stored settings of a text object, as its "text" and "font" elements
// hold them (draw_text_xml.cpp): layout mode, width, alignment, spacing,
// display template, arc and font. Copying and comparing a text object is
// copying and comparing these.
struct DrawTextFields {
  int m_type = 0;                // layout mode: kTypeLines, kTypeSingle or kTypeArc
  int m_textWidth = 0;           // kept and written back
  int m_align = 0;               // along the line: 0 start, 1 end, 2 centre, 3 fit
  int m_cut = 0;                 // kept and written back
  int m_spactype = 0;            // gap between lines: 0 none, 1 half, 2 one line, 3 m_spacing
  int m_spacing = 0;             // gap between lines of spacing type 3
  int m_charextra = 0;           // extra space after each character
  int m_template = 0;            // non-zero: a single line goes through the template
  SparseText m_templtestr;       // display template, "?" per value character; rarely set
  int m_circr = 0;               // radius of the arc
  int m_circradian = 0;          // degrees the arc spans; 0 the full circle
  int m_circstart = 0;           // degrees of the first character from three o'clock
  int m_circtw = 0;              // 1: the tops of the characters face the centre
  int m_circway = 0;             // non-zero: counter-clockwise
  platform::UString m_facename;  // installed face or printer-resident font
  int m_fontStyle = 0;           // CDrawText::kFontBold, kFontItalic, kFontInverse
  int m_charset = 0;             // character set byte
  int m_height = 0;              // size in hundredths of a point
  int m_fontWidth = 0;           // width ratio; 0 the natural width
  int m_italic = 0;              // kept; italics come from the style
  int m_steikeout = 0;           // strike-out in the low byte
  int m_underline = 0;           // underline in the low byte
  int m_family = 0;              // pitch and family byte
  COLORREF m_color = 0;          // text, and the box of inverse text
  COLORREF m_bkcolor = 0;        // kept and written back

  bool operator==(const DrawTextFields&) const = default;
};

class CDrawText : public CDrawObj, public DrawTextFields {
 public:
  // Layout modes.
  enum { kTypeLines = 0, kTypeSingle = 1, kTypeArc = 2 };
  // Style bits of the font.
  static constexpr int kFontBold = 0x1;
  static constexpr int kFontItalic = 0x2;
  static constexpr int kFontInverse = 0x4;

  // An empty object, every field 0 and both texts empty (what the factory
  // fills from XML).
  CDrawText();
  // A new text object on a rectangle with the designer's defaults: one
  // line, "Arial" 10 pt, default character set, white background value.
  explicit CDrawText(const LabelRect& rect);
  ~CDrawText() override;

  // ---- Data and content (draw_text.cpp) ----

  // Marker glyph the view shows: 6 for a stored-form field in an installed
  // face, 2 for a fitted single line in a printer-resident font, else -1.
  int GetMarkerKind() const override;
  // The design-time value; a single line with a display template shows the
  // value laid into it.
  platform::UString GetDisplayText(int flag = 0) override;
  // The design-time value, GetDisplayText(1), as a view: of the one
  // variable's stored text when that is the value as it stands, else of
  // `built`, which is made for it.
  platform::UStringView DisplayTextView(platform::UString& built);
  // The value printed on one label, through the display template likewise.
  platform::UString GetLabelValue(const CLabelNo* label, int flag = 0) override;
  // The same into `out`, reusing its room.
  void ReadLabelValue(const CLabelNo* label, platform::UString& out) override;
  // The dotted outline tracker.
  void DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) override;
  // A text object is not resized by its handles: nothing happens.
  void MoveHandleTo(int n, int x, int y, int keyFlags = 0, CMVViewInfo* view = nullptr) override;
  // A new text object on a rectangle (the first step of a copy).
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;
  // The base's fields, then every field of the text object but its lines.
  void CopyFrom(const CDrawObj& source) override;
  // 1 for this object or an equal text object (texts compared exactly).
  int IsEqual(const CDrawObj& other) const override;

  // ---- XML (draw_text_xml.cpp) ----

  // Reads the "text" and "font" children; a missing attribute keeps its
  // field, but for the colours (see the table). Returns 0.
  int LoadXml(pugi::xml_node element) override;
  // Writes type "drawtext" and the "text" and "font" children, updating
  // existing ones in place. Returns 0.
  int SaveXml(pugi::xml_node element) const override;

  // The logical font of the object (height in hundredths of a point, width
  // the width ratio) with an escapement in tenths of a degree.
  platform::LogFont MakeLogFont(int escapement) const;
  // True when `lf` equals MakeLogFont(escapement), compared field by field
  // without making it.
  bool HasLogFont(const platform::LogFont& lf, int escapement) const;
  // The catalogue entry of the object's face; null when it is not listed.
  const CMVFont* FindFaceEntry() const;
  // True when the face is a printer-resident font of the catalogue.
  bool IsPrinterResidentFace() const;

  // ---- Lines and layout (draw_text_layout.cpp) ----

  // Breaks a value into the target list in printer dots along the object's
  // reading direction. Returns 1.
  int BreakIntoLines(platform::UStringView value, const platform::LogFont& font, CTextLineList& target) const;
  // The lines of one label's value, for the print processors. Returns 1.
  int LayoutLinesForLabel(CTextLineList& target, const CLabelNo* label);
  // LayoutLinesForLabel for a value the caller has already read with
  // GetLabelValue(label, 0): a job reads each label's value once.
  int LayoutLinesOfValue(CTextLineList& target, platform::UStringView value) const;
  // Re-lays the object out for its design-time value: rectangle and lines.
  void ReloadContent() override;
  // ReloadContent with the measuring font of the pass, shared with the
  // texts laid out before in the same font.
  void ReloadContentIn(TextLayoutPass& pass) override;
  // Adapts the font to the document's printer, then reloads.
  void FitToPrinter(int layer) override;
  // Adapts the font as FitToPrinter does; the layout is made again only
  // when that changed the font's size or width, or when laying the text
  // out again could move it (see LayoutRepeats).
  void FitLaidOutToPrinter(int layer) override;
  // The rectangle the object covers for one label in the context's device
  // units, or printer dots without a context.
  LabelRect GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* label = nullptr,
                           int flag = 0) const override;
  // GetBoundsForDC in printer dots for a value the caller has already read
  // with GetLabelValue(label, flag): a job reads each label's value once.
  LabelRect GetDotBoundsOfValue(platform::UStringView value, int flag = 0) const;
  // A block's lines of the value whose printer-dot bounds were last asked
  // for (flag 0) while the job keeps layouts: the bounds broke the value
  // into lines already, so a job lays each label's block out once. Null
  // when none are kept for this object as it is and this value.
  const CTextLineList* KeptLinesOfValue(platform::UStringView value) const;
  // True when every value as long as `value` (in UTF-16 units) has the
  // printer-dot bounds GetDotBoundsOfValue last gave for `value` while the
  // job keeps layouts: a single line in a fixed-cell printer font, whose
  // bounds follow from its length alone. A print job then need not lay out
  // a new value of that length to know its commands keep their places.
  bool DotBoundsFollowLength(platform::UStringView value) const;

  // ---- Drawing (draw_text_draw.cpp) ----

  void Draw(platform::DeviceContext& dc, const CMVViewInfo* view) override;
  void DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                  bool preview) override;
  // The object for one label at printer resolution, owned by the caller;
  // null for an empty value.
  platform::UniqueBitmap RenderBitmap(const CLabelNo* label, int flag) override;
  // A line's rectangle mirrored inside the object's by the mirror mode.
  platform::Rect MirrorLineRect(const platform::Rect& object, const platform::Rect& line) const;

 private:
  // What the last layout of a read's pass left for the printer fitting that
  // directly follows the read (FitLaidOutToPrinter, which takes it): the
  // fitting runs with the catalogue the pass laid out with, so the face's
  // entry the pass found is the one a look-up by name would find, and
  // whether the fitting leaves the font as it is (an installed face, or an
  // unlisted one of the natural width) is known then. Declared first of the
  // object's own fields, beside the font's size and width: a template's
  // texts are fitted one after another, and each reads one line of memory.
  enum class ReadFit : std::uint8_t {
    kNone,   // not laid out by a pass since the last fitting
    kEntry,  // m_readEntry is the face's entry
    kAsIs,   // the fitting leaves the font as it is
  };
  ReadFit m_readFit = ReadFit::kNone;
  const CMVFont* m_readEntry = nullptr;

 public:
  // The lines of the last layout in mode 0; working data, never copied.
  CTextLineList m_lines;

  // Keeps the printer-dot bounds of the last value, and its bitmap once
  // rendered, while a job runs.
  void KeepPrintLayouts(bool keep) override;

 private:
  // A single line in a fixed-cell printer font: the object's rectangle in
  // dots and the font's cells, from which the bounds of a value follow by
  // its length alone.
  struct CellLine {
    platform::Rect rect;
    CMVFont::DeviceCellRun cells;
  };
  // The printer-dot bounds of one value, with everything they were made
  // from but the document's fonts and formats (fixed during a job), and the
  // value's bitmap once it has been rendered. The cell line, when the
  // object has one, serves every later value of the job.
  struct KeptBounds {
    DrawTextFields fields;
    LabelRect rect;
    int rotation = 0, style = 0, halign = 0, valign = 0, tpalign = 0, tvalign = 0;
    platform::UString value;
    int flag = 0;
    LabelRect bounds;
    std::optional<platform::MonoBitmap> bitmap;
    std::optional<CellLine> cellLine;
    CTextLineList lines;  // a block's lines of the value
  };
  // The rectangle the object covers for a value; a block's lines go to
  // `lines` when it is given.
  LabelRect BoundsOfValue(const DeviceMetrics* dc, platform::UStringView value,
                          CTextLineList* lines = nullptr) const;
  // Whether kept bounds were made from this object as it is, whatever the
  // value.
  bool IsKeptFor(const KeptBounds& kept, int flag) const;
  // The object's cell line in printer dots; none unless it is a single line
  // in a fixed-cell printer font.
  std::optional<CellLine> CellLineOf() const;
  // BoundsOfValue in printer dots from a cell line; false when the value's
  // cells give no width, which the font then measures.
  bool CellLineBounds(const CellLine& line, platform::UStringView value, LabelRect& bounds) const;

  // The size and width ratio the printer's fonts offer (FitToPrinter's
  // first step), for the face's catalogue entry (null: not listed).
  void FitFontToPrinter(const CMVFont* entry);
  // Keeps what the printer fitting right after a read needs of the read's
  // layout, made with the face's catalogue entry `entry` (m_readFit).
  void KeepReadFit(const CMVFont* entry);
  // Whether laying the text out again, with the font and value of its last
  // layout, leaves its rectangle and lines as they are: so when its
  // rotation is one of the four and its rectangle is the right way round
  // with every edge between 0 and the int range's end. (Otherwise an edge
  // held at the range's end, a centre rounded toward zero below 0 or a
  // reversed rectangle, which the layout turns round, could move.)
  bool LayoutRepeats() const;

  bool m_keepBounds = false;
  // Made by a job's first question: outside a job (every object while a
  // template is read, edited and closed) a text object carries one pointer
  // instead of the whole record, which was over a third of its size.
  mutable std::unique_ptr<KeptBounds> m_keptBounds;

  // What every measurement of one layout shares: the catalogue, the
  // logical font, the measuring font found for it, the extra dots after
  // each unit and the page's resolution. A layout finds them once instead
  // of once per text measured.
  struct LayoutFont {
    const ObjectFonts& fonts;
    const platform::LogFont& font;
    const KeptFont::Made& made;
    int extraPerUnit = 0;
    int dpiX = 0;
    int dpiY = 0;
    // The line last measured in this font by a pass, when laid out in one
    // (null otherwise): a one-line value equal to it takes its widths.
    TextLayoutPass::KeptLine* keptLine = nullptr;
  };
  // ReloadContent's layout with the object's catalogue, its logical font at
  // escapement 0 and the measuring font found for that font; `reference`
  // and `line`, when given, keep the reference text's extent and the last
  // one-line value's widths in that font for the next layout (a pass's).
  void LayOut(const ObjectFonts& fonts, const platform::LogFont& font, const KeptFont::Made& made,
              TextLayoutPass::ReferenceExtent* reference = nullptr, TextLayoutPass::KeptLine* line = nullptr);
  // The layout font of a logical font (the object's kept measuring font).
  LayoutFont MakeLayoutFont(const ObjectFonts& fonts, const platform::LogFont& font) const;
  // The same with the measuring font found beforehand.
  LayoutFont MakeLayoutFont(const ObjectFonts& fonts, const platform::LogFont& font,
                            const KeptFont::Made& made) const;
  // BreakIntoLines with the object's catalogue looked up beforehand.
  int BreakIntoLines(const ObjectFonts& fonts, platform::UStringView value, const platform::LogFont& font,
                     CTextLineList& target) const;
  // BreakIntoLines with the measuring font found beforehand. `owner`, when
  // given, is the string `value` views, which the caller gives away: a value
  // that is one line is moved into it rather than copied.
  int BreakIntoLines(const LayoutFont& layout, platform::UStringView value, CTextLineList& target,
                     platform::UString* owner = nullptr) const;
  // DisplayTextView, inlined in the layout.
  platform::UStringView ShownValueView(platform::UString& built);
  // True when a value is one line as it stands, without measuring its
  // leading parts one by one: then the target holds that line alone (the
  // value moved out of `owner` when given, as BreakIntoLines takes it).
  bool IsOneLine(const LayoutFont& layout, platform::UStringView value, int length, CTextLineList& target,
                 platform::UString* owner) const;

  // Where and how the text of one drawing goes: the box in the target's
  // device units, the value, the font, and for lines their list, the
  // gap and the placing rectangle with its conversion to device units.
  struct PaintJob;
  // Colours and background before drawing; returns whether the text is
  // drawn inverse.
  bool PrepareColours(platform::DeviceContext& dc, const platform::Rect& box, bool screen, bool output);
  // Writes the text of a job by its layout mode.
  void PaintContent(const PaintJob& job, platform::DeviceContext& dc);
  // Writes a job onto a colour scratch image unmirrored, turns the image
  // over and copies it whole onto the target: mirrored inverse text keeps
  // light glyphs on its dark box.
  void PaintMirroredInverse(const PaintJob& job, platform::DeviceContext& dc);
  // Writes a job onto a view or an output context: inverse mirrored text
  // that is not on an arc goes through the scratch image, the rest
  // straight.
  void PaintJobOnto(const PaintJob& job, platform::DeviceContext& dc, bool inverse);
};
