// The TSPL and GPR generators byte for byte: the setup lines from each
// driver settings layout, the label image, the field commands, counters
// and the "128M" Code 128 data.
#include "engine/print/tspl_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/barcode/code128.h"
#include "engine/print/label_driver_settings.h"
#include "engine/printers/kept_job_options.h"
#include "tests/support/label_languages.h"
#include "tests/support/print_job.h"

namespace {

namespace S = label_settings;

template <class Printer>
void SetFormat(Printer& p) {
  kvztest::SetLabelFormat(p);
}

using CounterLabels = kvztest::CounterLabels<CTSPLPrinter>;

}  // namespace

// A printer whose settings nobody knows keeps its own: no speed, density,
// cutter, ribbon, offset or shift; the label's size and gap come from the
// label format. A block that names a layout but is too short for it (a
// queue's block of a recognised driver) is no layout either.
TEST(TsplSetup, UnknownSettingsAreLeftToThePrinter) {
  const std::string kept =
      "DIRECTION 1\r\nSIZE 100.00 mm,70.00 mm\r\nGAP 2.00 mm,0.00 mm\r\nREFERENCE 0,0\r\n";
  PrnDriverEntry variant1{};
  variant1.variant = 1;
  const PrnDriverEntry* drivers[] = {nullptr, &variant1};
  for (const PrnDriverEntry* driver : drivers) {
    CTSPLPrinter p(nullptr, driver);
    SetFormat(p);
    p.devmode = platform::DevModeBlock::NewHeader();
    p.BeginJob(false);
    EXPECT_EQ(p.SetupText(), kept);
  }
  // A block whose layout holds a speed of 0 and a density past 15: neither
  // is sent.
  CTSPLPrinter p(nullptr, nullptr);
  SetFormat(p);
  p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, S::kDriverVersion701, S::tspl::kDriverExtra1);
  p.devmode.WriteI32(S::tspl::kDensity, 16);
  p.BeginJob(false);
  EXPECT_EQ(p.SetupText().find("SPEED"), std::string::npos);
  EXPECT_EQ(p.SetupText().find("DENSITY"), std::string::npos);
}

TEST(TsplSetup, SeagullLayoutsFromTheHeader) {
  struct Case {
    std::uint16_t version, extra;
    short post_print, cut_mode;
    int interval, sensing, flags;
    const char* expected;  // the lines from SPEED to REFERENCE
  } cases[] = {
      // Cutter cutting once per batch; ribbon on, gap sensing with an offset.
      {S::kDriverVersion702, S::tspl::kDriverExtra2, 4, 2, 3, 0, 0,
       "SPEED 4\r\nDENSITY 9\r\nSET PEEL OFF\r\nSET TEAR OFF\r\nSET PARTIAL_CUTTER OFF\r\nSET CUTTER "
       "BATCH\r\n"
       "SET RIBBON ON\r\nDIRECTION 1\r\nSIZE 100.00 mm,70.00 mm\r\nGAP 2.00 mm,1.50 mm\r\nOFFSET 0.25 mm\r\n"
       "SHIFT 8\r\nREFERENCE 0,0\r\n"},
      // Cutter every 5 labels; black mark; variant 2 keeping speed, density
      // and shift.
      {S::kDriverVersion702, S::tspl::kDriverExtra2, 4, 0, 5, 1, 3,
       "SET PEEL OFF\r\nSET TEAR OFF\r\nSET PARTIAL_CUTTER OFF\r\nSET CUTTER 5\r\nSET RIBBON ON\r\n"
       "DIRECTION 1\r\nSIZE 100.00 mm,70.00 mm\r\nBLINE 3.00 mm,-0.50 mm\r\nOFFSET 0.25 mm\r\nREFERENCE "
       "0,0\r\n"},
      // Variant 1 always sends speed, density and shift, whatever its flags;
      // post-print 0 sends no cutter lines; continuous media; an interval
      // below 1 cuts every label.
      {S::kDriverVersion701, S::tspl::kDriverExtra1, 5, 0, -4, 2, 3,
       "SPEED 4\r\nDENSITY 9\r\nSET PEEL OFF\r\nSET TEAR OFF\r\nSET PARTIAL_CUTTER 1\r\nSET RIBBON ON\r\n"
       "DIRECTION 1\r\nSIZE 100.00 mm,70.00 mm\r\nGAP 0,0\r\nOFFSET 0.25 mm\r\nSHIFT 8\r\nREFERENCE 0,0\r\n"},
      {S::kDriverVersion701, S::tspl::kDriverExtra1, 0, 0, 1, 3, 0,
       "SPEED 4\r\nDENSITY 9\r\nSET RIBBON ON\r\nDIRECTION 1\r\nSIZE 100.00 mm,70.00 mm\r\nOFFSET 0.25 mm\r\n"
       "SHIFT 8\r\nREFERENCE 0,0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    CTSPLPrinter p(nullptr, nullptr);
    SetFormat(p);
    p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, c.version, c.extra);
    auto& d = p.devmode;
    d.WriteI32(S::tspl::kRibbon, 1);
    d.WriteI32(S::tspl::kDensity, 9);
    d.WriteI32(S::tspl::kSensing, c.sensing);
    d.WriteI32(S::tspl::kCutInterval, c.interval);
    d.WriteI32(S::tspl::kOffset, 250);
    d.WriteI32(S::tspl::kGapOffset, 1500);
    d.WriteI32(S::tspl::kMarkHeight, 3000);
    d.WriteI32(S::tspl::kMarkOffset, -500);
    d.WriteI16(S::tspl::kPostPrint, c.post_print);
    d.WriteI16(S::tspl::kCutMode, c.cut_mode);
    d.WriteI32(S::tspl::kShift, 1000);    // 1 mm: 8 dots
    d.WriteI32(S::tspl::kSpeed, 101600);  // 4 inches per second
    d.WriteI32(S::tspl::kFlags, c.flags);
    p.BeginJob(false);
    EXPECT_EQ(p.SetupText(), c.expected);
  }
}

// Driver printing clears the driver option of variant-1 and variant-2
// blocks only, and never touches job options the settings dialog kept.
TEST(TsplSetup, DriverPrintingClearsTheDriverOptionOfSeagullBlocks) {
  PrnDriverEntry variant1{};
  variant1.variant = 1;
  PrnDriverEntry variant3{};
  variant3.variant = 3;
  struct Case {
    const char* what;
    std::uint16_t version, extra;
    const PrnDriverEntry* driver;
    bool cleared;
  } cases[] = {
      {"variant 1 by its header", S::kDriverVersion701, S::tspl::kDriverExtra1, nullptr, true},
      {"variant 2 by its header", S::kDriverVersion702, S::tspl::kDriverExtra2, nullptr, true},
      {"another driver's header", 0x600, S::tspl::kDriverExtra2, nullptr, false},
      {"the known-driver row decides over the header", 0x600, S::tspl::kDriverExtra2, &variant1, true},
      {"a Europlus row", S::kDriverVersion701, S::tspl::kDriverExtra1, &variant3, false},
  };
  for (const Case& c : cases) {
    platform::DevModeBlock block = kvztest::MakeSettingsBlock(S::kSpecVersion, c.version, c.extra);
    ASSERT_TRUE(block.WriteI32(S::tspl::kDriverOption, 7)) << c.what;
    EXPECT_EQ(CTSPLPrinter::ResetDriverOption(&block, c.driver), 1) << c.what;
    EXPECT_EQ(block.ReadI32(S::tspl::kDriverOption), c.cleared ? 0 : 7) << c.what;
  }
  EXPECT_EQ(CTSPLPrinter::ResetDriverOption(nullptr, &variant1), 0);
  // A block too short to hold the option is left as it is.
  platform::DevModeBlock short_block = kvztest::MakeSettingsBlock(S::kSpecVersion, S::kDriverVersion701, 8);
  const platform::DevModeBlock before = short_block;
  EXPECT_EQ(CTSPLPrinter::ResetDriverOption(&short_block, &variant1), 1);
  EXPECT_EQ(short_block.size(), before.size());
  // Kept job options own the private part.
  platform::DevModeBlock kept = WithKeptJobOptions(
      kvztest::MakeSettingsBlock(S::kSpecVersion, S::kDriverVersion701, S::tspl::kDriverExtra1),
      {{"print-quality", "5"}});
  const JobOptionList options = KeptJobOptions(kept);
  CTSPLPrinter::ResetDriverOption(&kept, &variant1);
  EXPECT_EQ(KeptJobOptions(kept), options);
}

TEST(GprSetup, EuroplusLayout) {
  struct Case {
    int post_print, partial, ribbon;
    const char* lines;
  } cases[] = {
      {3, 1, 2, "SET PEEL OFF\r\nSET TEAR OFF\r\nSET PARTIAL_CUTTER BATCH\r\nSET RIBBON ON\r\n"},
      {2, 0, 1,
       "SET PEEL OFF\r\nSET TEAR OFF\r\nSET PARTIAL_CUTTER OFF\r\nSET CUTTER 3\r\nSET RIBBON OFF\r\n"},
      // Ribbon 0 keeps the printer's ribbon setting.
      {4, 0, 0, "SET PEEL OFF\r\nSET CUTTER OFF\r\nSET PARTIAL_CUTTER OFF\r\nSET TEAR ON\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    CGPRPrinter p(nullptr, nullptr);
    SetFormat(p);
    p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, S::kDriverVersion400, S::gpr::kDriverExtra);
    auto& d = p.devmode;
    d.WriteI32(S::gpr::kCutInterval, 3);
    d.WriteI32(S::gpr::kDensity, 7);
    d.WriteI32(S::gpr::kSpeed, 100);  // mm/s: 3.94 inches per second
    d.WriteI32(S::gpr::kSensing, 1);  // black mark, the row gap high
    d.WriteI32(S::gpr::kShift, 10);   // 1 mm
    d.WriteI32(S::gpr::kOffset, 5);   // 0.5 mm
    d.WriteI32(S::gpr::kPostPrint, c.post_print);
    d.WriteI32(S::gpr::kRibbon, c.ribbon);
    d.WriteI32(S::gpr::kPartialCutter, c.partial);
    p.BeginJob(false);
    EXPECT_EQ(p.SetupText(), std::string("SPEED 4\r\nDENSITY 7\r\n") + c.lines +
                                 "DIRECTION 1\r\nSIZE 100.00 mm,70.00 mm\r\nBLINE 2.00 mm,0.00 mm\r\n"
                                 "OFFSET 0.50 mm\r\nSHIFT 8\r\nREFERENCE 0,0\r\n");
  }
}

TEST(TsplFields, CommandsOfEachObject) {
  CTSPLPrinter p(nullptr, nullptr);
  SetFormat(p);
  p.BeginJob(false);
  PrnBarcodeField ean = kvztest::TestBarcode(3, "590123412345");
  ean.rotation = 2;
  PrnBarcodeField code39 = kvztest::TestBarcode(1, "abc-1");
  code39.rotation = 1;
  code39.readable = 1;
  const PrnBarcodeField upce = kvztest::TestBarcode(8, "01234565");
  const PrnTextField font3 = kvztest::TestFont(1);
  const PrnTextField scalable = kvztest::TestFont(0, "0");
  const auto out = kvztest::CaptureSink([&](CPrinter& s) {
    p.EmitBarcode(s, 100, 50, ean, kPrintStatic);
    p.EmitBarcode(s, 100, 50, code39, kPrintStatic);
    p.EmitBarcode(s, 100, 50, upce, kPrintStatic);
    p.EmitTextField(s, 10, 20, font3, "hi", kPrintStatic);
    p.EmitTextField(s, 10, 20, scalable, "hi", kPrintStatic);
    p.EmitLine(s, 5, 6, 300, 4, 1);
    p.EmitBox(s, 5, 6, 300, 200, 25);  // a 0.25 mm border: 2 dots
    p.EmitGraphic(s, 7, 8, "GRAPHIC1");
  });
  EXPECT_EQ(out.bytes,
            // EAN-13 at rotation 2 with its line: one module lower, six
            // modules shorter, two modules left.
            "BARCODE 96,52,\"EAN13\",68,1,180,2,6,\"590123412345\"\r\n"
            "BARCODE 100,50,\"39\",80,0,270,2,6,\"ABC-1\"\r\n"
            "BARCODE 104,50,\"UPCE\",68,1,0,2,6,\"0123456\"\r\n"
            "TEXT 10,20,\"3\",270,3,2,\"hi\"\r\n"
            "TEXT 10,20,\"0\",0,11,25,\"hi\"\r\n"
            "BAR 5,6,300,4\r\n"
            "BOX 5,6,305,206,2\r\n"
            "PUTPCX 7,8,\"GRAPHIC1.PCX\"\r\n");
}

TEST(TsplCounters, NumberedFromZeroInEveryLabelImage) {
  CounterLabels p;
  p.BeginJob(false);
  const std::string out = kvztest::TwoCounterRows(p);
  const std::string image =
      "CLS\r\nSET COUNTER @0 1\r\n@0= \"0001\"\r\nBARCODE 10,10,\"39\",80,1,0,2,6,@0\r\n"
      "SET COUNTER @1 1\r\n@1= \"0001\"\r\nBARCODE 10,110,\"39\",80,1,0,2,6,@1\r\nPRINT 5,1\r\n";
  EXPECT_EQ(out, image + image);
  // More counters than the printer has in one image: refused, not wrapped.
  p.fields = 52;
  const auto refused = kvztest::OneCounterRow(p);
  EXPECT_TRUE(refused.failed);
  EXPECT_NE(refused.error.find("counters"), std::string::npos) << refused.error;
}

namespace {

// A stored program's label: text fields (each with its stored-program
// field) and a line.
template <class Printer>
class ProgramLabel : public Printer {
 public:
  ProgramLabel() : Printer(nullptr, nullptr) {
    kvztest::SetLabelFormat(*this);
    this->format.form_prefix = true;
  }
  std::vector<PrnTextField> texts;
  void PrintLabelBody(CPrinter& sink, int, int, int mode) override {
    for (const PrnTextField& text : texts) this->EmitTextField(sink, 10, 20, text, "abc", mode);
    this->EmitLine(sink, 5, 6, 300, 4, 0);
  }
};

PrnTextField KeyboardText(bool first) {
  PrnTextField field = kvztest::TestFont(0);
  field.stored.keyboard_variable = true;
  field.stored.number = 0;
  field.stored.first = first;
  return field;
}

}  // namespace

TEST(TsplProgram, StoredProgramsLoopOnTsplAndRunOnceOnGpr) {
  const std::string text = "TEXT 10,20,\"3\",0,2,3,";
  const std::string line = "BAR 5,6,300,4\r\n";
  {
    // No typed values: the looping program waits for a key.
    ProgramLabel<CTSPLPrinter> p;
    p.texts = {kvztest::TestFont(0)};
    p.BeginJob(false);
    const auto out = kvztest::CaptureSink([&](CPrinter& s) {
      p.WriteSetup(s);
      p.IssueLabel(s, 0, 1, 1, 1, kPrintStatic);
    });
    EXPECT_EQ(out.bytes, "DOWNLOAD F,\"MVFORM.BAS\"\r\n" + p.SetupText() + "START:\r\nCLS\r\nA=GETKEY()\r\n" +
                             text + "\"abc\"\r\n" + line + "PRINT 1,1\r\nGOTO START\r\nEOP\r\n");
  }
  {
    // Two texts of one keyboard variable share its declaration and input;
    // a counter is declared in the program.
    ProgramLabel<CTSPLPrinter> p;
    PrnTextField counter = kvztest::TestFont(0);
    counter.variation = 1;
    counter.stored = {false, 1, true, ""};
    p.texts = {KeyboardText(true), KeyboardText(false), counter};
    p.BeginJob(false);
    const auto out = kvztest::CaptureSink([&](CPrinter& s) {
      p.WriteSetup(s);
      p.IssueLabel(s, 0, 1, 2, 1, kPrintCounter);
    });
    EXPECT_EQ(out.bytes,
              "DOWNLOAD F,\"MVFORM.BAS\"\r\n" + p.SetupText() +
                  "E0$= \"abc\"\r\nSET COUNTER @1 1\r\n@1= \"abc\"\r\nSTART:\r\nCLS\r\nINPUT E0$\r\n" + text +
                  "E0$\r\n" + text + "E0$\r\n" + text + "@1\r\n" + line +
                  "PRINT 2,1\r\nGOTO START\r\nEOP\r\n");
  }
  {
    // GPR prints once; the power-up program is "AUTO" and runs at once.
    ProgramLabel<CGPRPrinter> p;
    p.format.power_up_program = true;
    p.texts = {KeyboardText(true)};
    p.BeginJob(false);
    const auto out = kvztest::CaptureSink([&](CPrinter& s) {
      p.WriteSetup(s);
      p.IssueLabel(s, 0, 1, 1, 1, kPrintStatic);
    });
    EXPECT_EQ(out.bytes, "DOWNLOAD F,\"AUTO.BAS\"\r\n" + p.SetupText() +
                             "E0$= \"abc\"\r\nCLS\r\nINPUT E0$\r\n" + text + "E0$\r\n" + line +
                             "PRINT 1,1\r\nEOP\r\nRUN \"AUTO.BAS\"\r\n");
  }
}
