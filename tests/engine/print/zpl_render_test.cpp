// ZPL jobs as a printer would print them: the generator's stream is rendered
// with zpl-renderer-js and every barcode on each label is decoded with ZXing
// to the value that label should carry. Needs Node.js and the renderer,
// which scripts/setup installs (tests/support/required_tool.h).
#include "tests/support/zpl_render.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/barcode/qr_code.h"
#include "engine/barcode/symbol_bitmap.h"
#include "engine/print/zpl_printer.h"
#include "tests/support/required_tool.h"

namespace {

// A ZPL processor whose label body writes a fixed set of fields for each
// label, the way the label loop calls the language per object.
class TestLabelZpl : public CZPLPrinter {
 public:
  TestLabelZpl() : CZPLPrinter(nullptr, nullptr) {
    format.dpix = format.dpiy = 203;
    format.label_width = 10000;
    format.label_height = 7000;
    format.columns = 1;
  }

  void PrintLabelBody(CPrinter& sink, int label, int column, int mode) override {
    int x = 0, y = 0;
    OffsetToColumn(x, y, column);
    PrnBarcodeField c128;
    c128.btype = 2;
    c128.module_width = 1000;
    c128.ratio = 300;
    c128.bar_height = 800;
    c128.value = Serial(label);
    EmitBarcode(sink, x + 40, y + 30, c128, mode);

    PrnBarcodeField ean = c128;
    ean.btype = 3;
    ean.value = "690123456789";
    EmitBarcode(sink, x + 460, y + 30, ean, mode);

    PrnBarcodeField code39 = c128;
    code39.btype = 1;
    code39.value = "AB-12";
    code39.readable = 1;
    EmitBarcode(sink, x + 40, y + 200, code39, mode);

    PrnTextField font;
    font.font_code = "0";
    font.cell_height = 30;
    font.cell_width = 20;
    EmitTextField(sink, x + 40, y + 320, font, "^XZ~JR " + Serial(label), mode);
    EmitLine(sink, x + 40, y + 380, 300, 4, 1);
    EmitBox(sink, x + 400, y + 380, 120, 60, 50);
    EmitGraphic(sink, x + 600, y + 300, "R:QR.GRF");
  }

  // A serial value with the characters ZPL treats as commands. (The
  // renderer mishandles a switch from code set B to C in mid-symbol, so the
  // value keeps to set B.)
  static std::string Serial(int label) { return "S_" + std::to_string(100 + label) + "~^"; }
};

}  // namespace

TEST(ZplRender, LabelsPrintTheirOwnValuesAndDownloadedGraphics) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());

  TestLabelZpl zpl;
  std::ostringstream stream;
  CPrinter sink(&stream);
  ASSERT_EQ(sink.Open(), 0);
  zpl.BeginJob(false);
  zpl.job.graphics_compressed = 1;
  zpl.WriteSetup(sink);
  const std::string qr_text = "https://example.com/label?id=42";
  SymbolBitmapPtr qr(RenderQrSymbol(reinterpret_cast<const unsigned char*>(qr_text.data()),
                                    static_cast<int>(qr_text.size()), 1, 4, 0, 0, 0, nullptr));
  ASSERT_TRUE(qr);
  zpl.DownloadGraphic(sink, "R:QR.GRF", *qr);
  constexpr int kLabels = 3;
  for (int label = 0; label < kLabels; ++label) zpl.IssueLabel(sink, label, 1, 1, 1, 0);
  zpl.FinishJob(sink);
  sink.Close();

  std::vector<kvztest::GreyImage> images = kvztest::RenderZpl(stream.str(), 100, 70, 8);
  // The field data that looks like commands ends no label early.
  ASSERT_EQ(images.size(), static_cast<size_t>(kLabels));
  for (int label = 0; label < kLabels; ++label) {
    std::map<std::string, std::string> codes;
    for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(images[label]))
      codes[code.format] = code.text;
    EXPECT_EQ(codes["Code128"], TestLabelZpl::Serial(label)) << label;
    EXPECT_EQ(codes["EAN-13"], "6901234567892") << label;
    EXPECT_EQ(codes["Code39"], "AB-12") << label;
    EXPECT_EQ(codes["QRCode"], qr_text) << label;
  }
  // The line and the box are where they were put: a line from (40, 380) to
  // (340, 380), a frame from (400, 380) to (520, 440). (The renderer reads
  // the field prefix byte that follows a box without "^FS" as part of its
  // thickness and draws one dot, so only the first row and column of each
  // edge are checked.)
  const kvztest::GreyImage& first = images[0];
  EXPECT_TRUE(first.IsDark(190, 380));
  EXPECT_FALSE(first.IsDark(190, 390));
  EXPECT_FALSE(first.IsDark(39, 380));
  EXPECT_TRUE(first.IsDark(400, 410));
  EXPECT_TRUE(first.IsDark(460, 380));
  EXPECT_FALSE(first.IsDark(460, 410));
}
