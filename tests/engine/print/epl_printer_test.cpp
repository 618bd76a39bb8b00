// The EPL2 and PPLB generators byte for byte: the job header from each
// driver settings layout, the field commands, the Code 128 data, the
// stored-form counters and PPLB's row order and reference point.
#include "engine/print/epl_printer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/barcode/code128.h"
#include "engine/print/label_driver_settings.h"
#include "engine/print/ppl_printer.h"
#include "tests/support/label_languages.h"
#include "tests/support/print_job.h"

namespace {

namespace S = label_settings;

using kvztest::CounterLabels;
using kvztest::TestFont;

// Thin wrapper over kvztest::SetLabelFormat. The q799 and Q559 lines expected in the tests below
// are the same in every test that calls it.
void SetFormat(CPrnProcessor& p) {
  kvztest::SetLabelFormat(p);
}

// Builds a barcode field of the given type number and value through the shared helper. Tests then
// change rotation, readable, code_set, gs1, value or stored on the copy it returns.
PrnBarcodeField Barcode(int btype, const char* value) {
  return kvztest::TestBarcode(btype, value);
}

// Text field from TestFont with the given rotation. The fourth parameter of every expected "A"
// line is 3, whatever the rotation.
PrnTextField Font3(int rotation) {
  return TestFont(rotation);
}

}  // namespace

// Each case writes one settings block and compares the whole setup text. Only print mode, tracking
// and flags vary, so the tail after ZB shows how those three choose the D, OS, J, j and Q lines.
TEST(EplHeader, SeagullLayoutByPrintModeAndTracking) {
  struct Case {
    short print_mode, tracking;
    int flags;
    const char* tail;  // the lines after "ZB"
  } cases[] = {
      {5, 1, 0x31, "D15\r\nOS,D,N,C\r\nf7\r\nQ559,16-16\r\n"},
      {0, 1, 0x31, "D15\r\nOS,D\r\nJB\r\nQ559,16-16\r\n"},
      {1, 2, 0x31, "D15\r\nOS,D,N\r\nJF\r\nj11\r\nQ559,B16+3\r\n"},
      // Continuous media without a form length of the driver's: the
      // label's height, never a form one dot long.
      {3, 0, 0x31, "D15\r\nOS,D\r\nJF\r\nj11\r\nQ559,0\r\n"},
      {2, 3, 0x31, "D15\r\nOS,D\r\nJF\r\nj22\r\nQ559,16-16\r\n"},
      // Speed and darkness kept; no option S.
      {4, 1, 0x00, "OD\r\nJB\r\nQ559,16-16\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    CEPLPrinter p(nullptr, nullptr);
    SetFormat(p);
    // The block is made with driver version 702 and the first EPL extra size, and every write
    // below uses the matching layout1 offsets.
    p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, S::kDriverVersion702, S::epl::kDriverExtra1);
    auto& d = p.devmode;
    namespace L1 = S::epl::layout1;
    d.WriteU16(L1::kFlags, static_cast<std::uint16_t>(c.flags));  // a byte; the next is unused
    d.WriteI16(L1::kMediaType, 0);
    d.WriteI16(L1::kTracking, c.tracking);
    // The cut position 7 shows up only as f7, in the print-mode-5 case.
    d.WriteI16(L1::kCutPosition, 7);
    // The gap offset -16 appears as the 16-16 of the Q lines, and the mark offset 3 as B16+3 when
    // tracking is 2.
    d.WriteI32(L1::kGapOffset, -16);
    d.WriteI32(L1::kMarkOffset, 3);
    // Backup A (11) becomes j11 for tracking 2 and 0, and backup B (22) becomes j22 for tracking
    // 3.
    d.WriteI32(L1::kBackupA, 11);
    d.WriteI32(L1::kBackupB, 22);
    d.WriteI32(L1::kSpeed, 4);
    d.WriteI32(L1::kDarkness, 20);  // held to 15
    d.WriteI16(L1::kPrintMode, c.print_mode);
    // SetupText is read only after BeginJob, so every settings write must come before this call.
    p.BeginJob(false);
    // The expected speed line hangs on the same kFlagSendSpeed bit. Flags 0x31 give S4 from kSpeed
    // 4, and 0x00 give no S line.
    const std::string speed = (c.flags & L1::kFlagSendSpeed) != 0 ? "S4\r\n" : "";
    EXPECT_EQ(p.SetupText(), "I8,1,001\r\n" + speed + "q799\r\nWN\r\nZB\r\n" + c.tail);
  }
}

TEST(EplHeader, ZminLayoutsSendNoOptionLine) {
  {
    CEPLPrinter p(nullptr, nullptr);
    SetFormat(p);
    // Version 0x600 with the second extra size. The writes below use layout2 offsets, with speed
    // and darkness as 16-bit values and tracking as a 32-bit one.
    p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, 0x600, S::epl::kDriverExtra2);
    p.devmode.WriteI16(S::epl::layout2::kSpeed, 3);
    p.devmode.WriteI16(S::epl::layout2::kDarkness, 8);
    p.devmode.WriteI32(S::epl::layout2::kTracking, 5);  // keep the printer's tracking
    p.BeginJob(false);
    // Speed 3 and darkness 8 pass straight through as S3 and D8. No Q line follows for tracking 5.
    EXPECT_EQ(p.SetupText(), "I8,1,001\r\nS3\r\nq799\r\nWN\r\nZB\r\nD8\r\n");
  }
  {
    CEPLPrinter p(nullptr, nullptr);
    SetFormat(p);
    p.format.page_left = 100;  // 8 dots
    p.format.page_top = -100;  // sent as 0
    p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, 0x600, S::epl::kDriverExtra3);
    p.devmode.WriteU16(S::epl::kSpeedByte3, 32);  // table entry 6: 50
    p.devmode.WriteU16(S::epl::kSpeedByte3 + S::epl::kDarknessAfterSpeed, 10);
    // With the black-mark source the header gains Q559,B16+0, whose mark offset is zero. R8,0
    // carries the two page offsets.
    p.devmode.WriteI16(platform::devmode::kDefaultSource, S::epl::kSourceBlackMark);
    p.BeginJob(false);
    EXPECT_EQ(p.SetupText(), "I8,1,001\r\nS50\r\nq799\r\nWN\r\nZB\r\nD7\r\nQ559,B16+0\r\nR8,0\r\n");
  }
}

TEST(EplFields, CommandsOfEachObject) {
  CEPLPrinter p(nullptr, nullptr);
  SetFormat(p);
  p.BeginJob(false);
  PrnBarcodeField code39 = Barcode(1, "abc-1");
  code39.rotation = 1;
  code39.readable = 1;
  // CaptureSink collects every byte written through s, in order, for one comparison against the
  // expected text.
  const auto out = kvztest::CaptureSink([&](CPrinter& s) {
    p.EmitBarcode(s, 100, 50, Barcode(3, "590123412345"), kPrintStatic);
    p.EmitBarcode(s, 100, 50, code39, kPrintStatic);
    p.EmitBarcode(s, 100, 50, Barcode(8, "01234565"), kPrintStatic);
    p.EmitTextField(s, 10, 20, Font3(1), "hi", kPrintStatic);
    p.EmitLine(s, 5, 6, 300, 4, 0);
    // The box is sent by its two corners: 5+300 gives 305 and 6+200 gives 206.
    p.EmitBox(s, 5, 6, 300, 200, 25);
    p.EmitGraphic(s, 7, 8, "GRAPHIC1");
  });
  EXPECT_EQ(out.bytes,
            // EAN-13 with its line: three modules right, six shorter.
            "B106,50,0,E30,2,6,68,B,\"590123412345\"\r\n"
            // Rotation 1 is sent as 3; Code 39 upper-cased.
            "B100,50,3,3,2,6,80,N,\"ABC-1\"\r\n"
            // UPC-E without its check digit.
            "B104,50,0,UE0,2,6,68,B,\"0123456\"\r\n"
            "A10,20,3,3,3,2,N,\"hi\"\r\n"
            "LO5,6,300,4\r\n"
            "X5,6,2,305,206\r\n"
            "GG7,8,\"GRAPHIC1\"\r\n");
}

TEST(EplFields, RefusedCode128EndsTheJob) {
  CEPLPrinter p(nullptr, nullptr);
  // A refused value ends the job instead of printing another symbol.
  PrnBarcodeField marked = Barcode(2, "^Bab^2cd");
  // code_set counts from kCode128Auto, so this difference selects the marked Code 128 set, in
  // which "^B" and "^2" are read as markers.
  marked.code_set = kCode128Marked - kCode128Auto;
  const auto out = kvztest::CaptureSink([&](CPrinter& s) { p.EmitBarcode(s, 0, 0, marked, kPrintStatic); });
  EXPECT_TRUE(out.failed);
  // The refused field writes nothing at all, not even a partial B line.
  EXPECT_EQ(out.bytes, "");
}

TEST(EplCounters, EveryRowStoresItsFormWithCountersFromC0) {
  CounterLabels<CEPLPrinter> p;
  // The step appears as the -1 of each C command.
  p.step = -1;
  p.BeginJob(false);
  // Each row stores the whole form: it deletes and stores MV0000, defines counters C0 and C1 with
  // their barcodes, and ends with FE. It then recalls the form, sends the two counter start values
  // after "?", and prints with P5,1.
  const std::string out = kvztest::TwoCounterRows(p);
  const std::string row =
      "FK\"MV0000\"\r\nFS\"MV0000\"\r\nC0,4,N,-1,\"\"\r\nB10,10,0,3,2,6,80,B,C0\r\n"
      "C1,4,N,-1,\"\"\r\nB10,110,0,3,2,6,80,B,C1\r\nFE\r\nN\r\nFR\"MV0000\"\r\n?\r\n0001\r\n0001\r\nP5,1\r\n";
  // The second row repeats the first byte for byte, so its counters restart at C0 rather than
  // going on to C2.
  EXPECT_EQ(out, row + row);
  // Ten counters fit a form; the eleventh is refused rather than numbered
  // C10, which EPL2 does not have.
  p.fields = 10;
  // Ten fields use C0 through C9, the last name with one digit.
  EXPECT_FALSE(kvztest::OneCounterRow(p).failed);
  p.fields = 11;
  const auto refused = kvztest::OneCounterRow(p);
  EXPECT_TRUE(refused.failed);
  // Checks that no C10 to C19 reached the sink, even in part of a job that failed.
  EXPECT_FALSE(std::regex_search(refused.bytes, std::regex("C1[0-9]")));
}

// The flags decide whether the S and H lines appear. Tracking sets the second Q parameter, and the
// page offsets keep their sign in R.
TEST(PplbHeader, DarknessTrackingAndSignedReference) {
  struct Case {
    int flags, darkness;
    short tracking;
    int page_left, page_top;
    const char* expected;
  } cases[] = {
      {0x30, 0, 1, 0, 0, "I8,1,001\r\nQ559,24\r\nq799\r\nS3\r\nH10\r\nZB\r\nR0,0\r\n"},
      {0x30, 25, 4, 0, 0, "I8,1,001\r\nQ559,20\r\nq799\r\nS3\r\nH20\r\nZB\r\nR0,0\r\n"},
      // The reference point keeps the page offset's sign.
      {0x00, 7, 0, -500, 250, "I8,1,001\r\nQ559,0\r\nq799\r\nZB\r\nR-40,20\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    CPPLPrinter p(nullptr, nullptr);
    SetFormat(p);
    p.format.page_left = c.page_left;
    // Page offsets scale in the same ratio as page_left 100 to R8 above: -500 gives -40 and 250
    // gives 20.
    p.format.page_top = c.page_top;
    p.devmode = kvztest::MakeSettingsBlock(S::kSpecVersion, S::kDriverVersion701, S::pplb::kDriverExtra1);
    p.devmode.WriteI32(S::pplb::kFlags, c.flags);
    p.devmode.WriteI32(S::pplb::kSpeed, 3);
    p.devmode.WriteI32(S::pplb::kDarkness, c.darkness);
    p.devmode.WriteI16(S::pplb::kTracking, c.tracking);
    p.BeginJob(false);
    EXPECT_EQ(p.SetupText(), c.expected);
  }
}

TEST(PplbRows, TextLinesFollowTheOtherCommands) {
  class TextFirst : public CPPLPrinter {
   public:
    TextFirst() : CPPLPrinter(nullptr, nullptr) { SetFormat(*this); }
    // Emits the text first, so the expected bytes prove that PPLB moves text lines after the
    // barcodes and the line.
    void PrintLabelBody(CPrinter& sink, int, int, int mode) override {
      EmitTextField(sink, 10, 20, Font3(3), "hi", mode);
      PrnBarcodeField code128 = Barcode(2, "ab");
      code128.code_set = 2;
      EmitBarcode(sink, 100, 50, code128, mode);
      code128.gs1 = true;
      // The marked GS1 value reaches the printer as 01123456, without its caret markers.
      code128.value = "^C^101123456";
      code128.code_set = kGs1128Marked - kGs1128Auto;
      EmitBarcode(sink, 100, 50, code128, mode);
      EmitLine(sink, 5, 6, 300, 4, 0);
    }
  } p;
  p.BeginJob(false);
  // The last two numeric arguments reappear as the closing W2,3.
  const auto out = kvztest::CaptureSink([&](CPrinter& s) { p.IssueLabel(s, 0, 1, 2, 3, kPrintStatic); });
  EXPECT_EQ(out.bytes,
            "N\r\n"
            // Code set B named by its selector; GS1-128 as "0".
            "B100,50,0,1B,2,6,80,B,\"ab\"\r\n"
            "B100,50,0,0,2,6,80,B,\"01123456\"\r\n"
            "LO5,6,300,4\r\n"
            // Rotation 3 is sent as 1.
            "A10,20,1,3,3,2,N,\"hi\"\r\n"
            "W2,3\r\n");
}

// Same stored-form sequence as EPL2 under the name MVFORM. The default step is +1, and the label
// ends with W4,1 from IssueLabel's arguments.
TEST(PplbCounters, CountersOfTheStoredForm) {
  CounterLabels<CPPLPrinter> p;
  p.BeginJob(false);
  const auto out = kvztest::CaptureSink([&](CPrinter& s) { p.IssueLabel(s, 0, 1, 4, 1, kPrintCounter); });
  EXPECT_EQ(out.bytes,
            "FK\"MVFORM\"\r\nFS\"MVFORM\"\r\nC0,4,N,+1,\"\"\r\nB10,10,0,3,2,6,80,B,C0\r\n"
            "C1,4,N,+1,\"\"\r\nB10,110,0,3,2,6,80,B,C1\r\nFE\r\nN\r\nFR\"MVFORM\"\r\n?\r\n0001\r\n0001\r\nW4,"
            "1\r\n");
}

TEST(PplbForm, TheLabelStoredAsAPrinterForm) {
  // A typed barcode value and a counting text declared once with their
  // prompts; the texts follow the form's other lines; "WA" only for a form
  // that runs at power-up.
  class FormLabel : public CPPLPrinter {
   public:
    FormLabel() : CPPLPrinter(nullptr, nullptr) {
      SetFormat(*this);
      // form_prefix makes the output open with ZS and the FK/FS pair before the setup text.
      format.form_prefix = true;
    }
    void PrintLabelBody(CPrinter& sink, int, int, int mode) override {
      PrnTextField counter = Font3(0);
      counter.variation = 1;
      counter.stored = {false, 1, true, "Number?"};
      EmitTextField(sink, 10, 20, counter, "0001", mode);
      PrnBarcodeField typed = Barcode(1, "abc");
      // The first use of a typed value declares V0 with its prompt, whose quotes are sent escaped
      // as \".
      typed.stored = {true, 0, true, "Code \"A\"?"};
      EmitBarcode(sink, 100, 50, typed, mode);
      // With first cleared, the second barcode refers to V0 again without declaring it a second
      // time.
      typed.stored.first = false;
      EmitBarcode(sink, 100, 150, typed, mode);
      EmitLine(sink, 5, 6, 300, 4, 0);
    }
  };
  for (const bool power_up : {false, true}) {
    SCOPED_TRACE(power_up);
    FormLabel p;
    // When set, WA3,1 comes just before FE; its numbers are the same 3 and 1 passed to IssueLabel.
    p.format.power_up_program = power_up;
    p.BeginJob(false);
    const auto out = kvztest::CaptureSink([&](CPrinter& s) {
      // WriteSetup goes before IssueLabel so that the setup text lies inside the stored form.
      p.WriteSetup(s);
      p.IssueLabel(s, 0, 1, 3, 1, kPrintCounter);
    });
    EXPECT_EQ(out.bytes,
              "ZS\r\nFK\"PLFORM\"\r\nFS\"PLFORM\"\r\n" + p.SetupText() +
                  "V0,99,N,\"Code \\\"A\\\"?\"\r\nB100,50,0,3,2,6,80,B,V0\r\nB100,150,0,3,2,6,80,B,V0\r\n"
                  "LO5,6,300,4\r\nC1,4,N,+1,\"Number?\"\r\nA10,20,0,3,2,3,N,C1\r\n" +
                  (power_up ? "WA3,1\r\n" : "") + "FE\r\n");
    // The setup text itself must carry ZT, which the expected bytes take from SetupText without
    // checking it.
    EXPECT_NE(p.SetupText().find("ZT\r\n"), std::string::npos);
  }
}
