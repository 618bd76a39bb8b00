// The ZPL II generator byte for byte: the job header from each driver
// settings layout, the quantity commands, the field commands, the Code 128
// data, the escaping of field data and the "~DG" graphic encoding.
#include "engine/print/zpl_printer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/draw_barcode.h"
#include "engine/print/zpl_driver_settings.h"
#include "engine/printers/kept_job_options.h"
#include "platform/print/devmode.h"
#include "platform/text/ustring.h"

namespace {

namespace L1 = zpl_settings::layout1;
namespace L2 = zpl_settings::layout2;
namespace L3 = zpl_settings::layout3;

// A settings block with the given header identification and private size.
platform::DevModeBlock MakeDevMode(std::uint16_t version, std::uint16_t extra) {
  platform::DevModeBlock block(std::vector<std::uint8_t>(platform::devmode::kHeaderSize + extra, 0));
  block.WriteU16(platform::devmode::kSpecVersion, zpl_settings::kSpecVersion);
  block.WriteU16(platform::devmode::kDriverVersion, version);
  block.WriteU16(platform::devmode::kSize, platform::devmode::kHeaderSize);
  block.WriteU16(platform::devmode::kDriverExtra, extra);
  return block;
}

// A processor with a 100 x 70 mm label, one column, 203 dpi.
struct Zpl {
  Zpl() : zpl(nullptr, nullptr) {
    zpl.format.dpix = zpl.format.dpiy = 203;
    zpl.format.label_width = 10000;
    zpl.format.label_height = 7000;
    zpl.format.row_gap = 200;
    zpl.format.columns = 1;
    zpl.format.copies = 1;
  }
  // What a call wrote to a memory sink.
  template <typename F>
  std::string Out(F&& write) {
    std::ostringstream stream;
    CPrinter sink(&stream);
    EXPECT_EQ(sink.Open(), 0);
    write(sink);
    sink.Close();
    return stream.str();
  }
  CZPLPrinter zpl;
};

const std::string kTail = "^PMN^PON^JMA^LH0,0^LRN^XZ\n";

}  // namespace

TEST(ZplHeader, UnknownPrinterKeepsItsSpeedAndDarkness) {
  // Nor its tear-off, backfeed, label top, power-up and head-close actions
  // or error reprint: only the label's width and length go out, and gap
  // media for a label format with a row gap (the printer finds the gap, so
  // the length is the label's own), as every language tells its printer.
  Zpl z;
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.settings_layout(), 0);
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.WriteSetup(s); }), "^XA^SZ2^MCY^PW799^MNW^LL559" + kTail);
  // A settings block of an unknown driver is no layout either.
  z.zpl.devmode = MakeDevMode(0x400, 100);
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.settings_layout(), 0);
  EXPECT_EQ(z.zpl.SetupText(), "^XA^SZ2^MCY^PW799^MNW^LL559" + kTail);
  // Without a row gap the printer keeps its media.
  z.zpl.format.row_gap = 0;
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.SetupText(), "^XA^SZ2^MCY^PW799^LL559" + kTail);
}

TEST(ZplHeader, QueueDarknessGoesOutInTwoDigits) {
  // ~SD reads two digits; the queue's media tracking outranks the row
  // gap's, and continuous media feed the label's own length, not its gap.
  const struct {
    const char* darkness;
    const char* tracking;
    const char* expected;
  } cases[] = {
      {"0", "Continuous", "~SD00^MD0^PW799^MNN^LL559"},
      {"8", "Continuous", "~SD08^MD0^PW799^MNN^LL559"},
      {"30", "Web", "~SD30^MD0^PW799^MNW^LL559"},
      {"31", "Mark", "^PW799^MNM^LL559"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.darkness);
    Zpl z;
    z.zpl.devmode = WithKeptJobOptions(platform::DevModeBlock::NewHeader(),
                                       {{"Darkness", c.darkness}, {"zeMediaTracking", c.tracking}});
    z.zpl.BeginJob(false);
    EXPECT_EQ(z.zpl.SetupText(), std::string("^XA^SZ2^MCY") + c.expected + kTail);
  }
}

TEST(ZplHeader, LayoutOneFromTheKnownDriverRow) {
  Zpl z;
  const PrnDriverEntry row{u"Zebra ",        "", 0x401,    0x400,      L1::kDriverExtra,
                           L1::kDriverExtra, 1,  u"Zebra", u"Seagull", 1};
  z.zpl.driver_entry = &row;
  z.zpl.devmode = MakeDevMode(0x999, L1::kDriverExtra);  // the row decides, not the header
  auto& d = z.zpl.devmode;
  d.WriteI32(L1::kMediaType, 1);          // thermal transfer
  d.WriteI32(L1::kMediaTracking, 3);      // black mark
  d.WriteI32(L1::kPrintSpeed, 101600);    // 4 ips
  d.WriteI32(L1::kSlewSpeed, 152400);     // 6 ips
  d.WriteI32(L1::kBackfeedSpeed, 50800);  // 2 ips
  d.WriteI32(L1::kTearOff, 5);
  d.WriteI32(L1::kBackfeedKind, 4);
  d.WriteI32(L1::kBackfeedPercent, 90);
  d.WriteI32(L1::kDarkness, 10);
  d.WriteI32(L1::kLabelTop, -3);
  d.WriteI32(L1::kPrintMode, 0);  // tear-off
  d.WriteI32(L1::kPowerUpAction, 1);
  d.WriteI32(L1::kHeadCloseAction, 3);
  d.WriteI32(L1::kFlags, L1::kFlagErrorReprint);
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.settings_layout(), 1);
  EXPECT_EQ(z.zpl.SetupText(),
            "^XA^SZ2^MCY^MTT~TA005~JS90^MD10^LT-3^MMT^MFN,C^JZY^PW799^MNM^LL559^PR4,6,2" + kTail);
  d.WriteI32(L1::kMediaType, zpl_settings::kKeepPrinterSetting);
  d.WriteI32(L1::kMediaTracking, 1);
  d.WriteI32(L1::kFlags, L1::kFlagKeepLabelTop | L1::kFlagKeepTearOff);  // reprint off
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.SetupText(), "^XA^SZ2^MCY~JS90^MD10^MMT^MFN,C^JZN^PW799^MNN^LL559^PR4,6,2" + kTail);
}

TEST(ZplHeader, LayoutTwoFromTheSettingsHeader) {
  Zpl z;
  z.zpl.devmode = MakeDevMode(zpl_settings::kDriverVersion702, L2::kDriverExtra702);
  auto& d = z.zpl.devmode;
  d.WriteI16(L2::kMediaType, zpl_settings::kKeepPrinterSetting);
  d.WriteI16(L2::kMediaTracking, 0);
  d.WriteI32(L2::kBackfeedKind, 1);
  d.WriteI32(L2::kPrintSpeed, 76200);
  d.WriteI32(L2::kSlewSpeed, 76200);
  d.WriteI32(L2::kBackfeedSpeed, 76200);
  d.WriteI32(L2::kLabelTop, 1000);  // label top in micrometres
  d.WriteI32(L2::kAbsoluteDarkness, 20);
  d.WriteI16(L2::kPrintMode, 3);  // cutter
  d.WriteI32(L2::kFlags,
             L2::kFlagSendLabelTop | L2::kFlagSendSpeed | L2::kFlagSendDarkness | L2::kFlagAbsoluteDarkness);
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.settings_layout(), 2);
  EXPECT_EQ(z.zpl.SetupText(), "^XA^SZ2^MCY~JSB~SD20^MD0^LT8^MMC^PW799^MNN^LL559^PR3,3,3" + kTail);
  EXPECT_EQ(z.zpl.job.graphics_compressed, 1);
}

TEST(ZplHeader, LayoutThreeKeepsPrinterSettingsWhenFlagged) {
  Zpl z;
  z.zpl.devmode = MakeDevMode(zpl_settings::kDriverVersion400, L3::kDriverExtraLong);
  auto& d = z.zpl.devmode;
  d.WriteI32(L3::kBackfeed, 1);   // ~JSN
  d.WriteI32(L3::kPrintMode, 3);  // cutter
  d.WriteI32(L3::kKeepPrinter, 1);
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.settings_layout(), 3);
  EXPECT_EQ(z.zpl.SetupText(), "^XA^SZ2^MCY~JSN^MMC^PW799^LL559" + kTail);
  d.WriteI32(L3::kKeepPrinter, 0);
  d.WriteI32(L3::kDarkness, 15);
  d.WriteI32(L3::kSpeed, 4);
  d.WriteI32(L3::kMediaTracking, 1);
  d.WriteI32(L3::kLabelTop, 20);  // 2 mm
  d.WriteI32(L3::kMediaType, 0);  // thermal transfer
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.SetupText(), "^XA^SZ2^MCY^MTT~TA000~JSN~SD15^MD0^LT16^MMC^PW799^MNN^LL559^PR4,4,4" + kTail);
  // A block too short for the layout's offsets is no layout.
  z.zpl.devmode = MakeDevMode(zpl_settings::kDriverVersion400, L3::kDriverExtra);
  z.zpl.devmode = platform::DevModeBlock(
      std::vector<std::uint8_t>(z.zpl.devmode.bytes().begin(), z.zpl.devmode.bytes().begin() + L3::kEnd - 1));
  z.zpl.BeginJob(false);
  EXPECT_EQ(z.zpl.settings_layout(), 0);
}

TEST(ZplHeader, PrintWidthCoversEveryColumn) {
  Zpl z;
  z.zpl.format.columns = 2;
  z.zpl.format.column_gap = 300;
  z.zpl.BeginJob(false);
  // (2 x 100 mm + 3 mm) at 203 dpi.
  EXPECT_NE(z.zpl.SetupText().find("^PW1622^"), std::string::npos);
}

// Label sizes, gaps, columns and resolutions no label has: the print width
// and label length are held in what ^PW (2 to 32000 dots) and ^LL (1 to
// 32000) take, and the label top and tear-off of the driver's settings in
// the -120 to 120 dots of ^LT and ~TA.
TEST(ZplHeader, SizesAreHeldInTheCommandsRanges) {
  const struct {
    int dpi, width, height, columns, column_gap, row_gap, label_top;
    const char* expected;
  } cases[] = {
      {203, 10000, 7000, 1, 0, 200, 1000, "^LT8^MMC^PW799^MNN^LL559"},  // an ordinary label
      {2147483647, 10000, 7000, 1, 0, 200, 1000, "^LT120^MMC^PW32000^MNN^LL32000"},
      {-2147483647 - 1, 10000, 7000, 1, 0, 200, 1000, "^LT-120^MMC^PW2^MNN^LL1"},
      {203, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
       "^LT120^MMC^PW32000^MNN^LL32000"},
      {203, -2147483647 - 1, -2147483647 - 1, 2147483647, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
       "^LT-120^MMC^PW2^MNN^LL1"},
      {0, 10000, 7000, 1, 0, 200, 1000, "^LT0^MMC^PW2^MNN^LL1"},
  };
  for (const auto& c : cases) {
    Zpl z;
    z.zpl.format.dpix = z.zpl.format.dpiy = c.dpi;
    z.zpl.format.label_width = c.width;
    z.zpl.format.label_height = c.height;
    z.zpl.format.columns = c.columns;
    z.zpl.format.column_gap = c.column_gap;
    z.zpl.format.row_gap = c.row_gap;
    z.zpl.devmode = MakeDevMode(0x702, 1316);
    z.zpl.devmode.WriteI32(1468, c.label_top);  // micrometres
    z.zpl.devmode.WriteI16(1484, 3);
    z.zpl.devmode.WriteI32(1496, 2 | 8 | 16 | 32);
    z.zpl.BeginJob(false);
    EXPECT_NE(z.zpl.SetupText().find(c.expected), std::string::npos) << c.dpi << " " << z.zpl.SetupText();
  }
}

TEST(ZplQuantity, CommandsByPrintAndCutMode) {
  const struct {
    int print_mode, cut_mode, quantity_mode, interval, override_flag, columns, per_record, q, c;
    const char* expected;
  } cases[] = {
      {0, 0, 0, 0, 0, 1, 1, 5, 2, "^PQ10,0,2,Y\n^XZ"},
      {1, 0, 2, 0, 0, 1, 1, 5, 1, "^PQ5,0,1,Y\n^XZ"},
      {1, 0, 1, 0, 0, 1, 1, 5, 1, "^PQ5,1,1,N\n^XZ"},
      {2, 0, 3, 10, 0, 2, 1, 5, 1, "^PQ5,5,1,N\n^XZ"},
      {2, 0, 4, 0, 0, 2, 6, 5, 3, "^PQ15,3,3,N\n^XZ"},
      {4, 0, 0, 0, 0, 1, 1, 7, 1, "^PQ7,1,1,Y\n^XZ"},
      {4, 2, 0, 0, 1, 1, 1, 7, 1, "^PQ7,0,1,N\n^XZ"},
      {4, 3, 0, 10, 0, 2, 1, 7, 1, "^PQ7,5,1,Y\n^XZ"},
      {4, 3, 0, 1, 0, 2, 1, 7, 1, "^PQ7,1,1,Y\n^XZ"},
      {4, 1, 0, 0, 0, 2, 4, 7, 2, "^PQ14,2,2,Y\n^XZ"},
      {4, 3, 0, 10, 0, 0, 1, 7, 1, "^PQ7,10,1,Y\n^XZ"},  // no columns: taken as one
      {0, 0, 0, 0, 0, 1, 1, 2000000000, 3, "^PQ2147483647,0,3,Y\n^XZ"},
  };
  for (const auto& c : cases) {
    Zpl z;
    z.zpl.job.print_mode = c.print_mode;
    z.zpl.job.cut_mode = c.cut_mode;
    z.zpl.job.quantity_mode = c.quantity_mode;
    z.zpl.job.cut_interval = z.zpl.job.pause_interval = c.interval;
    z.zpl.job.quantity_override = c.override_flag;
    z.zpl.format.columns = c.columns;
    z.zpl.format.copies = c.per_record;
    EXPECT_EQ(z.zpl.QuantityText(c.q, c.c), c.expected) << c.expected;
    std::string label = z.Out([&](CPrinter& s) { z.zpl.IssueLabel(s, 0, 1, c.q, c.c, 0); });
    EXPECT_EQ(label, std::string("^XA") + c.expected);
  }
}

TEST(ZplQuantity, OnlyACutAtTheEndWritesATrailer) {
  for (int mode = 0; mode <= 4; ++mode) {
    for (int cut = 0; cut <= 3; ++cut) {
      Zpl z;
      z.zpl.job.print_mode = mode;
      z.zpl.job.cut_mode = cut;
      std::string out = z.Out([&](CPrinter& s) { z.zpl.FinishJob(s); });
      EXPECT_EQ(out, mode == 4 && cut == 2 ? "^XA^MMC^PH^XZ" : "") << mode << "," << cut;
    }
  }
}

TEST(ZplFields, Code128DataToInvocationCodes) {
  Zpl z;
  // Start B, A, B, a greater-than sign and an underscore; "_" stays "_" so
  // it prints as "_".
  EXPECT_EQ(z.zpl.ConvertBarcodeData("^BAB>_", 104), ">:AB>0_");
  EXPECT_EQ(z.zpl.ConvertBarcodeData("^A^1^2^3^A^B^C^S^^^x", 104), ">9>8>3>2>7>6>5>4><");
  EXPECT_EQ(z.zpl.ConvertBarcodeData("^C1234", 104), ">;1234");
  EXPECT_EQ(z.zpl.ConvertBarcodeData("", 100), "");
  EXPECT_EQ(z.zpl.ConvertBarcodeData("AB", 102), ">:AB");
  // Automatic sets: digits go in set C.
  EXPECT_EQ(z.zpl.ConvertBarcodeData("12345678", 100), ">;12345678");
}

// A kept Code 128's data written for a new value (the splice of a kept
// barcode's commands) is the data a fresh conversion gives, whether the
// new value is coded as the value before it with other digits or anew.
TEST(ZplFields, Code128DataOfAKeptBarcodeFollowsEveryValue) {
  struct Case {
    const char* what;
    bool gs1;
    int code_set;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"other digits", false, 0, "1000", "1001"},
      {"other digits among letters", false, 0, "AB1234", "AB5678"},
      {"one digit more", false, 0, "9999", "10000"},
      {"a digit to a letter", false, 0, "1234", "12A4"},
      {"control characters where letters were", false, 0, "ab12",
       "\x01\x02"
       "34"},
      {"a greater-than sign", false, 0, ">1234", ">5678"},
      {"a caret among the digits", false, 0, "1^2345", "1^6789"},
      {"fixed set A", false, 1, "AB12", "AB34"},
      {"fixed set B", false, 2, "ab12", "ab34"},
      {"fixed set C, odd digits", false, 3, "12345", "67890"},
      {"a marker of the fixed set", false, 2, "^1AB", "^2AB"},
      {"markers", false, 4, "^B12", "^B34"},
      {"GS1-128", true, 0, "0112345678901231", "0198765432109876"},
  };
  Zpl sequence;  // every row after the one before it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDrawBarcode barcode;
    barcode.m_c128ean = c.gs1 ? 1 : 0;
    barcode.m_c128codeset = c.code_set;
    const auto spliced = [&](CZPLPrinter& zpl, const std::string& value) {
      std::string out;
      zpl.AppendValueField(out, barcode, platform::FromUtf8(value), value,
                           CPrnObjectReplay::ValueField::kBarcode);
      return out;
    };
    Zpl kept;
    spliced(kept.zpl, c.first);
    Zpl fresh;
    const std::string expected =
        CZPLPrinter::DataCommand(fresh.zpl.Code128Data(c.second, c.gs1, c.code_set), false, 1);
    EXPECT_EQ(spliced(kept.zpl, c.second), expected);
    spliced(sequence.zpl, c.first);
    EXPECT_EQ(spliced(sequence.zpl, c.second), expected);
  }
}

TEST(ZplFields, GoldenFieldCommands) {
  Zpl z;
  PrnBarcodeField code39;
  code39.btype = 1;
  code39.module_width = 1000;  // 2 dots at 203 dpi
  code39.ratio = 300;
  code39.bar_height = 1000;  // 80 dots
  code39.value = "ABC-1";
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 10, 20, code39, 0); }),
            "\x0F^FO10,20^BY2,3.0^B3N,N,80,Y,N^FDABC-1^FS");

  PrnBarcodeField c128 = code39;
  c128.btype = 2;
  c128.ratio = 250;
  c128.rotation = 1;
  c128.readable = 1;
  c128.value = "A_1";
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 10, 20, c128, 0); }),
            "\x0F^FO10,20^BY2,2.5^BCB,80,N^FD>:A_1^FS");

  PrnBarcodeField ean = code39;
  ean.btype = 3;
  ean.value = "6901234567892";
  // m = 2, text allowance 18, origin moved 18 dots right for the leading digit.
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 10, 20, ean, 0); }),
            "\x0F^FO28,20^BY2^BEN,62,Y^FD690123456789^FS");
  ean.rotation = 2;
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 10, 20, ean, 0); }),
            "\x0F^FO28,38^BY2^BEI,62,Y^FD690123456789^FS");

  PrnBarcodeField serial = code39;
  serial.variation = 1;
  serial.serial_increment = 2;
  serial.value = "0001";
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 0, 0, serial, 1); }),
            "\x0F^FO0,0^BY2,3.0^B3N,N,80,Y,N^SN0001,2,Y^FS");

  PrnBarcodeField qr = code39;
  qr.btype = 11;  // drawn as a graphic, never here
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 0, 0, qr, 0); }), "");

  PrnTextField font;
  font.font_code = "0";
  font.rotation = 2;
  font.cell_height = 30;
  font.cell_width = 20;
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitTextField(s, 100, 50, font, "Hello", 0); }),
            "\x0F^FO100,48^A0I,30,20^FDHello^FS");
  font.rotation = 0;
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitTextField(s, 100, 50, font, "Hello", 0); }),
            "\x0F^FO100,55^A0N,30,20^FDHello^FS");
  font.font_code = "D";
  font.rotation = 3;
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitTextField(s, 100, 50, font, "x", 0); }),
            "\x0F^FO100,50^ADR,30,20^FDx^FS");
  font.font_code.clear();
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitTextField(s, 100, 50, font, "x", 0); }), "");

  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitLine(s, 5, 6, 300, 4, 1); }), "\x0F^FO5,6^GB300,0,4");
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitLine(s, 5, 6, 4, 300, 0); }), "\x0F^FO5,6^GB0,300,4");
  // A 0.5 mm border is 4 dots at 203 dpi.
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBox(s, 5, 6, 200, 100, 50); }), "\x0F^FO5,6^GB200,100,4");
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitGraphic(s, 7, 8, "G0001"); }), "\x0F^FO7,8^XGG0001");
}

// Positions, sizes, bar heights, module widths, ratios and font cells out
// of every range: each number is held in what its command takes (^FO 0 to
// 32000, ^GB sides 0 to 32000 and border 1 to 32000, ^BY module 1 to 10
// and ratio 2.0 to 3.0, bar heights 1 to 32000, font cells 0 to 32000).
TEST(ZplFields, NumbersAreHeldInTheCommandsRanges) {
  constexpr int kMin = -2147483647 - 1;
  constexpr int kMax = 2147483647;
  Zpl z;
  PrnBarcodeField c128;
  c128.btype = 2;
  c128.module_width = kMax;
  c128.ratio = kMin;
  c128.bar_height = kMax;
  c128.value = "A";
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, kMin, kMax, c128, 0); }),
            "\x0F^FO0,32000^BY10,2.0^BCN,32000,Y^FD>:A^FS");
  c128.module_width = kMin;
  c128.ratio = kMax;
  c128.bar_height = kMin;
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, kMax, kMin, c128, 0); }),
            "\x0F^FO32000,0^BY1,3.0^BCN,1,Y^FD>:A^FS");
  // EAN-13 moves its origin by nine modules and takes the text off the
  // height: neither may pass the ends.
  PrnBarcodeField ean = c128;
  ean.btype = 3;
  ean.module_width = kMax;
  ean.bar_height = 10;
  ean.value = "690123456789";
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, kMax, kMax, ean, 0); }),
            "\x0F^FO32000,32000^BY10^BEN,1,Y^FD690123456789^FS");

  PrnTextField font;
  font.font_code = "0";
  font.rotation = 2;
  font.cell_height = kMax;
  font.cell_width = kMin;
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitTextField(s, kMin, kMin, font, "x", 0); }),
            "\x0F^FO0,0^A0I,32000,0^FDx^FS");
  font.rotation = 0;
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitTextField(s, kMax, kMax, font, "x", 0); }),
            "\x0F^FO32000,32000^A0N,32000,0^FDx^FS");

  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitLine(s, kMin, kMax, kMax, kMin, 1); }),
            "\x0F^FO0,32000^GB32000,0,1");
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitLine(s, -5, 5, kMax, kMin, 0); }), "\x0F^FO0,5^GB0,0,32000");
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBox(s, 5, 6, kMax, kMin, kMax); }),
            "\x0F^FO5,6^GB32000,0,32000");
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBox(s, 5, 6, 200, 100, kMin); }), "\x0F^FO5,6^GB200,100,1");
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitGraphic(s, kMax, kMin, "G1"); }), "\x0F^FO32000,0^XGG1");

  // A column far to the right of a label of absurd width and margins.
  z.zpl.format.dpix = z.zpl.format.dpiy = kMax;
  z.zpl.format.label_width = kMax;
  z.zpl.format.column_gap = kMax;
  z.zpl.format.page_left = kMax;
  z.zpl.format.left_margin = kMax;
  z.zpl.format.page_top = kMin;
  int x = kMax, y = kMin;
  z.zpl.OffsetToColumn(x, y, kMax);
  EXPECT_EQ(x, kMax);
  EXPECT_EQ(y, kMin);
}

// Every symbology number: whether printers are asked to draw it themselves,
// and the command ZPL draws it with (none for the symbologies that always
// print as graphics, or that no object draws).
TEST(ZplFields, EverySymbologyNumberHasItsCommandOrNone) {
  const struct {
    int btype;
    int drawn;
    const char* command;
  } cases[] = {
      {1, 1, "^FO10,20^BY2,3.0^B3N,N,80,Y,N^FD6901234567892^FS"},
      {2, 1, "^FO10,20^BY2,3.0^BCN,80,Y^FD>:6>5901234567892^FS"},
      {3, 1, "^FO28,20^BY2^BEN,62,Y^FD690123456789^FS"},
      {4, 1, "^FO10,20^BY2,3.0^B2N,80,Y,N,N^FD6901234567892^FS"},
      {5, 1, "^FO10,20^BY2,3.0^BAN,80,Y,N,N^FD6901234567892^FS"},
      {6, 1, "^FO28,20^BY2^BUN,62,Y^FD69012345678^FS"},
      {7, 1, "^FO28,20^BY2^B8N,62,Y^FD6901234^FS"},
      {8, 1, "^FO28,20^BY2^B9N,62,Y^FD6901234^FS"},
      {9, 1, "^FO10,20^BY2,3.0^BKN,N,80,Y,N^FD6901234567892^FS"},
      {10, 0, ""},
      {11, 0, ""},
      {12, 0, ""},
      {13, 0, ""},
      {14, 1, ""},
      {15, 1, ""},
      {16, 1, ""},
      {17, 1, ""},
      {18, 1, ""},
      {19, 0, ""},
      {20, 0, ""},
      {21, 0, ""},
      {22, 0, ""},
      {23, 0, ""},
      {24, 0, ""},
      {25, 0, ""},
      {99, 0, ""},  // EAN/UPC with an add-on
      {0, 1, ""},
      {26, 1, ""},
  };
  Zpl z;
  for (const auto& c : cases) {
    PrnBarcodeField field;
    field.btype = c.btype;
    field.module_width = 1000;  // 2 dots at 203 dpi
    field.ratio = 300;
    field.bar_height = 1000;  // 80 dots
    field.value = "6901234567892";
    EXPECT_EQ(z.zpl.QueryCapability(2, c.btype), c.drawn) << c.btype;
    const std::string expected = *c.command != 0 ? "\x0F" + std::string(c.command) : "";
    EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 10, 20, field, 0); }), expected) << c.btype;
  }
}

TEST(ZplFields, ControlCharactersInDataAreSentAsFieldHex) {
  const struct {
    std::string data;
    const char* expected;
  } cases[] = {
      {"plain_text", "^FDplain_text^FS"},
      {"^XZ~JR", "^FH_^FD_5EXZ_7EJR^FS"},
      {"a_b^c", "^FH_^FDa_5Fb_5Ec^FS"},
      {std::string("x\x0Fy"), "^FH_^FDx_0Fy^FS"},
      {"^FS^XA^PQ999", "^FH_^FD_5EFS_5EXA_5EPQ999^FS"},
  };
  for (const auto& c : cases) EXPECT_EQ(CZPLPrinter::DataCommand(c.data, false, 1), c.expected) << c.data;
  EXPECT_EQ(CZPLPrinter::DataCommand("1~0", true, 3), "^FH_^SN1_7E0,3,Y^FS");

  Zpl z;
  PrnBarcodeField c128;
  c128.btype = 2;
  c128.module_width = 1000;
  c128.ratio = 300;
  c128.bar_height = 1000;
  c128.value = "A~B_C";
  // "~" goes as field hexadecimal; "_" then has to be escaped too.
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.EmitBarcode(s, 0, 0, c128, 0); }),
            "\x0F^FO0,0^BY2,3.0^BCN,80,Y^FH_^FD>:A_7EB_5FC^FS");
}

TEST(ZplGraphics, EncodingOfRows) {
  // 12 dots wide: two bytes per row, the last four bits cleared.
  platform::MonoBitmap bitmap(12, 3);
  bitmap.Clear(true);  // every dot dark
  EXPECT_EQ(CZPLPrinter::EncodeGraphicData(bitmap, false), "6,2,FFF0FFF0FFF0");
  EXPECT_EQ(CZPLPrinter::EncodeGraphicData(bitmap, true), "6,2,IF,::");
  bitmap.Clear(false);  // white: each row ","
  EXPECT_EQ(CZPLPrinter::EncodeGraphicData(bitmap, true), "6,2,,::");

  platform::MonoBitmap wide(1608, 2);  // 201 bytes, 402 digits per row
  wide.FillRect(0, 0, 1600, 1, true);  // 400 F then two 0
  wide.FillRect(0, 1, 8, 2, true);     // FF then 400 zeros
  EXPECT_EQ(CZPLPrinter::EncodeGraphicData(wide, true), "402,201,zF,HF,");
  platform::MonoBitmap runs(256, 1);    // 64 digits
  runs.FillRect(0, 0, 4, 1, true);      // one F, 62 zeros
  runs.FillRect(252, 0, 256, 1, true);  // ... ending in F
  EXPECT_EQ(CZPLPrinter::EncodeGraphicData(runs, true), "32,32,GFiH0!");
  EXPECT_EQ(CZPLPrinter::EncodeGraphicData(platform::MonoBitmap(), true), "0,0,");

  Zpl z;
  z.zpl.job.graphics_compressed = 1;
  platform::MonoBitmap dot(8, 1);
  dot.SetDark(0, 0);
  EXPECT_EQ(z.Out([&](CPrinter& s) { z.zpl.DownloadGraphic(s, "R:G1.GRF", dot); }), "~DGR:G1.GRF,1,1,G8,");
}

// The graphic data as it was first written, a digit at a time into
// strings: the reference the table-driven encoder must match byte for byte.
std::string ReferenceGraphicData(const platform::MonoBitmap& bitmap, bool compressed) {
  static const char kDigits[] = "0123456789ABCDEF";
  const int width = bitmap.empty() ? 0 : bitmap.width();
  const int height = bitmap.empty() ? 0 : bitmap.height();
  const int b = (width + 7) / 8;
  std::string out = std::to_string(static_cast<long long>(b) * height) + "," + std::to_string(b) + ",";
  std::string previous, digits;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bitmap.row(y);
    digits.clear();
    for (int i = 0; i < b; ++i) {
      std::uint8_t byte = static_cast<std::uint8_t>(~row[i]);
      if (i == b - 1 && (width % 8) != 0) byte &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
      digits += kDigits[byte >> 4];
      digits += kDigits[byte & 15];
    }
    if (!compressed) {
      out += digits;
    } else if (y > 0 && digits == previous) {
      out += ':';
    } else {
      for (size_t i = 0; i < digits.size();) {
        size_t j = i;
        while (j < digits.size() && digits[j] == digits[i]) ++j;
        const char digit = digits[i];
        if (j == digits.size() && (digit == '0' || digit == 'F')) {
          out += digit == '0' ? ',' : '!';
        } else {
          int n = static_cast<int>(j - i);
          for (; n > 399; n -= 400) out += 'z';
          if (n > 19) out += static_cast<char>(102 + n / 20), n %= 20;
          if (n > 0) out += static_cast<char>(70 + n);
          out += digit;
        }
        i = j;
      }
    }
    previous.swap(digits);
  }
  return out;
}

TEST(ZplGraphics, EncoderWritesWhatTheReferenceWrites) {
  // Random bitmaps of every width class (whole bytes, a part byte, runs
  // past 20 and 400 digits), dark in runs, with repeated and blank rows,
  // compressed and not.
  std::uint32_t seed = 11;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int round = 0; round < 200; ++round) {
    const int width = 1 + (round % 7 == 0 ? 1600 + next(200) : next(300)), height = 1 + next(12);
    platform::MonoBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
      if (y > 0 && next(3) == 0) {
        bitmap.BitBlt(0, y, width, 1, bitmap, 0, y - 1, platform::RasterOp::kSrcCopy);
        continue;
      }
      for (int x = 0; x < width;) {
        const int run = 1 + next(next(2) == 0 ? 8 : 120);
        bitmap.FillRect(x, y, x + run, y + 1, next(2) == 0);
        x += run;
      }
    }
    for (bool compressed : {false, true}) {
      ASSERT_EQ(CZPLPrinter::EncodeGraphicData(bitmap, compressed), ReferenceGraphicData(bitmap, compressed))
          << "round " << round << ", " << width << " x " << height << (compressed ? " compressed" : "");
    }
  }
}

TEST(ZplHeader, AnotherMakersRowIsReadOnlyByItsHeader) {
  // Gprinter's ZPL row numbers Gprinter's own layouts: its variant 1 is no
  // Zebra layout 1, so the block is read only when its header is a Zebra
  // layout's (here the Europlus layout 3), and otherwise not at all.
  const PrnDriverEntry row{u"Gprinter ", "ZEGX", 0x401, 0x400, 1533, 2533, 23, u"GZ", u"Europlus", 1};
  struct Case {
    std::uint16_t extra;
    int layout;
  } cases[] = {{L3::kDriverExtraLong, 3}, {2000, 0}, {L1::kDriverExtra, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    Zpl z;
    z.zpl.driver_entry = &row;
    z.zpl.devmode = MakeDevMode(0x400, c.extra);
    z.zpl.BeginJob(false);
    EXPECT_EQ(z.zpl.settings_layout(), c.layout);
    if (c.layout == 0) {
      // The label format's own media, as for a queue naming none.
      EXPECT_EQ(z.zpl.SetupText(), "^XA^SZ2^MCY^PW799^MNW^LL559" + kTail);
    }
  }
}
