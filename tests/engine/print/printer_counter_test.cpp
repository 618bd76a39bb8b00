// A serial number drawn by the printer as a printer-drawn barcode is counted
// by the printer itself ("^SN") only while its values keep their length: a
// ZPL printer counts within the digits of the start value, so a run from 98
// would print 00 after 99. Runs that cross to another number of digits
// write every label's own value instead, and read back right.
#include "engine/print/printer_counter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/objects/draw_barcode.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "engine/print/zpl_printer.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

// Prints the counter template with another start value; the job's bytes.
std::string PrintCounter(const std::u16string& start, int labels) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  EXPECT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/golden_counter.mvdx"))));
  for (const auto& variable : doc.m_variables) {
    if (variable->m_kind == CVariable::kSerial) variable->m_data = start;
  }
  doc.m_pageFormat.m_total = labels;
  std::remove(CPrinter::OutputFilePath().c_str());
  EXPECT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  return kvztest::ReadFileBytes(CPrinter::OutputFilePath());
}

std::vector<std::string> LabelFormats(const std::string& job) {
  std::vector<std::string> labels;
  for (const kvztest::ZplPiece& piece : kvztest::SplitZplJob(job)) {
    if (piece.kind == kvztest::ZplPiece::kFormat) labels.push_back(piece.text);
  }
  if (!labels.empty()) labels.erase(labels.begin());  // the job header
  return labels;
}

}  // namespace

TEST(PrinterCounterValue, OnlyValuesTheCounterReadsWholeAreCounted) {
  const struct {
    PrinterCounterKind kind;
    const char* value;
    bool counted;
  } cases[] = {
      {PrinterCounterKind::kZplSerial, "120", true},
      {PrinterCounterKind::kZplSerial, "0098", true},
      {PrinterCounterKind::kZplSerial, "0", true},
      {PrinterCounterKind::kZplSerial, "123456789012", true},
      {PrinterCounterKind::kZplSerial, "1234567890123", false},  // 13 digits
      {PrinterCounterKind::kZplSerial, "", false},
      {PrinterCounterKind::kZplSerial, "5,100,N", false},  // start 5, step 100
      {PrinterCounterKind::kZplSerial, "5,100", false},
      {PrinterCounterKind::kZplSerial, "12,", false},
      {PrinterCounterKind::kZplSerial, "A120", false},
      {PrinterCounterKind::kZplSerial, "120 ", false},
      {PrinterCounterKind::kZplSerial, "-5", false},
      {PrinterCounterKind::kZplSerial, "1~0", false},
      {PrinterCounterKind::kZplSerial, "1^FS", false},
      {PrinterCounterKind::kZplSerial, "１２", false},  // full-width digits
      {PrinterCounterKind::kNone, "120", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPrinterCounterValue(c.kind, c.value), c.counted)
        << static_cast<int>(c.kind) << " " << c.value;
}

TEST(PrinterCounter, CountsOnThePrinterOnlyWhileTheWidthHolds) {
  struct Case {
    std::u16string start;
    int labels;
    // The printer's counter field of the one format, or empty when every
    // label is written with its own value.
    std::string counter;
    std::vector<std::string> values;
  } cases[] = {
      {u"120", 5, "^SN>:120,1,Y^FS^PQ5,0,1,Y", {}},
      {u"0098", 5, "^SN>;0098,1,Y^FS^PQ5,0,1,Y", {}},
      {u"98", 1, "^SN>:98,1,Y^FS^PQ1,0,1,Y", {}},
      {u"98", 4, "", {">:98", ">:99", ">:100", ">:101"}},
      {u"997", 4, "", {">:997", ">:998", ">:999", ">;1000"}},
      // Code 128 writes an odd number of digits as one in code set B and the
      // rest after a switch to C (">5"): the printer would count "59999".
      {u"19999", 2, "", {">:1>59999", ">:2>50000"}},
      {u"1999", 2, "^SN>;1999,1,Y^FS^PQ2,0,1,Y", {}},
      // The counter takes only digits: a comma would end its start value and
      // make "100" the step and "N" the leading-zero flag.
      {u"5,100,N", 3, "", {">:5,100,N", ">:5,100,N", ">:5,100,N"}},
      {u"A120", 2, "", {">:A120", ">:A121"}},
      // Twelve digits at most are counted.
      {u"123456789012", 2, "^SN>;123456789012,1,Y^FS^PQ2,0,1,Y", {}},
      {u"1234567890123", 2, "", {">:1>5234567890123", ">:1>5234567890124"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.start) + " x " + std::to_string(c.labels));
    const std::vector<std::string> labels = LabelFormats(PrintCounter(c.start, c.labels));
    if (!c.counter.empty()) {
      ASSERT_EQ(labels.size(), 1u);
      EXPECT_NE(labels[0].find(c.counter), std::string::npos) << labels[0];
      continue;
    }
    ASSERT_EQ(labels.size(), c.values.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].find("^SN"), std::string::npos) << labels[i];
      EXPECT_NE(labels[i].find("^FD" + c.values[i] + "^FS^PQ1,0,1,Y"), std::string::npos) << labels[i];
    }
  }
}

TEST(PrinterCounter, ACrossingRunReadsBackLabelByLabel) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  const std::string job = PrintCounter(u"98", 4);
  const std::vector<kvztest::GreyImage> images = kvztest::RenderZpl(kvztest::ForZplRenderer(job), 60, 40, 8);
  ASSERT_EQ(images.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> texts;
    for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(images[static_cast<size_t>(i)]))
      texts.push_back(code.format + " " + code.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Code128 " + std::to_string(98 + i)})) << i;
  }
}

// The run's length is known only after the script's OnBeginPrint: a script
// that raises the quantity across a digit count makes the labels carry their
// own values, as a template with that quantity would.
TEST(PrinterCounter, AScriptQuantityIsJudgedByItsOwnLength) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/golden_counter.mvdx"))));
  for (const auto& variable : doc.m_variables) {
    if (variable->m_kind == CVariable::kSerial) variable->m_data = u"98";
  }
  // The event script runs in a print only when the template has a script
  // variable.
  auto script = std::make_unique<CVariable>();
  script->m_kind = CVariable::kScript;
  script->m_name = u"Unused";
  script->SetDocument(&doc);
  doc.m_variables.push_back(std::move(script));
  doc.m_pageFormat.m_script = u"Function OnBeginPrint(State)\r\n  V_TOTALLABELS = 4\r\nEnd Function";
  doc.m_pageFormat.m_total = 1;
  std::remove(CPrinter::OutputFilePath().c_str());
  ASSERT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  const std::vector<std::string> labels = LabelFormats(kvztest::ReadFileBytes(CPrinter::OutputFilePath()));
  const std::vector<std::string> values = {">:98", ">:99", ">:100", ">:101"};
  ASSERT_EQ(labels.size(), values.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].find("^SN"), std::string::npos) << labels[i];
    EXPECT_NE(labels[i].find("^FD" + values[i] + "^FS^PQ1,0,1,Y"), std::string::npos) << labels[i];
  }
}

// A printer-drawn barcode whose value could count on the printer (class 1)
// keeps that class only when the value is the whole of what it encodes: a
// check character the object appends (Code 39, Interleaved 2 of 5) or start
// and stop characters (Code 39 shown with them, Codabar always) make every
// label carry its own value. Symbologies without a check setting of the
// object's own ignore it.
TEST(PrinterCounter, ObjectCheckCharactersAndStartStopKeepLabelValues) {
  const struct {
    int btype, check, stchar, variation;
  } cases[] = {
      {1, 0, 0, 1}, {1, 1, 0, 2}, {1, 0, 1, 2}, {4, 0, 0, 1}, {4, 1, 0, 2},
      {9, 0, 0, 2}, {5, 1, 0, 1}, {3, 1, 0, 1}, {6, 1, 1, 1},
  };
  for (const auto& c : cases) {
    CZPLPrinter zpl(nullptr, nullptr);
    zpl.format.dpix = zpl.format.dpiy = 203;
    // A value the counter command reads whole, so that only the object's
    // own settings decide.
    CVariable value;
    value.m_data = u"123";
    CDrawBarcode barcode;
    barcode.m_variables.push_back(&value);
    barcode.m_btype = c.btype;
    barcode.m_check = c.check;
    barcode.m_stchar = c.stchar;
    barcode.m_readable = 1;  // no line: the printer draws the whole object
    EXPECT_EQ(zpl.ClassifyContentObject(barcode, 1), c.variation)
        << c.btype << " " << c.check << " " << c.stchar;
    EXPECT_EQ(barcode.m_outputMode, 0) << c.btype;
  }
}
