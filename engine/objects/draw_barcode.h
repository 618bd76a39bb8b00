// The barcode label object: a symbol of one of the encoder's symbologies
// made from the object's value, with an optional human-readable line drawn
// in a font of its own. The object keeps a design-time symbol for the
// screen, encodes afresh for every printed label, sizes itself from the
// symbol and the text, adapts its module widths to the chosen printer and
// renders itself, or the text or the symbol alone, as a one-bit bitmap.
//
// The class is split over five sources: its data (draw_barcode.cpp), its
// XML (draw_barcode_xml.cpp), value normalisation and encoding
// (draw_barcode_value.cpp), layout and printer fitting
// (draw_barcode_layout.cpp), drawing and one-bit rendering
// (draw_barcode_render.cpp).
#pragma once

#include <bitset>
#include <optional>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/symbol_bitmap.h"
#include "engine/barcode/symbology.h"
#include "engine/core/sparse_text.h"
#include "engine/fonts/mv_font.h"
#include "engine/objects/draw_obj.h"
#include "platform/fonts/logfont.h"
#include "platform/gdi/raster.h"

// Module widths ("barwidth", "reduction") are stored in 1/100000 inch.
inline constexpr int kModuleUnitsPerInch = 100000;

// The stored settings of a barcode object, as its "barcode", "font",
// "baroption" and "baroption2" elements hold them (draw_barcode_xml.cpp):
// the symbology and its sizes, the human-readable line and its font, and
// the options of each symbology.
struct DrawBarcodeFields {
  // "barcode": the symbology and its sizes (module widths in kModuleUnitsPerInch).
  int m_btype = SymbologyNumber(Symbology::kCode39);  // symbology (the symbology table)
  int m_barwidth = 1000;                              // module width
  int m_charextra = 0;                                // extra space between text characters
  int m_gapwidth = 0;                                 // kept and written back
  int m_radio = 300;                                  // kept and written back
  int m_wide = 300;                                   // wide element, hundredths of the module
  int m_reduction = 0;                                // bar-width reduction on driver output
  int m_high = 1000;                                  // bar height; 2D kinds follow their symbol
  int m_readable = 3;                                 // text: 0 by the printer, 1 none, 2 above, 3 below
  int m_ralign = 2;         // text along the bars: 0 start, 1 end, 2 centre, 3 spread
  int m_rcolgap = 0;        // kept and written back
  int m_readx = 0;          // kept and written back
  int m_ready = 0;          // gap between bars and text
  int m_templet = 0;        // non-zero: the text goes through the template
  SparseText m_templtestr;  // display template of the text; rarely set

  // "font": the human-readable text's face, as the text object's.
  platform::UString m_facename;  // empty: no text of the object's own
  int m_fontStyle = 0;           // CDrawBarcode::kFontBold, kFontItalic, kFontReverse
  int m_charset = 1;             // character set byte
  int m_height = 900;            // size in hundredths of a point
  int m_width = 0;               // width ratio; 0 the natural width
  int m_italic = 0;              // kept; italics come from the style
  int m_steikeout = 0;           // strike-out
  int m_underline = 0;           // underline
  int m_family = 0;              // pitch and family byte
  int m_color = 0;               // bars and text on colour output, reverse field
  int m_bkcolor = 0xFFFFFF;      // kept and written back

  // "baroption": options of the linear symbologies.
  int m_check = 0;           // check character: 0 none, 1 mod 10 (3, 1), 2 mod 43, 3 mod 10 (2, 1)
  int m_stchar = 0;          // the text shows start and stop characters
  int m_fullascii = 0;       // kept and written back
  int m_c128codeset = 0;     // Code 128 set: 0 automatic, 1 A, 2 B, 3 C, 4 marked text
  int m_c128ean = 0;         // non-zero: GS1-128
  int m_codabarschar = 0;    // Codabar start forced to A..D by 1..4
  int m_codabarechar = 0;    // Codabar stop likewise
  int m_c25schar = 0;        // kept and written back
  int m_c25echar = 0;        // kept and written back
  int m_eanaddon = 0;        // EAN/UPC add-on: 0 none, 1 two digits, 2 five
  int m_itf14bar = 1;        // ITF-14 bearer: 0 none, 1 frame, 2 top and bottom
  int m_itf14barwidth = 5;   // bearer width in modules
  int m_itf14barspace = 10;  // bearer spacing in modules
  int m_itf14check = 1;      // 1: ITF-14 appends its check digit
  int m_rsstype = 0;         // DataBar form
  int m_rssseph = 1;         // DataBar separator height in modules
  int m_rsssegr = 11;        // DataBar option bits the encoder ignores
  int m_rsshold = 0;         // 1: DataBar standard heights

  // "baroption2": options of the 2D symbologies.
  int m_p417cols = 0;         // PDF417 data columns; 0 automatic
  int m_p4172rows = 0;        // PDF417 rows; 0 automatic
  int m_p417ecc = 0;          // PDF417 level plus one; 0 automatic
  int m_p417t = 0;            // PDF417 truncated
  int m_qrecc = 0;            // QR level: 0 L, 1 M, 2 Q, 3 H
  int m_dmbw = 0;             // kept and written back
  int m_mxsize = 0;           // kept and written back
  int m_mxmode = 0;           // kept and written back
  int m_hsecc = 0;            // Han Xin level minus one
  int m_hsencrypt = 0;        // kept; never encrypted
  platform::UString m_hskey;  // kept; never used as a key
  int m_hsver = 0;            // Han Xin version
  int m_codepage = 0;         // code page of 2D text; 0 the ANSI page
  int m_stdisx = 4;           // first cloud code option
  int m_stdisy = 4;           // second cloud code option
  int m_stdot = 1;            // third cloud code option
  int m_width2d = 2000;       // cloud code width
  int m_height2d = 2000;      // cloud code height

  bool operator==(const DrawBarcodeFields&) const = default;
};

class CDrawBarcode : public CDrawObj, public DrawBarcodeFields {
 public:
  // Bits of the font style.
  static constexpr int kFontBold = 0x1;
  static constexpr int kFontItalic = 0x2;
  static constexpr int kFontReverse = 0x4;

  CDrawBarcode();
  explicit CDrawBarcode(const LabelRect& rect);
  ~CDrawBarcode() override;

  // Every field at its default, the kind 1 and no symbol.
  void InitDefaults();

  // ---- Data (draw_barcode.cpp) ----
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;
  void CopyFrom(const CDrawObj& source) override;
  int IsEqual(const CDrawObj& other) const override;

  // ---- XML (draw_barcode_xml.cpp) ----

  // Reads the common attributes and the four children; a missing attribute
  // keeps its field, but for the colours (as the text object's). Answers
  // for the names of the element and its children.
  int LoadXml(pugi::xml_node element) override;
  // Writes type "drawbarcode" and the four children, updating existing
  // ones in place. Returns 0.
  int SaveXml(pugi::xml_node element) const override;

  // ---- Value and symbol (draw_barcode_value.cpp) ----

  // The design-time value, normalised.
  platform::UString GetDisplayText(int flag = 0) override;
  // One label's value, normalised.
  platform::UString GetLabelValue(const CLabelNo* label, int flag = 0) override;
  // The same into `out`, reusing its room.
  void ReadLabelValue(const CLabelNo* label, platform::UString& out) override;
  // The same value without a copy, normalised once per label: kept until
  // the variables' values or a setting change. The reference holds until
  // the next call.
  const platform::UString& LabelValueRef(const CLabelNo* label);
  // The value cut, padded and completed for the symbology: start and stop
  // characters, characters it cannot carry replaced by "0", check
  // characters appended. An empty value stays empty.
  platform::UString NormalizeValue(platform::UStringView value) const;
  // NormalizeValue into `out` (which must not be `value`'s string), reusing
  // its room.
  void NormalizeInto(platform::UStringView value, platform::UString& out) const;
  // The human-readable text of a normalised value.
  platform::UString FormatHumanReadable(platform::UStringView value) const;
  // FormatHumanReadable into `out` (which must not be `value`'s string),
  // reusing its room.
  void FormatHumanReadableInto(platform::UStringView value, platform::UString& out) const;
  platform::UString GetHumanReadableText(const CLabelNo* label, int flag);
  platform::UString GetDisplayHumanReadableText();
  // GetHumanReadableText in the ANSI code page.
  std::string GetHumanReadableAnsi(const CLabelNo* label, int flag);
  // The human-readable text of a normalised value in the ANSI code page.
  std::string HumanReadableAnsiOf(platform::UStringView value) const;
  // The symbol of a normalised value, owned by the caller (null when it
  // cannot be built). dpi 0 takes the page format's two resolutions, any
  // other dpi serves both directions; -1 for reduction, turns, bar height
  // or module width takes the object's own.
  HSYMBOLBITMAP EncodeSymbol(platform::UStringView value, int dpi = 0, int reduction = -1, int turns = -1,
                             int barHeight = -1, int moduleWidth = -1) const;
  // The turned symbol's width and height in dots by the same rules; 0, 0
  // when it cannot be built.
  void GetSymbolSize(SymbolSize& size, const platform::UString& value, int dpi = 0, int reduction = -1,
                     int turns = -1, int barHeight = -1, int moduleWidth = -1) const;
  // The encoder's error code (barcode_error.h) for a normalised value with
  // the object's own settings: 0 when its symbol can be built.
  std::int32_t SymbolErrorOf(const platform::UString& value) const;
  // m_symbolSize of m_symbolValue by GetSymbolSize's rules with the
  // object's own settings, taken from m_sized when nothing it was found
  // from has changed.
  void SizeDesignSymbol();
  // 1 for the kinds whose height follows the symbol and that have no text
  // of their own.
  int Is2DSymbology() const;
  // The symbology number a printer language is asked about:
  // Symbology::kEanUpcWithAddOn for EAN/UPC with an add-on, else `btype`.
  int GetEffectiveType() const;
  // The stored symbology number as the enum (any number, named or not).
  Symbology GetSymbology() const { return static_cast<Symbology>(m_btype); }
  // The descriptor of the stored symbology; null for a number that names
  // none.
  const SymbologyInfo* GetSymbologyInfo() const { return FindSymbology(m_btype); }
  // True for the kinds that are a matrix or a stack whatever their
  // settings (PDF417, QR Code, Data Matrix, MaxiCode, Han Xin, cloud code):
  // they carry no human-readable line.
  bool IsMatrixKind() const;
  // True for EAN-13, UPC-A, EAN-8 and UPC-E.
  bool IsEanUpc() const;
  // The Code 128 code-set type of the settings: 100 + `c128codeset`, or 110
  // + `c128codeset` for GS1-128 (see code128.h).
  int Code128SetType() const;

  // ---- Layout and printer fitting (draw_barcode_layout.cpp) ----

  // Re-encodes the design-time symbol and fits the rectangle to it and the
  // text, keeping the edges the alignments anchor.
  void ReloadContent() override;
  // Object, bar and text rectangles of one label in device units of the
  // context, or printer dots without one.
  virtual void GetOutputLayout(const platform::DeviceContext* dc, const CLabelNo* label,
                               platform::Rect& object, platform::Rect& bars, platform::Rect& text, int flag);
  // GetOutputLayout of a label value already normalised (as LabelValueRef
  // gives it): a caller that has read the label's value hands it down
  // instead of having it worked out again. `ansi`, when not null, is that
  // value in the ANSI code page as WideToAnsiCString gives it: a caller that
  // sends those bytes has the symbol sized from them, not from a second
  // conversion.
  void GetValueLayout(const platform::DeviceContext* dc, const platform::UString& value,
                      const std::string* ansi, platform::Rect& object, platform::Rect& bars,
                      platform::Rect& text);
  // What the printer-dot layout of a label value (GetValueLayout without a
  // device) reads of the value, in a form two values of one object are
  // compared in: `sizeShape` the Code 128 size shape of the text the
  // symbol is sized from (`ansi` as in GetValueLayout), `readable` the
  // human-readable line's extent in dots ((0, 0) without a line). Values
  // whose shapes are equal lay out alike. False when the layout reads more
  // than that: another symbology, GS1-128, a check character the object
  // adds, or a value with markers.
  bool PrintLayoutShape(const platform::UString& value, const std::string& ansi, LabelSize& readable,
                        std::string& sizeShape);
  // True, right after PrintLayoutShape of the same value and bytes, when
  // every value that has other ASCII digits where `value` has digits (and
  // bytes `ansi` likewise) has the same print layout shape: the symbol is
  // sized from those bytes, whose size shape reads only where the digits
  // are, and the human-readable line, as long as the value's, is sized by
  // the kept cells of a fixed-cell printer font from its length alone.
  bool PrintLayoutFollowsDigits(const platform::UString& value, const std::string& ansi);
  // While a job keeps layouts, the human-readable line in a fixed-cell
  // printer font is sized from its kept cells; off, and at every change of
  // the formats the job was laid out for, nothing is kept.
  void KeepPrintLayouts(bool keep) override;
  // Whole-dot module widths for the document's printer, its resident text
  // face for printer-drawn text, then a reload.
  void FitToPrinter(int unused = 0) override;
  // The printer-resident face, size and placement of the text the printer
  // draws under its own barcode.
  void ChoosePrinterTextFont(int unused = 0);
  void Rotate(int n, int cx, int cy, const LabelRect* labelRect) override;
  // A barcode is sized by its settings, never by its handles.
  void MoveHandleTo(int n, int x, int y, int keyFlags = 0, CMVViewInfo* view = nullptr) override;
  int GetMarkerKind() const override;
  // True when the object draws a human-readable line of its own.
  bool HasOwnText() const;
  // The text's logical font: size in hundredths of a point, turned with the
  // object when `turned`.
  platform::LogFont TextFont(bool turned) const;
  // TextFont written over every field of `font`, reusing its face name's
  // room.
  void FillTextFont(bool turned, platform::LogFont& font) const;

  // ---- Drawing and one-bit rendering (draw_barcode_render.cpp) ----
  void Draw(platform::DeviceContext& dc, const CMVViewInfo* view) override;
  void DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) override;
  void DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                  bool preview) override;
  platform::UniqueBitmap RenderBitmap(const CLabelNo* label, int flag) override;
  // A one-bit bitmap of the text box's size holding the text.
  platform::UniqueBitmap RenderTextBitmap(platform::UStringView text, const platform::LogFont& font,
                                          const platform::Rect& box) const;

  // The design-time symbol; null when there is none. Drawn on first use
  // after a reload: opening a template only sizes its barcodes.
  const platform::MonoBitmap* SymbolCache() const;
  // Shift of the bars along the reading direction when the text is longer.
  int BarOffset() const { return m_barOffset; }

 private:
  // Resolved encoder quantities of one call, in dots.
  struct EncodeArgs {
    int dpiX = 0;
    int dpiY = 0;
    int module = 0;
    int wide = 0;
    int barHeight = 0;
    int reduction = 0;
    int rotation = 0;
    int mirror = 0;
  };
  EncodeArgs ResolveEncodeArgs(int dpi, int reduction, int turns, int barHeight, int moduleWidth) const;
  // The encoder options of one call: the resolved quantities and every
  // symbology's settings (each entry reads its own).
  SymbolOptions EncoderOptions(const EncodeArgs& args) const;
  // Encoder arguments derived from stored settings: the PDF417 level
  // (`p417ecc` - 1), the Han Xin level (`hsecc` + 1) and the DataBar option
  // word, without overflow for any stored value.
  int Pdf417Level() const;
  int HanXinLevel() const;
  int DataBarOptionWord() const;
  // True when the document prints through the driver.
  bool PrintsThroughDriver() const;
  // Colour of bars and text for this output: black, `color` on colour
  // output.
  platform::ColorRef BarColor() const;
  // Sets the context's colours for drawing the symbol into outer: a
  // reverse field is filled in the object's colour and the bars become
  // white on it; otherwise the background is white and the bars keep
  // barColor. Returns the colour the bars and text are drawn in.
  platform::ColorRef SetSymbolColours(platform::DeviceContext& dc, const platform::Rect& outer, bool reverse,
                                      platform::ColorRef barColor) const;
  // Copies a symbol stretched into a box with the raster rules shared by
  // the screen and the driver output.
  void StretchSymbol(platform::DeviceContext& dc, const platform::MonoBitmap& symbol,
                     const platform::Rect& box, platform::ColorRef barColor) const;

  // The settings NormalizeValue reads: a value normalised under equal rules
  // is the same value.
  struct NormalizeRules {
    int btype = 0;
    int rsstype = 0;
    int eanaddon = 0;
    int codabarschar = 0;
    int codabarechar = 0;
    int check = 0;
    int itf14check = 0;
    int c128codeset = 0;
    int c128ean = 0;
    bool operator==(const NormalizeRules&) const = default;
  };
  NormalizeRules CurrentNormalizeRules() const;
  // GetSymbolSize of a label's normalised value with the object's own
  // settings. A Code 128 size is kept and reused for the next label whose
  // value has the same size shape under the same options: a printer-drawn
  // serial is not coded again on every label only to learn its size.
  // `ansi` as in GetValueLayout.
  void LabelSymbolSize(SymbolSize& size, const platform::UString& value, const std::string* ansi);
  // The text the Code 128 entry sizes a value from: the value narrowed as
  // the entry narrows it, taken from `ansi` (as in GetValueLayout) when
  // those bytes are that text.
  static void Code128EncoderText(const platform::UString& value, const std::string* ansi, std::string& text);
  // The last label value and what it was normalised from: the variables'
  // values and the rules.
  struct LabelValueMemo {
    bool valid = false;
    NormalizeRules rules;
    platform::UString raw;
    platform::UString value;
    // This call's variable values, before they are compared with `raw`.
    platform::UString scratch;
    // Under `rules`: true when a value short enough for any linear symbol,
    // made only of characters below 128 marked in `carried`, normalises to
    // itself (Code 128 in its sets that take any digit count).
    bool plain = false;
    std::bitset<128> carried;
    // True when `raw` normalised to itself and is the value (`value` is
    // then not used).
    bool rawIsValue = false;
    // The human-readable line's font and text of the last label laid out,
    // refilled in place on every label.
    platform::LogFont font;
    platform::UString readable;
    // While a job keeps layouts: the cells of the line's font as the
    // measure finds them for `cellsFont` (`hasCells` false for a font
    // without fixed cells, which is measured every label).
    bool cellsValid = false;
    bool hasCells = false;
    platform::LogFont cellsFont;
    CMVFont::DeviceCellRun cells;
    // The Code 128 symbol size of the last label laid out and what it was
    // measured from: the symbology number, the encoder options and the
    // value's size shape (Code128SizeShape). `shape` is the scratch of
    // this call.
    bool sizeValid = false;
    int sizeType = 0;
    SymbolOptions sizeOptions;
    std::string sizeShape;
    std::string shape;
    SymbolSize size;
  };
  // True for a Code 128 that is neither GS1 nor given a check character:
  // sized alike for values of one size shape.
  bool IsPlainCode128() const;
  // The extent in dots of the memo's human-readable line (`readable` in
  // `font`) from the cells kept for that font while a job keeps layouts;
  // false when none are kept for it or they give the line no width.
  bool KeptCellsExtent(const LabelValueMemo& memo, LabelSize& size) const;
  // Fills the memo's `plain` and `carried` for the current rules.
  void LearnPlainValues(LabelValueMemo& memo) const;
  // The extent in dots of a label value's human-readable line in the line's
  // font (both made into the memo), as MeasureTextExtent gives it: from the
  // kept cells while a job keeps layouts and the font is the one they were
  // found for.
  LabelSize ReadableExtentOf(const platform::UString& value);

  // The value and size (dots, turned) of the design-time symbol as the
  // last reload found them; the symbol itself is drawn from them when it is
  // first shown.
  platform::UString m_symbolValue;
  SymbolSize m_symbolSize;
  // What the last reload sized its symbol from, and the size found: the
  // fitting to the printer right after a read reloads every barcode, and
  // one whose value and options the fitting left alone is not encoded a
  // second time.
  struct SizedSymbol {
    const SymbolEntry* entry = nullptr;
    Symbology symbology{};
    int codepage = 0;
    SymbolOptions options;
    platform::UString value;
    SymbolSize size;
  };
  std::optional<SizedSymbol> m_sized;
  mutable SymbolBitmapPtr m_symbol;
  mutable bool m_symbolDrawn = false;
  int m_barOffset = 0;
  // Made on the first print: an object that never prints pays nothing.
  std::unique_ptr<LabelValueMemo> m_labelMemo;
  bool m_keepLayouts = false;
};

// a * b / c rounded half away from zero without overflow, clamped to int;
// -1 for a zero divisor (as MulDiv, for products of template values).
int BarcodeMulDiv(long long a, long long b, long long c);

// Reflects a rectangle across the middle line of an outer rectangle that
// runs along a turn's reading direction (mirror mode 2).
platform::Rect ReflectAcrossReading(const platform::Rect& inner, const platform::Rect& outer, int turn);
