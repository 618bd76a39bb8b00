// PPLB's own commands byte for byte: RFID tag writes between their lock
// and password commands, the printer-drawn PDF417, QR Code and Data Matrix
// and the date and time fields printed from the printer's clock.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "engine/barcode/symbology.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/objects/draw_rfid.h"
#include "engine/print/document_printer.h"
#include "engine/print/ppl_printer.h"
#include "engine/printers/known_drivers.h"
#include "platform/text/ustring.h"
#include "tests/support/label_languages.h"
#include "tests/support/print_job.h"

namespace {

// A PPLB processor whose one label is written by `body`.
class OneLabel : public CPPLPrinter {
 public:
  explicit OneLabel(std::function<void(CPPLPrinter&, CPrinter&, int)> body)
      : CPPLPrinter(nullptr, nullptr), body_(std::move(body)) {
    kvztest::SetLabelFormat(*this);
  }
  void PrintLabelBody(CPrinter& sink, int, int, int mode) override { body_(*this, sink, mode); }

 private:
  std::function<void(CPPLPrinter&, CPrinter&, int)> body_;
};

// One row of one label in a print mode.
kvztest::SinkCapture Row(std::function<void(CPPLPrinter&, CPrinter&, int)> body, int mode = kPrintVariable) {
  OneLabel p(std::move(body));
  p.BeginJob(false);
  return kvztest::CaptureSink([&](CPrinter& s) { p.IssueLabel(s, 0, 1, 1, 1, mode); });
}

PrnRfidField Tag(int data_type, const char* value) {
  PrnRfidField tag;
  tag.data_type = data_type;
  tag.start_block = 2;
  tag.data_field = 1;
  tag.value = value;
  tag.access_new = "NEW1";
  tag.access_old = "OLD1";
  tag.kill_password = "KILL";
  return tag;
}

}  // namespace

TEST(PplbRfid, TagWritesBetweenTheirLocks) {
  struct Case {
    const char* name;
    PrnRfidField tag;
    const char* expected;
  };
  Case cases[] = {
      // Hexadecimal data counts two digits a byte; the data field is sent
      // counted from 1.
      {"hex", Tag(0, "E2003412AB01020304050607"), "RF1,0,2,12,2,\"E2003412AB01020304050607\"\r\n"},
      {"bytes", Tag(1, "ABC"), "RF1,1,2,3,2,\"ABC\"\r\n"},
  };
  // Kill password written, and every lock setting's commands: unlocking
  // with the old password before the write, locking with the new one
  // after it. The data field's own setting (field 0: the second bank's)
  // is not 0, so the locks are written.
  Case locked{"locked", Tag(1, "AB"), ""};
  locked.tag.data_field = 0;
  locked.tag.kill_lock = true;
  const int locks[] = {3, 1, 5, 4, 6};
  std::copy(std::begin(locks), std::end(locks), locked.tag.locks);
  const char* locked_bytes =
      "RZ0,0,\"OLD1\"\r\nRZ0,2,\"OLD1\"\r\nRZ2,3,\"OLD1\"\r\nRZ0,4,\"OLD1\"\r\n"
      "RF1,1,2,2,1,\"AB\"\r\n"
      "RZ4,0,\"KILL\"\r\nRZ1,1,\"NEW1\"\r\nRZ1,2,\"NEW1\"\r\nRZ3,4,\"NEW1\"\r\n";
  locked.expected = locked_bytes;
  // The data field's setting is 0: only the kill password goes out.
  Case unlocked = locked;
  unlocked.name = "data field unlocked";
  unlocked.tag.data_field = 1;
  unlocked.tag.locks[3] = 0;
  unlocked.expected = "RF1,1,2,2,2,\"AB\"\r\nRZ4,0,\"KILL\"\r\n";
  // A date from the printer's clock, two days on.
  Case clock{"clock", Tag(1, "2026-03-04"), "RF1,1,2,10,2,TD+2\r\n"};
  clock.tag.clock = {true, true, 0, 2 * 86400};
  for (const Case& c : {cases[0], cases[1], locked, unlocked, clock}) {
    SCOPED_TRACE(c.name);
    const auto out = Row([&](CPPLPrinter& p, CPrinter& s, int mode) {
      p.EmitRfid(s, c.tag, mode);
      // The tag lines are body lines: they follow the row's line commands.
      p.EmitLine(s, 5, 6, 300, 4, 0);
    });
    ASSERT_FALSE(out.failed) << out.error;
    EXPECT_EQ(out.bytes, std::string("N\r\nLO5,6,300,4\r\n") + c.expected + "W1,1\r\n");
  }
}

TEST(PplbRfid, CountingAndTypedTags) {
  // A counting tag in the stored counter form.
  PrnRfidField counter = Tag(1, "0007");
  counter.variation = 1;
  auto out = Row([&](CPPLPrinter& p, CPrinter& s, int mode) { p.EmitRfid(s, counter, mode); }, kPrintCounter);
  EXPECT_EQ(out.bytes,
            "FK\"MVFORM\"\r\nFS\"MVFORM\"\r\nC0,4,N,+1,\"\"\r\nRF1,1,2,4,2,C0\r\n"
            "FE\r\nN\r\nFR\"MVFORM\"\r\n?\r\n0007\r\nW1,1\r\n");
  // A value typed on the printer, declared once with its prompt in the
  // printer form.
  PrnRfidField typed = Tag(0, "00FF");
  typed.stored = {true, 0, true, "Tag?"};
  OneLabel form([&](CPPLPrinter& p, CPrinter& s, int mode) { p.EmitRfid(s, typed, mode); });
  form.format.form_prefix = true;
  form.BeginJob(false);
  out = kvztest::CaptureSink([&](CPrinter& s) {
    form.WriteSetup(s);
    form.IssueLabel(s, 0, 1, 1, 1, kPrintVariable);
  });
  EXPECT_EQ(out.bytes, "ZS\r\nFK\"PLFORM\"\r\nFS\"PLFORM\"\r\n" + form.SetupText() +
                           "V0,99,N,\"Tag?\"\r\nRF1,0,2,2,2,V0\r\nFE\r\n");
}

TEST(PplbRfid, PasswordsGoOnlyIntoTheJob) {
  // The template's tag: both access passwords "12345678".
  constexpr const char* kAccess = "12345678";
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::StageTemplateWithMark("golden_rfid.mvdx"))));
  doc.m_pageFormat.m_lang = printer_language::kPplb;
  doc.RefreshPrinterFonts();
  doc.m_processor.reset();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const std::string job = kvztest::PrintLabelsToMemory(doc, 2);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(job.find(std::string("RZ1,1,\"") + kAccess + "\""), std::string::npos) << job;
  EXPECT_EQ(out.find(kAccess), std::string::npos) << out;

  // A kill password that would end its command line refuses the job; the
  // reason does not quote it, and nothing is printed of it.
  CDrawRfid* tag = nullptr;
  for (auto& object : doc.m_currentLayer->m_objects)
    if (object->m_kind == CDrawObj::kRfid && tag == nullptr) tag = static_cast<CDrawRfid*>(object.get());
  ASSERT_NE(tag, nullptr);
  tag->SetPassword(CDrawRfid::kKill, u"Secret\r\nW9");
  CPrnProcessor* processor = DocumentProcessor(doc);
  ASSERT_NE(processor, nullptr);
  ASSERT_TRUE(processor->BeginPrint(true));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::ostringstream refused;
  EXPECT_FALSE(processor->RunJobToStream(refused));
  processor->EndPrint();
  const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(processor->last_error().find("RFID password"), std::string::npos) << processor->last_error();
  for (const std::string& text : {processor->last_error(), said}) {
    EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
    EXPECT_EQ(text.find(kAccess), std::string::npos) << text;
  }
}

TEST(PplbMatrixSymbols, PrinterDrawnCommands) {
  PrnBarcodeField pdf417 = kvztest::TestBarcode(SymbologyNumber(Symbology::kPdf417), "PDF-417");
  pdf417.matrix.pdf417_rows = 10;
  pdf417.matrix.pdf417_columns = 3;
  pdf417.matrix.pdf417_level = 3;  // level 2
  PrnBarcodeField qr = kvztest::TestBarcode(SymbologyNumber(Symbology::kQrCode), "QR \"1\"");
  qr.rotation = 1;
  qr.matrix.qr_level = 2;
  PrnBarcodeField datamatrix = kvztest::TestBarcode(SymbologyNumber(Symbology::kDataMatrix), "DM");
  datamatrix.rotation = 3;
  const auto out = Row([&](CPPLPrinter& p, CPrinter& s, int mode) {
    p.EmitBarcode(s, 10, 20, pdf417, mode);
    p.EmitBarcode(s, 30, 40, qr, mode);
    p.EmitBarcode(s, 50, 60, datamatrix, mode);
  });
  ASSERT_FALSE(out.failed) << out.error;
  // PDF417: 2-dot modules, rows 6 dots high (ratio 3), 10 rows of 3 data
  // columns: (17 x 3 + 69) x 2 wide, 11 x 6 high. QR Code and Data Matrix
  // keep their rotation codes.
  EXPECT_EQ(out.bytes,
            "N\r\n"
            "b10,20,P,240,66,s2,c0,x2,y6,r10,l3,t0,o0,\"PDF-417\"\r\n"
            "b30,40,QR,0,0,o1,r2,m4,g2,s8,\"QR \\\"1\\\"\"\r\n"
            "b50,60,DX,0,0,o3,m2,\"DM\"\r\n"
            "W1,1\r\n");
  CPPLPrinter p(nullptr, nullptr);
  kvztest::SetLabelFormat(p);
  for (Symbology s : {Symbology::kPdf417, Symbology::kQrCode, Symbology::kDataMatrix}) {
    EXPECT_EQ(p.QueryCapability(kCapPrinterDrawsSymbology, SymbologyNumber(s)), 1);
    EXPECT_EQ(p.QueryCapability(kCapLargestPrinterModule, SymbologyNumber(s)), 200);
  }
  EXPECT_EQ(p.QueryCapability(kCapPrinterDrawsSymbology, SymbologyNumber(Symbology::kMaxiCode)), 0);
  EXPECT_EQ(p.QueryCapability(kCapLargestPrinterModule, SymbologyNumber(Symbology::kCode39)), 8);
}

TEST(PplbClock, EveryClockFormatOfATextField) {
  const char* dates[] = {"TDy4-mn-dd", "TDmn-dd-y4", "TDdd-mn-y4", "TDy2-mn-dd", "TDmn-dd-y2", "TDdd-mn-y2",
                         "TDy4/mn/dd", "TDmn/dd/y4", "TDdd/mn/y4", "TDy2/mn/dd", "TDmn/dd/y2", "TDdd/mn/y2"};
  const char* times[] = {"TTh:m:s", "TTh:m", "TTh:m:s+", "TTh:m+"};
  struct Case {
    bool date;
    int format;
    long long offset;
    std::string expected;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 12; ++i)
    cases.push_back({true, i, 0, std::string(dates[i]) + "\r\nA10,20,0,3,2,3,N,TD\r\n"});
  for (int i = 0; i < 4; ++i)
    cases.push_back({false, i, 0, std::string(times[i]) + "\r\nA10,20,0,3,2,3,N,TT\r\n"});
  // Offsets in whole days and minutes; unknown formats as the first.
  cases.push_back({true, 12, 3 * 86400 + 100, "TDy4-mn-dd\r\nA10,20,0,3,2,3,N,TD+3\r\n"});
  cases.push_back({false, -1, 150, "TTh:m:s\r\nA10,20,0,3,2,3,N,TT+2\r\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PrnTextField field = kvztest::TestFont(0);
    field.clock = {true, c.date, c.format, c.offset};
    const auto out = Row([&](CPPLPrinter& p, CPrinter& s, int mode) {
      p.EmitTextField(s, 10, 20, field, "2026-03-04", mode);
    });
    EXPECT_EQ(out.bytes, "N\r\n" + c.expected + "W1,1\r\n");
  }
  CPPLPrinter p(nullptr, nullptr);
  EXPECT_EQ(p.QueryCapability(kCapPrinterClock, 0), 1);
}

TEST(PplbText, TheOutlineFontTakesItsCharacterSizeInDots) {
  // The bitmap fonts magnify their cell; the outline font (scale kind 7)
  // takes twice the character width and the height, swapped when turned.
  const struct {
    int scale_kind, rotation;
    const char* head;
  } cases[] = {
      {1, 0, "A10,20,0,3,2,3,N,"},    {7, 0, "A10,20,0,3,64,72,N,"},  {7, 2, "A10,20,2,3,64,72,N,"},
      {7, 1, "A10,20,3,3,144,32,N,"}, {7, 3, "A10,20,1,3,144,32,N,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    PrnTextField field = kvztest::TestFont(c.rotation);
    field.scale_kind = c.scale_kind;
    const auto out =
        Row([&](CPPLPrinter& p, CPrinter& s, int mode) { p.EmitTextField(s, 10, 20, field, "AB", mode); });
    EXPECT_EQ(out.bytes, "N\r\n" + std::string(c.head) + "\"AB\"\r\nW1,1\r\n");
  }
}
