// The barcode object's geometry: sizing to the design-time symbol and
// text, placement of bars and text for output, printer fitting and the
// printer text faces.
#include <gtest/gtest.h>

#include "engine/barcode/code128.h"
#include "engine/core/text_codecs.h"
#include "engine/data/label_no.h"
#include "engine/data/variable.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/fonts/mv_font.h"
#include "engine/objects/draw_barcode.h"
#include "platform/base/muldiv.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using platform::Rect;
using platform::UString;

// A document at a resolution with one barcode whose value is a constant.
struct BarcodeHost {
  explicit BarcodeHost(int dpi = 300, UString value = u"ABC") {
    host.doc.m_pageFormat.m_dpix = host.doc.m_pageFormat.m_dpiy = dpi;
    barcode = &host.Add(std::make_unique<CDrawBarcode>(LabelRect{1000, 2000, 1000, 2000}));
    barcode->LinkVariable(&host.AddVariable(CVariable::kConstant, std::move(value)));
  }
  // Symbol length along the reading direction in 0.01 mm.
  int SymbolLength() const {
    const platform::MonoBitmap* s = barcode->SymbolCache();
    const bool sideways = barcode->m_rotation % 2 == 1;
    return platform::MulDiv(sideways ? s->height() : s->width(), 25402, 10 * host.doc.m_pageFormat.m_dpix);
  }
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  CDrawBarcode* barcode = nullptr;
};

TEST(BarcodeReload, SizesToTheSymbolKeepingTheAnchoredEdges) {
  struct {
    int halign, valign;
    // Expected left and top from the symbol's width w and the height h.
    int (*left)(int w);
    int (*top)(int h);
  } cases[] = {
      {0, 0, [](int) { return 1000; }, [](int) { return 2000; }},
      {1, 2, [](int w) { return 1000 - w; }, [](int h) { return 2000 - h; }},
      {2, 1, [](int w) { return 1000 - w / 2; }, [](int h) { return 2000 - h / 2; }},
  };
  for (const auto& c : cases) {
    BarcodeHost h;
    CDrawBarcode& b = *h.barcode;
    b.m_halign = c.halign, b.m_valign = c.valign;
    b.ReloadContent();
    ASSERT_NE(b.SymbolCache(), nullptr);
    const int w = h.SymbolLength();
    EXPECT_GT(w, 0);
    EXPECT_EQ(b.m_rect.right - b.m_rect.left, w) << c.halign;
    EXPECT_EQ(b.m_rect.bottom - b.m_rect.top, 1000) << c.valign;
    EXPECT_EQ(b.m_rect.left, c.left(w)) << c.halign;
    EXPECT_EQ(b.m_rect.top, c.top(1000)) << c.valign;
  }
}

TEST(BarcodeReload, TextAddsItsHeightAndWidensTheObject) {
  BarcodeHost h;
  CDrawBarcode& b = *h.barcode;
  b.m_facename = u"Arial";
  b.m_ready = 50;
  const LabelSize text = b.MeasureText(u"ABC", b.TextFont(false), 0);
  ASSERT_GT(text.cy, 0);
  b.ReloadContent();
  EXPECT_EQ(b.m_rect.bottom - b.m_rect.top, 1000 + 50 + text.cy);
  b.m_readable = 1;
  b.ReloadContent();
  EXPECT_EQ(b.m_rect.bottom - b.m_rect.top, 1000);

  // A text longer than the symbol: centred text widens the object and
  // shifts the bars by half the difference; spread text does not widen.
  b.m_readable = 3;
  b.m_height = 7200;  // 72 pt
  const LabelSize wide = b.MeasureText(u"ABC", b.TextFont(false), 0);
  struct {
    int ralign;
    bool widened;
    int (*offset)(int diff);
  } cases[] = {
      {2, true, [](int d) { return d / 2; }},
      {1, true, [](int d) { return d; }},
      {0, true, [](int) { return 0; }},
      {3, false, [](int) { return 0; }},
  };
  for (const auto& c : cases) {
    b.m_ralign = c.ralign;
    b.ReloadContent();
    const int length = h.SymbolLength();
    ASSERT_LT(length, wide.cx);
    EXPECT_EQ(b.m_rect.right - b.m_rect.left, c.widened ? wide.cx : length) << c.ralign;
    EXPECT_EQ(b.BarOffset(), c.widened ? c.offset(wide.cx - length) : 0) << c.ralign;
  }
}

TEST(BarcodeReload, TwoDimensionalHeightFollowsTheSymbolAndTurnsSwapTheExtent) {
  BarcodeHost h(300, u"HELLO");
  CDrawBarcode& b = *h.barcode;
  b.m_btype = 11;
  b.ReloadContent();
  ASSERT_NE(b.SymbolCache(), nullptr);
  const int side = platform::MulDiv(b.SymbolCache()->height(), 25402, 3000);
  EXPECT_EQ(b.m_high, side);
  EXPECT_EQ(b.m_rect.bottom - b.m_rect.top, side);

  BarcodeHost t;
  CDrawBarcode& c = *t.barcode;
  c.ReloadContent();
  const int w = c.m_rect.right - c.m_rect.left, ht = c.m_rect.bottom - c.m_rect.top;
  c.Rotate(1, 1000, 2000, nullptr);
  EXPECT_EQ(c.m_rect.right - c.m_rect.left, ht);
  EXPECT_EQ(c.m_rect.bottom - c.m_rect.top, w);
}

// A turn takes the alignments with the rectangle: the side each names is
// the side of the object that faced it before, and turning back (as a job
// does after printing a turned label) gives every alignment and the
// rectangle back, values that anchor nothing included.
TEST(BarcodeReload, ATurnTurnsTheAlignmentsAndTurningBackRestoresThem) {
  // Left, right and centre across; top, centre and bottom down; a quarter
  // turn (n = 1) takes the left edge to the bottom and the top to the left.
  const struct {
    int halign, valign;
    int turned_h, turned_v;  // after Rotate(1)
  } cases[] = {
      {0, 0, 0, 2}, {1, 0, 0, 0}, {2, 0, 0, 1}, {0, 2, 1, 2},
      {2, 1, 2, 1}, {1, 2, 1, 0}, {7, 0, 0, 7}, {0, -1, -1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.halign) + "," + std::to_string(c.valign));
    for (int n = 1; n <= 3; ++n) {
      BarcodeHost h;
      CDrawBarcode& b = *h.barcode;
      b.m_halign = c.halign, b.m_valign = c.valign;
      b.ReloadContent();
      const LabelRect before = b.m_rect;
      b.Rotate(n, 3000, 2000, nullptr);
      if (n == 1) {
        EXPECT_EQ(b.m_halign, c.turned_h);
        EXPECT_EQ(b.m_valign, c.turned_v);
      }
      b.Rotate(4 - n, 3000, 2000, nullptr);
      EXPECT_EQ(b.m_halign, c.halign) << n;
      EXPECT_EQ(b.m_valign, c.valign) << n;
      EXPECT_EQ(b.m_rect, before) << n;
    }
  }
}

// A reload sizes the symbol as a barcode reloaded for the first time
// would: after every change it is sized from (the value, the module, the
// bar height, the turn, the code set, the symbology, the resolution) the
// object is as long as the symbol drawn afresh, and a reload with nothing
// changed keeps the object as it was (as does a finer resolution: the
// whole-dot module is as long there).
TEST(BarcodeReload, ReloadingAgainFollowsEveryChange) {
  struct {
    const char* name;
    void (*change)(CDrawBarcode&, CVariable& value, CPageFormat& page);
    bool moves;  // the object's rectangle changes with it
  } cases[] = {
      {"nothing", [](CDrawBarcode&, CVariable&, CPageFormat&) {}, false},
      {"value", [](CDrawBarcode&, CVariable& v, CPageFormat&) { v.m_data = u"1234567890AB"; }, true},
      {"module width", [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_barwidth = 2000; }, true},
      {"bar height", [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_high = 2000; }, true},
      {"turn", [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_rotation = 1; }, true},
      {"code set", [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_c128codeset = 2; }, true},
      {"symbology", [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_btype = 1; }, true},
      {"resolution", [](CDrawBarcode&, CVariable&, CPageFormat& p) { p.m_dpix = p.m_dpiy = 600; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BarcodeHost h(300, u"12345678");
    CDrawBarcode& b = *h.barcode;
    b.m_btype = 2;
    b.m_facename.clear();
    b.ReloadContent();
    const LabelRect before = b.m_rect;
    c.change(b, *h.host.doc.m_variables.back(), h.host.doc.m_pageFormat);
    b.ReloadContent();
    ASSERT_NE(b.SymbolCache(), nullptr);
    const bool sideways = b.m_rotation % 2 == 1;
    const int length = sideways ? b.m_rect.bottom - b.m_rect.top : b.m_rect.right - b.m_rect.left;
    EXPECT_EQ(length, h.SymbolLength());
    EXPECT_EQ(b.m_rect != before, c.moves);
  }
}

// Printer fitting: whole-dot module widths.
TEST(BarcodeFit, ModuleWidthsBecomeWholeDots) {
  struct {
    int dpi, barwidth, wide;
    int barwidthAfter, wideAfter;
  } cases[] = {
      {203, 1000, 300, 985, 300}, {203, 1000, 250, 985, 250},  {300, 1000, 300, 1000, 300},
      {203, 100, 300, 493, 300},  {600, 1500, 220, 1500, 222}, {203, 1500, 275, 1478, 267},
  };
  for (const auto& c : cases) {
    BarcodeHost h(c.dpi);
    CDrawBarcode& b = *h.barcode;
    b.m_barwidth = c.barwidth, b.m_wide = c.wide;
    b.FitToPrinter();
    EXPECT_EQ(b.m_barwidth, c.barwidthAfter) << c.dpi << "/" << c.barwidth;
    EXPECT_EQ(b.m_wide, c.wideAfter) << c.dpi << "/" << c.wide;
  }
}

TEST(BarcodeFit, CapabilityLimitLowersTheModule) {
  BarcodeHost h(600);
  kvztest::FakeProcessor processor;
  processor.answers[kCapFittingModuleLimit] = 4;
  const kvztest::ScopedServices services(h.host.doc, ObjectServices{&processor, nullptr, nullptr});
  CDrawBarcode& b = *h.barcode;
  b.m_barwidth = 1000;  // 6 dots
  b.FitToPrinter();
  EXPECT_EQ(b.m_barwidth, platform::MulDiv(4, 100000, 600));
}

TEST(BarcodeFit, PrinterTextFaceByLanguage) {
  struct {
    int lang;
    unsigned set;
    int btype;
    const char16_t* face;
    int height, ralign, stchar, ready;
  } cases[] = {
      {1, 0, 1, u"Zebra Font A", 638, 2, 1, 100},  // 9 x 2 dots at 203 dpi
      {0, 0, 1, u"Arial", 800, 2, 1, 100},
      {3, CPageFormat::kSetDriverPrint, 1, u"Arial", 800, 2, 1, 100},
      {2, 0, 1, u"Datamax Font 1", platform::MulDiv(13, 7200, 203), 2, 0, 70},
      {16, 0, 1, u"Datamax Font 1", platform::MulDiv(13, 7200, 203), 2, 0, 0},
      {3, 0, 1, u"Tsc Font 3", platform::MulDiv(24, 7200, 203), 0, 0, 100},
      {6, 0, 1, u"EZ CG Triumvirate", 800, 0, 1, 100},
      {15, 0, 1, u"Arial", 800, 2, 0, 100},
      {10, 0, 1, u"TEC Font A", 638, 2, 1, 100},
      {12, 0, 1, u"Sans", 900, 2, 0, 0},  // no row: nothing changes
      {1, 0, 3, u"", 900, 2, 0, 0},       // EAN/UPC carry their own digits
      {1, 0, 8, u"", 900, 2, 0, 0},       // UPC-E likewise
      {1, 0, 11, u"", 900, 2, 0, 0},      // a matrix kind has no text line
      {1, 0, 25, u"", 900, 2, 0, 0},
  };
  for (const auto& c : cases) {
    BarcodeHost h(203);
    h.host.doc.m_pageFormat.m_lang = c.lang;
    h.host.doc.m_pageFormat.m_set = c.set;
    CDrawBarcode& b = *h.barcode;
    b.m_btype = c.btype;
    b.m_facename = u"Sans";
    b.m_readable = 0;
    b.m_barwidth = 1000;
    b.ChoosePrinterTextFont();
    EXPECT_EQ(platform::ToUtf8(b.m_facename), platform::ToUtf8(c.face)) << c.lang;
    EXPECT_EQ(b.m_height, c.height) << c.lang;
    EXPECT_EQ(b.m_ralign, c.ralign) << c.lang;
    EXPECT_EQ(b.m_stchar, c.stchar) << c.lang;
    EXPECT_EQ(b.m_ready, c.ready) << c.lang;
  }
}

// Output layout in printer dots.
TEST(BarcodeLayout, BarsAndTextForOneLabel) {
  BarcodeHost h(300, u"ABC");
  CDrawBarcode& b = *h.barcode;
  b.m_facename = u"Arial";
  b.m_height = 7200;  // text far wider than the symbol
  b.m_ready = 100;
  CLabelNo label(0, 0, 0);
  for (int turn = 0; turn < 4; ++turn) {
    b.m_rotation = turn;
    for (int ralign : {0, 1, 2}) {
      b.m_ralign = ralign;
      b.ReloadContent();
      Rect o, bars, text;
      b.GetOutputLayout(nullptr, &label, o, bars, text, 0);
      SCOPED_TRACE(testing::Message() << "turn " << turn << " ralign " << ralign);
      ASSERT_GT(bars.Width(), 0);
      ASSERT_GT(text.Width(), 0);
      const bool sideways = turn % 2 == 1;
      // The text never overlaps the bars across the reading direction, and
      // lies below them (on the side the turn brings "below" to).
      switch (turn) {
        case 0:
          EXPECT_GE(text.top, bars.bottom);
          break;
        case 1:
          EXPECT_GE(text.left, bars.right);
          break;
        case 2:
          EXPECT_LE(text.bottom, bars.top);
          break;
        default:
          EXPECT_LE(text.right, bars.left);
          break;
      }
      // Along the reading direction the bars lie within the text's span.
      const int t0 = sideways ? text.top : text.left, t1 = sideways ? text.bottom : text.right;
      const int b0 = sideways ? bars.top : bars.left, b1 = sideways ? bars.bottom : bars.right;
      EXPECT_LE(t0, b0);
      EXPECT_GE(t1, b1);
      // Start (0) and end (1) of the reading direction put both on the same
      // edge.
      const bool startHigh = turn == 1 || turn == 2;
      if (ralign == 0) {
        EXPECT_EQ(startHigh ? t1 : t0, startHigh ? b1 : b0);
      }
      if (ralign == 1) {
        EXPECT_EQ(startHigh ? t0 : t1, startHigh ? b0 : b1);
      }
      if (ralign == 2) {
        EXPECT_LE(std::abs((t0 + t1) - (b0 + b1)), 2);
      }
      // The object is the union of both.
      EXPECT_EQ(o.left, std::min(bars.left, text.left));
      EXPECT_EQ(o.right, std::max(bars.right, text.right));
      EXPECT_EQ(o.top, std::min(bars.top, text.top));
      EXPECT_EQ(o.bottom, std::max(bars.bottom, text.bottom));
    }
  }
}

// Text spread over the bars of a symbol read from the bottom stays with the
// bars when the label's symbol is shorter than the rectangle.
TEST(BarcodeLayout, SpreadTextOfATurnedSymbolStaysWithItsBars) {
  for (int turn = 0; turn < 4; ++turn) {
    BarcodeHost h(300, u"ABCDEFGH");
    CDrawBarcode& b = *h.barcode;
    b.m_facename = u"Arial";
    b.m_ralign = 3;
    b.m_rotation = turn;
    b.ReloadContent();
    // The printed label carries a shorter value than the design showed.
    b.m_variables[0]->m_data = u"AB";
    CLabelNo label(0, 0, 0);
    Rect o, bars, text;
    b.GetOutputLayout(nullptr, &label, o, bars, text, 0);
    SCOPED_TRACE(turn);
    if (turn % 2 == 1) {
      EXPECT_EQ(text.top, bars.top);
      EXPECT_EQ(text.bottom, bars.bottom);
    } else {
      EXPECT_EQ(text.left, bars.left);
      EXPECT_EQ(text.right, bars.right);
    }
  }
}

TEST(BarcodeLayout, WithoutASymbolOnlyTheTextIsPlaced) {
  BarcodeHost h(300, u"ABC");
  CDrawBarcode& b = *h.barcode;
  b.m_btype = 16;
  b.m_facename = u"Arial";
  b.m_rect = {1000, 2000, 5000, 4000};
  CLabelNo label(0, 0, 0);
  Rect o, bars, text;
  b.GetOutputLayout(nullptr, &label, o, bars, text, 0);
  EXPECT_EQ(bars.Width(), 0);
  EXPECT_GT(text.Width(), 0);
  EXPECT_EQ(o, text);
}

TEST(BarcodeMarker, PrinterFontAndPrinterField) {
  BarcodeHost h(203);
  CDrawBarcode& b = *h.barcode;
  EXPECT_EQ(b.GetMarkerKind(), -1);
  h.host.doc.m_pageFormat.m_lang = 1;
  h.host.doc.m_pageFormat.m_set = CPageFormat::kSetStoredForm;
  b.m_variables[0]->m_kind = CVariable::kKeyboard;
  CFontsEnum installed;
  installed.ReadInstalledFaces();
  ASSERT_GT(installed.FontCount(), 0u);
  b.m_facename = installed.FontAt(0).GetFaceName();
  EXPECT_EQ(b.GetMarkerKind(), 6);
  b.m_readable = 1;
  EXPECT_EQ(b.GetMarkerKind(), -1);
}

TEST(BarcodeHandles, SettingsAloneSizeTheObject) {
  BarcodeHost h;
  CDrawBarcode& b = *h.barcode;
  b.ReloadContent();
  const LabelRect before = b.m_rect;
  for (int handle = 1; handle <= 8; ++handle) b.MoveHandleTo(handle, 99999, -99999);
  EXPECT_EQ(b.m_rect, before);
}

// What a printer-drawn Code 128's kept size depends on, changed after a
// label was laid out.
struct KeptSizeCase {
  const char* name;
  void (*setup)(CDrawBarcode&, CVariable& value);
  void (*change)(CDrawBarcode&, CVariable& value, CPageFormat& page);
  bool same_size;  // the change leaves the symbol's size as it was
};

// The symbol size a Code 128 barcode keeps from label to label follows
// every change it is measured from: after each change the bars are as long
// and as high as the symbol measured afresh, and (but for the value of the
// same shape, the one change that must reuse it) differ from before.
TEST(BarcodeLayout, KeptCode128SizeFollowsEveryChange) {
  auto none = [](CDrawBarcode&, CVariable&) {};
  auto marked = [](CDrawBarcode& b, CVariable& v) { b.m_c128codeset = 4, v.m_data = u"^B^1234"; };
  const KeptSizeCase cases[] = {
      {"value of the same shape", none,
       [](CDrawBarcode&, CVariable& v, CPageFormat&) { v.m_data = u"98765430"; }, true},
      {"more digits", none, [](CDrawBarcode&, CVariable& v, CPageFormat&) { v.m_data = u"1234567890"; },
       false},
      {"an odd digit run", none, [](CDrawBarcode&, CVariable& v, CPageFormat&) { v.m_data = u"1234567"; },
       false},
      {"letters for digits", none, [](CDrawBarcode&, CVariable& v, CPageFormat&) { v.m_data = u"ABCDEFGH"; },
       false},
      // "^1" is FNC1, "^5" an unknown marker skipped with its digit: equal
      // once digits are ignored, yet one character shorter.
      {"the digit of a marker", marked,
       [](CDrawBarcode&, CVariable& v, CPageFormat&) { v.m_data = u"^B^5234"; }, false},
      {"module width", none, [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_barwidth = 2000; }, false},
      {"bar height", none, [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_high = 2000; }, false},
      {"turn", none, [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_rotation = 1; }, false},
      {"code set", none, [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_c128codeset = 2; }, false},
      {"GS1-128", none, [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_c128ean = 1; }, false},
      {"symbology", none, [](CDrawBarcode& b, CVariable&, CPageFormat&) { b.m_btype = 1; }, false},
      {"resolution", none, [](CDrawBarcode&, CVariable&, CPageFormat& p) { p.m_dpix = p.m_dpiy = 600; },
       false},
  };
  for (const KeptSizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    BarcodeHost h(300, u"12345678");
    CDrawBarcode& b = *h.barcode;
    CVariable& value = *h.host.doc.m_variables.back();
    b.m_btype = 2;
    b.m_facename.clear();
    c.setup(b, value);
    const CLabelNo label(0, 0, 0);
    Rect o, bars, text;
    b.GetOutputLayout(nullptr, &label, o, bars, text, 0);
    const Rect before = bars;
    ASSERT_GT(before.Width(), 0);
    c.change(b, value, h.host.doc.m_pageFormat);
    b.GetOutputLayout(nullptr, &label, o, bars, text, 0);
    SymbolSize fresh;
    b.GetSymbolSize(fresh, b.LabelValueRef(&label));
    ASSERT_GT(fresh.cx, 0);
    EXPECT_EQ(bars.Width(), fresh.cx);
    EXPECT_EQ(bars.Height(), fresh.cy);
    if (c.same_size) {
      EXPECT_EQ(bars.Width(), before.Width());
      EXPECT_EQ(bars.Height(), before.Height());
    } else {
      EXPECT_TRUE(bars.Width() != before.Width() || bars.Height() != before.Height());
    }
  }
}

// What a barcode's human-readable line may be changed in between two labels
// of a job.
struct ReadableCellsStep {
  const char* name;
  void (*change)(CDrawBarcode&, CPageFormat&);
};

// A job sizes a barcode's line in a fixed-cell printer font from the cells
// it kept: after every change of the line (face, size, width, style, turn,
// extra spacing, an outline face and back, no line and back, a resolution
// the job starts again for) each label lays out as a barcode that never
// kept anything, for values of two lengths.
TEST(BarcodeLayout, KeptReadableCellsFollowEveryChange) {
  const ReadableCellsStep steps[] = {
      {"first labels", [](CDrawBarcode&, CPageFormat&) {}},
      {"other face", [](CDrawBarcode& b, CPageFormat&) { b.m_facename = u"Zebra Font G"; }},
      {"larger size", [](CDrawBarcode& b, CPageFormat&) { b.m_height = 2400; }},
      {"wider", [](CDrawBarcode& b, CPageFormat&) { b.m_width = 20000; }},
      {"bold", [](CDrawBarcode& b, CPageFormat&) { b.m_fontStyle = CDrawBarcode::kFontBold; }},
      {"turned", [](CDrawBarcode& b, CPageFormat&) { b.m_rotation = 1; }},
      {"character extra", [](CDrawBarcode& b, CPageFormat&) { b.m_charextra = 200; }},
      {"outline face", [](CDrawBarcode& b, CPageFormat&) { b.m_facename = u"DejaVu Sans"; }},
      {"fixed cells again", [](CDrawBarcode& b, CPageFormat&) { b.m_facename = u"Zebra Font B"; }},
      {"no line", [](CDrawBarcode& b, CPageFormat&) { b.m_readable = 1; }},
      {"line again", [](CDrawBarcode& b, CPageFormat&) { b.m_readable = 0; }},
      {"line spread", [](CDrawBarcode& b, CPageFormat&) { b.m_ralign = 3; }},
      {"resolution",
       [](CDrawBarcode& b, CPageFormat& page) {
         page.m_dpix = page.m_dpiy = 600;
         // A job whose formats change starts its kept layouts again.
         b.KeepPrintLayouts(false);
         b.KeepPrintLayouts(true);
       }},
  };
  BarcodeHost kept(203, u"1000");
  BarcodeHost fresh(203, u"1000");
  for (BarcodeHost* h : {&kept, &fresh}) {
    h->host.doc.m_pageFormat.m_lang = 1;
    h->host.doc.RefreshPrinterFonts();
    h->barcode->m_btype = 2;
    h->barcode->m_readable = 0;
    h->barcode->m_facename = u"Zebra Font A";
  }
  kept.barcode->KeepPrintLayouts(true);
  // Values of other lengths, so that a stale cell or a stale line shows.
  const UString values[] = {u"1000", u"12345678", u"99"};
  for (const ReadableCellsStep& step : steps) {
    step.change(*kept.barcode, kept.host.doc.m_pageFormat);
    step.change(*fresh.barcode, fresh.host.doc.m_pageFormat);
    fresh.barcode->KeepPrintLayouts(false);
    for (const UString& value : values) {
      SCOPED_TRACE(testing::Message() << step.name << " value " << platform::ToUtf8(value));
      Rect ko, kb, kt, fo, fb, ft;
      kept.barcode->GetValueLayout(nullptr, value, nullptr, ko, kb, kt);
      fresh.barcode->GetValueLayout(nullptr, value, nullptr, fo, fb, ft);
      EXPECT_EQ(ko, fo);
      EXPECT_EQ(kb, fb);
      EXPECT_EQ(kt, ft);
      LabelSize kr, fr;
      std::string kshape, fshape;
      const std::string ansi = platform::ToUtf8(value);
      ASSERT_EQ(kept.barcode->PrintLayoutShape(value, ansi, kr, kshape),
                fresh.barcode->PrintLayoutShape(value, ansi, fr, fshape));
      EXPECT_EQ(kr.cx, fr.cx);
      EXPECT_EQ(kr.cy, fr.cy);
    }
  }
}

// A printer-drawn Code 128 sized from the ANSI bytes its field sends lays
// out exactly as one sized from the value itself. Every code-set type, plain
// and GS1, lays out a run of labels (so a kept size is met as well), each
// compared with a fresh object laid out from its value alone: characters
// outside ASCII, ones the code page lacks, markers, controls and carets.
TEST(BarcodeLayout, SizedFromTheSentBytesAsFromTheValue) {
  const UString values[] = {
      u"12345678",    u"98765430",           u"\u00c4\u00d6\u00dc123\u00e9", u"\u4fa1\u683c12",   u"^B^1234",
      u"^C12^1345^A", u"(01)12345678901231", u"0112345678901231^110ABC",     u"ab\u0001cd\u007f", u"^^caret^",
      u"1234567",     u"\u20ac99",
  };
  const int code_sets = kCode128Marked - kCode128Auto + 1;
  for (int gs1 = 0; gs1 <= 1; ++gs1) {
    for (int set = 0; set < code_sets; ++set) {
      BarcodeHost kept(300);
      int sized = 0;
      for (const UString& v : values) {
        SCOPED_TRACE(testing::Message() << "gs1 " << gs1 << " set " << set << " value #" << (&v - values));
        BarcodeHost fresh(300, v);
        CVariable& kept_value = *kept.host.doc.m_variables.back();
        kept_value.m_data = v;
        for (BarcodeHost* h : {&kept, &fresh}) {
          h->barcode->m_btype = 2;
          h->barcode->m_facename.clear();
          h->barcode->m_c128ean = gs1;
          h->barcode->m_c128codeset = set;
        }
        const CLabelNo label(0, 0, 0);
        Rect o, bars, text;
        fresh.barcode->GetOutputLayout(nullptr, &label, o, bars, text, 0);
        const UString& value = kept.barcode->LabelValueRef(&label);
        const std::string bytes = WideToAnsiCString(value);
        Rect ko, kbars, ktext;
        kept.barcode->GetValueLayout(nullptr, value, &bytes, ko, kbars, ktext);
        EXPECT_EQ(ko, o);
        EXPECT_EQ(kbars, bars);
        EXPECT_EQ(ktext, text);
        if (bars.Width() > 0) ++sized;
      }
      EXPECT_GT(sized, 0) << "gs1 " << gs1 << " set " << set;
    }
  }
}

}  // namespace
