// The TPCL generator byte for byte: the header and issue command from the
// driver's settings, lines drawn as strokes, boxes as nested rectangles,
// and the three graphic encodings.
#include "engine/print/tec_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/print/label_driver_settings.h"
#include "tests/support/label_languages.h"
#include "tests/support/print_job.h"

namespace {

namespace S = label_settings;

// A TPCL processor of a recognised driver with the given feed and cutter
// settings: ribbon "1", transmissive sensor "2", batch issue, speed 3.
struct Tec {
  Tec(int feed_amount, int cut_interval) : p(nullptr, nullptr) {
    kvztest::SetLabelFormat(p);
    p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, S::kDriverVersion701, S::tpcl::kDriverExtra701);
    auto& d = p.devmode;
    d.WriteU16(S::tpcl::kRibbonChar, '1' | ('2' << 8));
    d.WriteU16(S::tpcl::kIssueModeChar, 'C' | (3 << 8));
    d.WriteI32(S::tpcl::kFeedAdjust, 1500);
    d.WriteI32(S::tpcl::kCutAdjust, -2000);
    d.WriteI32(S::tpcl::kBackfeedAdjust, 300);
    d.WriteI32(S::tpcl::kDarknessTransfer, 12);  // held to 10
    d.WriteU16(S::tpcl::kFlags, S::tpcl::kFlagFineAdjust);
    d.WriteU16(S::tpcl::kFeedOn, 1);
    d.WriteI32(S::tpcl::kFeedAmount, feed_amount);
    d.WriteI32(S::tpcl::kCutterOn, 1);
    d.WriteI32(S::tpcl::kCutInterval, cut_interval);
    p.BeginJob(false);
  }
  CTECPrinter p;
};

}  // namespace

TEST(TpclJob, HeaderAndIssueFromTheDriverSettings) {
  struct Case {
    int feed, cut;
    const char* header_feed;
    const char* issue;  // the issue command and the feed after it
  } cases[] = {
      // The feed is held to 30..2000 and undone after each issue; a cut
      // interval of -1 cuts after the quantity, 150 is out of range.
      {5, -1, "{U2;0030|}\r\n", "{XS;I,0010,0102C3101|}\r\n{U1;0030|}\r\n"},
      {-3000, 150, "{U1;2000|}\r\n", "{XS;I,0010,0002C3101|}\r\n{U2;2000|}\r\n"},
      {100, 0, "{U2;0100|}\r\n", "{XS;I,0010,0012C3101|}\r\n{U1;0100|}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.issue);
    Tec tec(c.feed, c.cut);
    const auto out = kvztest::CaptureSink([&](CPrinter& s) {
      tec.p.WriteSetup(s);
      // Five labels of two copies each: ten labels.
      tec.p.IssueLabel(s, 0, 0, 5, 2, kPrintStatic);
    });
    EXPECT_EQ(out.bytes, std::string("{D0720,1000,0700|}\r\n{AX;+015,-020,+03|}\r\n{AY;+10,0|}\r\n") +
                             c.header_feed + "{C|}\r\n" + c.issue + "{C|}\r\n");
  }
}

// A printer without a driver layout gets no darkness adjustment (the
// printer keeps its own), a speed every model has instead of 0, and the
// transmissive sensor for the label format's gap.
TEST(TpclJob, UnrecognisedDriverIssuesWithoutZeroBytes) {
  CTECPrinter p(nullptr, nullptr);
  kvztest::SetLabelFormat(p);
  p.BeginJob(false);
  const auto out = kvztest::CaptureSink([&](CPrinter& s) {
    p.WriteSetup(s);
    p.IssueLabel(s, 0, 0, 1, 1, kPrintStatic);
  });
  EXPECT_EQ(out.bytes, "{D0720,1000,0700|}\r\n{C|}\r\n{XS;I,0001,0002C3001|}\r\n{C|}\r\n");
}

TEST(TpclFields, LinesBoxesBarcodesAndText) {
  CTECPrinter p(nullptr, nullptr);
  kvztest::SetLabelFormat(p);
  p.BeginJob(false);
  PrnBarcodeField counter = kvztest::TestBarcode(1, "abc");
  counter.variation = 1;
  counter.serial_increment = -2;
  const auto out = kvztest::CaptureSink([&](CPrinter& s) {
    // Positions and sizes in 0.01 mm; a 2.5 mm thick line and a 1.25 mm
    // border.
    p.EmitLine(s, 1000, 2000, 5000, 250, 1);
    p.EmitLine(s, 1000, 2000, 90, 3000, 0);
    p.EmitBox(s, 1000, 2000, 5000, 3000, 125);
    p.EmitBarcode(s, 1000, 2000, counter, kPrintCounter);
    p.EmitBarcode(s, 1000, 2000, kvztest::TestBarcode(2, "ab"), kPrintStatic);
    p.EmitTextField(s, 1000, 2000, kvztest::TestFont(0, "B"), "hi", kPrintStatic);
  });
  EXPECT_EQ(
      out.bytes,
      // Strokes of at most 0.9 mm: 9, 9 and 7.
      "{LC;0100,0200,0600,0200,0,9|}\r\n{LC;0100,0209,0600,0209,0,9|}\r\n{LC;0100,0218,0600,0218,0,7|}\r\n"
      "{LC;0100,0200,0100,0500,0,9|}\r\n"
      // A border of 12: one rectangle of 9 inset by 8, one of 4 by 10.
      "{LC;0108,0208,0592,0492,1,9|}\r\n{LC;0110,0210,0590,0490,1,4|}\r\n"
      "{XB00;0100,0200,3,1,02,02,06,06,02,0,0100,-0000000002,0,00=ABC|}\r\n"
      "{XB01;0100,0200,A,3,02,0,0100,+0000000000,000,0,00=>6ab|}\r\n"
      // The text's origin moves to its base line (72 dots: 9.01 mm).
      "{PC000;0100,0272,2,3,B,00,B=hi|}\r\n");
}

TEST(TpclFields, DataWithBracesOrBarsIsFramedByEscAndLfNul) {
  // "{", "|" and "}" frame the brace commands; a field holding one goes
  // in the ESC ... LF NUL framing, where they are data. The fields around
  // it keep their braces, and the field numbers run on.
  CTECPrinter p(nullptr, nullptr);
  kvztest::SetLabelFormat(p);
  p.BeginJob(false);
  const auto out = kvztest::CaptureSink([&](CPrinter& s) {
    p.EmitBarcode(s, 1000, 2000, kvztest::TestBarcode(2, "a>{b|c}"), kPrintStatic);
    p.EmitBarcode(s, 1000, 2000, kvztest::TestBarcode(2, "ab"), kPrintStatic);
    p.EmitTextField(s, 1000, 2000, kvztest::TestFont(0, "B"), "{XS;I,0001|}", kPrintStatic);
    p.EmitTextField(s, 1000, 2000, kvztest::TestFont(0, "B"), "hi", kPrintStatic);
  });
  EXPECT_FALSE(out.failed) << out.error;
  auto escape_framed = [](const std::string& command) { return "\x1b" + command + std::string("\n\0", 2); };
  EXPECT_EQ(out.bytes, escape_framed("XB00;0100,0200,A,3,02,0,0100,+0000000000,000,0,00=>6a>0{b|c}") +
                           "{XB01;0100,0200,A,3,02,0,0100,+0000000000,000,0,00=>6ab|}\r\n" +
                           escape_framed("PC000;0100,0272,2,3,B,00,B={XS;I,0001|}") +
                           "{PC001;0100,0272,2,3,B,00,B=hi|}\r\n");
  // Neither framing carries a line break or a NUL byte: refused, saying
  // why.
  for (const std::string& value : {std::string("a\nb"), std::string("a\0b", 3)}) {
    const auto refused = kvztest::CaptureSink(
        [&](CPrinter& s) { p.EmitTextField(s, 1000, 2000, kvztest::TestFont(0, "B"), value, kPrintStatic); });
    EXPECT_TRUE(refused.failed);
    EXPECT_NE(refused.error.find("line break or a NUL byte"), std::string::npos) << refused.error;
  }
}

TEST(TpclGraphics, EncodingsOfEachMode) {
  platform::MonoBitmap twelve(12, 2);  // light
  twelve.SetDark(0, 0);
  twelve.SetDark(11, 1);
  // Nibbles: 2 bytes of a row, 4 characters "0" to "?"; the bits past
  // the width stay clear.
  EXPECT_EQ(CTECPrinter::EncodeGraphic(twelve, 0), "80000010");
  EXPECT_EQ(CTECPrinter::EncodeGraphic(twelve, 1), std::string("\x80\x00\x00\x10", 4));
  EXPECT_EQ(CTECPrinter::GetGraphicMode(48), 3);
  EXPECT_EQ(CTECPrinter::GetGraphicMode(16), 1);
  // Compressed: a row equal to the row above costs one byte; a blank first
  // row too.
  platform::MonoBitmap one(16, 1);
  one.SetDark(0, 0);
  platform::MonoBitmap two(16, 2);
  two.SetDark(0, 0);
  two.SetDark(0, 1);
  const std::string single = CTECPrinter::EncodeGraphicCompressed(one);
  EXPECT_EQ(single, std::string("\x00\x04\x80\x80\x80\x80", 6));
  EXPECT_EQ(CTECPrinter::EncodeGraphicCompressed(two).size(), single.size() + 1);
  EXPECT_EQ(CTECPrinter::EncodeGraphicCompressed(platform::MonoBitmap(16, 1)),
            std::string("\x00\x01\x00", 3));
}

TEST(TpclGraphics, PlacedInlineFromTheJob) {
  CTECPrinter p(nullptr, nullptr);
  kvztest::SetLabelFormat(p);
  p.BeginJob(false);  // no recognised driver: nibbles
  platform::MonoBitmap bitmap(8, 1);
  bitmap.SetDark(7, 0);
  const auto out = kvztest::CaptureSink([&](CPrinter& s) {
    p.DownloadGraphic(s, "GRAPHIC1", bitmap);  // kept, not sent
    p.EmitGraphic(s, 1000, 2000, "GRAPHIC1");
    p.EmitGraphic(s, 1000, 2000, "GRAPHIC2");  // never made: nothing
  });
  EXPECT_EQ(out.bytes, "{SG;0100,0200,0016,0001,0,0100|}\r\n");
}
