// The barcode object drawn and rendered: every symbology of a fixture
// template rendered to a one-bit bitmap at each turn and read back with
// ZXing, the output modes, reverse video, flipping, screen and driver
// output colours, and templates with absurd settings.
#include <gtest/gtest.h>

#include <set>

#include "engine/barcode/barcode_encoder.h"
#include "engine/core/text_codecs.h"
#include "engine/data/label_no.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/fonts/mv_font.h"
#include "engine/objects/draw_barcode.h"
#include "engine/view/view_info.h"
#include "platform/gdi/bitmap32.h"
#include "platform/gdi/device_context.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/engine/objects/object_test_support.h"
#include "tests/support/barcode_decode.h"
#include "tests/support/test_env.h"
#include "tests/support/zxing_decode.h"

namespace {

using platform::UString;

// The value ZXing should read: the normalised value with the check digit
// the symbology's reader reports in its text.
struct ReadCase {
  int id;              // object id in the fixture
  const char* format;  // ZXing format for two-dimensional kinds; empty: linear
  const char* expected;
  bool addon = false;
};

const ReadCase kReadCases[] = {
    {1, "", "CODE39W"},  // modulo 43 check character
    {2, "", "Code128-abc"},
    {3, "", "5901234123457"},  // EAN-13 digits plus their check digit
    {4, "", "01234567"},       // Interleaved 2 of 5 made even
    {5, "", "CODE93"},
    {6, "", "036000291452"},  // UPC-A
    {7, "", "96385074"},      // EAN-8
    {8, "", "01234565"},      // UPC-E
    {9, "", "A12345B"},       // Codabar with forced start and stop
    {10, "PDF417", "PDF417 object"},
    {11, "QRCode", "QR \xD6\xD0\xCE\xC4"},  // the code page's bytes
    {20, "DataMatrix", "DataMatrix 20"},
    {23, "", "12345678901231"},    // ITF-14 with its check digit
    {24, "", "12345678901231"},    // GS1 DataBar
    {26, "", "0112345678901231"},  // GS1-128
    {27, "", "5901234123457 12", true},
};

struct FixtureDoc {
  FixtureDoc() { EXPECT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/barcodes.mvdx")))); }
  CDrawBarcode* Find(int id) {
    for (auto& obj : doc.m_layers.at(0)->m_objects) {
      if (obj->m_id == id) return dynamic_cast<CDrawBarcode*>(obj.get());
    }
    return nullptr;
  }
  kvztest::FakeVariableServices services;
  CMVDocument doc;
};

// The colours a barcode leaves on a white 2000 x 600 canvas at 300 dpi:
// drawn on screen at 100 % zoom, or as driver output moved to (10, 10).
std::set<platform::ColorRef> ColoursDrawn(CDrawBarcode& b, bool output) {
  platform::Bitmap32 canvas(2000, 600);
  canvas.Fill(platform::Rgb(255, 255, 255));
  platform::DeviceContext dc(canvas, 300, 300);
  if (output) {
    CLabelNo label(0, 0, 0);
    platform::Rect o, bars, text;
    b.GetOutputLayout(&dc, &label, o, bars, text, 1);
    b.DrawOutput(dc, &label, platform::Point{-o.left + 10, -o.top + 10}, true);
  } else {
    CMVViewInfo view;
    view.zoom = 100;
    b.Draw(dc, &view);
  }
  dc.Flush();
  std::set<platform::ColorRef> seen;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) seen.insert(canvas.GetPixel(x, y) & 0xFFFFFF);
  return seen;
}

platform::UniqueBitmap Render(CDrawBarcode& b, int mode) {
  CLabelNo label(0, 0, 0);
  b.m_outputMode = mode;
  return b.RenderBitmap(&label, 0);
}

TEST(BarcodeRender, EverySymbologyReadsBackAtEveryTurn) {
  FixtureDoc f;
  for (const ReadCase& c : kReadCases) {
    CDrawBarcode* b = f.Find(c.id);
    ASSERT_NE(b, nullptr) << c.id;
    for (int turn = 0; turn < 4; ++turn) {
      SCOPED_TRACE(testing::Message() << "object " << c.id << " turn " << turn);
      b->m_rotation = turn;
      b->ReloadContent();
      platform::UniqueBitmap bits = Render(*b, 1);
      ASSERT_TRUE(bits);
      ASSERT_NE(bits->mono(), nullptr);
      if (*c.format == 0) {
        kvztest::DecodeOptions options;
        options.ean_addon = c.addon;
        const kvztest::DecodedBarcode read = kvztest::DecodeLinearSymbol(*bits->mono(), options);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.bytes, c.expected);
      } else {
        const kvztest::DecodedSymbol read = kvztest::ZxingDecode(*bits->mono(), c.format, 12);
        ASSERT_TRUE(read.found);
        EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), c.expected);
      }
    }
  }
}

// Symbologies ZXing does not read still render their bars.
TEST(BarcodeRender, UnreadSymbologiesRenderInk) {
  FixtureDoc f;
  for (int id : {12, 13, 19, 21, 22}) {
    CDrawBarcode* b = f.Find(id);
    ASSERT_NE(b, nullptr) << id;
    platform::UniqueBitmap bits = Render(*b, 1);
    ASSERT_TRUE(bits) << id;
    EXPECT_FALSE(kvztest::InkOf(*bits->mono()).empty) << id;
  }
}

TEST(BarcodeRender, OutputModes) {
  FixtureDoc f;
  CDrawBarcode* b = f.Find(1);  // Code 39 with text below
  ASSERT_NE(b, nullptr);
  CLabelNo label(0, 0, 0);
  platform::Rect o, bars, text;
  b->GetOutputLayout(nullptr, &label, o, bars, text, 0);
  ASSERT_GT(text.Height(), 0);

  platform::UniqueBitmap whole = Render(*b, 1);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->width(), o.Width());
  EXPECT_EQ(whole->height(), o.Height());
  const kvztest::InkBox ink = kvztest::InkOf(*whole->mono());
  EXPECT_EQ(ink.top, bars.top - o.top);
  EXPECT_GT(ink.bottom, bars.bottom - o.top);  // the text below the bars

  platform::UniqueBitmap textOnly = Render(*b, 2);
  ASSERT_TRUE(textOnly);
  EXPECT_EQ(textOnly->width(), text.Width());
  EXPECT_EQ(textOnly->height(), text.Height());
  EXPECT_FALSE(kvztest::InkOf(*textOnly->mono()).empty);

  platform::UniqueBitmap symbolOnly = Render(*b, 3);
  ASSERT_TRUE(symbolOnly);
  EXPECT_EQ(symbolOnly->width(), bars.Width());
  EXPECT_EQ(symbolOnly->height(), bars.Height());

  EXPECT_FALSE(Render(*b, 0));
  EXPECT_FALSE(Render(*b, 7));

  // An empty label value renders nothing in any mode.
  b->m_variables[0]->m_data.clear();
  for (int mode : {1, 2, 3}) EXPECT_FALSE(Render(*b, mode)) << mode;
}

TEST(BarcodeRender, ReverseVideoAndFlip) {
  FixtureDoc f;
  CDrawBarcode* b = f.Find(1);
  ASSERT_NE(b, nullptr);
  platform::UniqueBitmap plain = Render(*b, 1);
  ASSERT_TRUE(plain);

  // Reverse video: a black field with light bars and text, the exact
  // inverse of the plain rendering.
  b->m_fontStyle |= CDrawBarcode::kFontReverse;
  platform::UniqueBitmap reverse = Render(*b, 1);
  ASSERT_TRUE(reverse);
  ASSERT_EQ(reverse->width(), plain->width());
  ASSERT_EQ(reverse->height(), plain->height());
  for (int y = 0; y < plain->height(); ++y) {
    for (int x = 0; x < plain->width(); ++x) {
      ASSERT_NE(plain->mono()->IsDark(x, y), reverse->mono()->IsDark(x, y)) << x << "," << y;
    }
  }
  b->m_fontStyle &= ~CDrawBarcode::kFontReverse;

  // Flipped with the text below: the text goes to the top, the bars to the
  // bottom, and the bars still read.
  b->m_style = (b->m_style & ~CDrawObj::kStyleMirrorMask) | 0x20;
  CLabelNo label(0, 0, 0);
  platform::Rect o, bars, text;
  b->GetOutputLayout(nullptr, &label, o, bars, text, 0);
  platform::UniqueBitmap flipped = Render(*b, 1);
  ASSERT_TRUE(flipped);
  const platform::MonoBitmap& m = *flipped->mono();
  const int barRows = bars.Height();
  bool barsAtBottom = true;
  for (int x = 0; x < m.width(); ++x)
    barsAtBottom &= m.IsDark(x, m.height() - 1) == m.IsDark(x, m.height() - barRows);
  EXPECT_TRUE(barsAtBottom);
  bool textOnTop = false;
  for (int y = 0; y < text.Height() && !textOnTop; ++y)
    for (int x = 0; x < m.width(); ++x) textOnTop |= m.IsDark(x, y);
  EXPECT_TRUE(textOnTop);
  const kvztest::DecodedBarcode read = kvztest::DecodeLinearSymbol(m);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.bytes, "CODE39W");
}

TEST(BarcodeDraw, ScreenAndDriverOutputColours) {
  FixtureDoc f;
  CDrawBarcode* b = f.Find(2);
  ASSERT_NE(b, nullptr);
  b->m_color = static_cast<int>(platform::Rgb(255, 0, 0));
  kvztest::FakeProcessor processor;
  const kvztest::ScopedServices services(f.doc, ObjectServices{&processor, nullptr, nullptr});

  auto colours = [&](bool output) { return ColoursDrawn(*b, output); };
  for (bool output : {false, true}) {
    SCOPED_TRACE(output ? "output" : "screen");
    processor.answers[kCapColour] = 0;
    std::set<platform::ColorRef> black = colours(output);
    EXPECT_TRUE(black.count(platform::Rgb(0, 0, 0)));
    EXPECT_FALSE(black.count(platform::Rgb(255, 0, 0)));
    processor.answers[kCapColour] = 1;
    std::set<platform::ColorRef> red = colours(output);
    EXPECT_TRUE(red.count(platform::Rgb(255, 0, 0)));
    EXPECT_FALSE(red.count(platform::Rgb(0, 0, 0)));
    EXPECT_TRUE(red.count(platform::Rgb(255, 255, 255)));
  }
}

// Settings no printer can use still open, draw and render without a crash
// or an overrun: symbols that cannot be made are absent.
TEST(BarcodeRender, AbsurdTemplateValuesAreHarmless) {
  const char* elements[] = {
      R"(<barcode btype="1" barwidth="2147483647" high="2147483647"/>)",
      R"(<barcode btype="2" barwidth="-5" high="-2147483648" ready="2147483647"/><font facename="Arial" height="-2147483648"/>)",
      R"(<barcode btype="9" readable="3" ralign="99"/><font facename="Arial" height="2147483647" width="2147483647"/>)",
      R"(<barcode btype="10" wide="2147483647"/><baroption2 p417cols="-9" p4172rows="99999" p417ecc="-2147483648"/>)",
      R"(<barcode btype="11"/><baroption2 qrecc="77" codepage="-1"/>)",
      R"(<barcode btype="22"/><baroption2 hsecc="2147483647" hsver="-3"/>)",
      R"(<barcode btype="23"/><baroption itf14bar="9" itf14barwidth="2147483647" itf14barspace="-2147483648"/>)",
      R"(<barcode btype="24"/><baroption rsstype="-1" rssseph="2147483647" rsshold="1"/>)",
      R"(<barcode btype="25"/><baroption2 width2d="2147483647" height2d="-2147483648" stdisx="-1"/>)",
      R"(<barcode btype="3"/><baroption eanaddon="-2147483648"/>)",
      R"(<barcode btype="2147483647"/>)",
  };
  for (const char* element : elements) {
    for (int turn = 0; turn < 4; ++turn) {
      kvztest::FakeVariableServices services;
      kvztest::ObjectHost host;
      CDrawBarcode& b = host.Add(std::make_unique<CDrawBarcode>());
      pugi::xml_document xml;
      std::string text = std::string(
                             "<drawobj type=\"drawbarcode\" left=\"-2147483648\" top=\"0\" "
                             "right=\"2147483647\" bottom=\"2147483647\">") +
                         element + "</drawobj>";
      ASSERT_TRUE(xml.load_string(text.c_str()));
      b.LoadXml(xml.child("drawobj"));
      b.m_rotation = turn;
      b.LinkVariable(&host.AddVariable(CVariable::kConstant, u"12345678"));
      b.ReloadContent();
      b.FitToPrinter();
      for (int mode : {1, 2, 3}) Render(b, mode);
      platform::Bitmap32 canvas(200, 200);
      platform::DeviceContext dc(canvas, 96, 96);
      CMVViewInfo view;
      b.Draw(dc, &view);
      CLabelNo label(0, 0, 0);
      b.DrawOutput(dc, &label, platform::Point{0, 0}, false);
      SUCCEED() << element;
    }
  }
}

}  // namespace

namespace {

// Reverse video on screen: a field of the colour with light bars, except
// under a printer-resident face (the printer makes that field itself);
// the driver output draws the field whatever the face.
TEST(BarcodeDraw, ReverseVideoOnScreenAndForOutput) {
  FixtureDoc f;
  CDrawBarcode* b = f.Find(2);
  ASSERT_NE(b, nullptr);
  b->m_fontStyle = CDrawBarcode::kFontReverse;
  b->m_color = static_cast<int>(platform::Rgb(0, 0, 255));
  CFontsEnum fonts;
  fonts.AddPrinterFonts(1, 203, u"", 0);
  ASSERT_GT(fonts.FontCount(), 0u);
  const kvztest::ScopedServices services(f.doc, ObjectServices{nullptr, &fonts, nullptr});

  auto blueShown = [&](bool output) { return ColoursDrawn(*b, output).count(platform::Rgb(0, 0, 255)) != 0; };
  b->m_facename.clear();
  EXPECT_TRUE(blueShown(false));
  EXPECT_TRUE(blueShown(true));
  b->m_facename = fonts.FontAt(0).GetFaceName();
  EXPECT_FALSE(blueShown(false));
  EXPECT_TRUE(blueShown(true));
}

TEST(BarcodeText, HumanReadableTextInTheAnsiCodePage) {
  FixtureDoc f;
  CDrawBarcode* b = f.Find(2);
  ASSERT_NE(b, nullptr);
  b->m_btype = 11;  // a kind that keeps every character
  b->m_variables[0]->m_data = u"价格 12";
  CLabelNo label(0, 0, 0);
  EXPECT_EQ(b->GetHumanReadableAnsi(&label, 0), "\xBC\xDB\xB8\xF1 12");
}

}  // namespace
