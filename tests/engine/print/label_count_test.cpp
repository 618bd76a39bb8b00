// A print that reports N labels puts N labels in the job, in every label
// language: a job larger than a language's print command takes goes out in
// commands that add up to it, its printer counters going on across them;
// printer-side serial numbers with copies and repeats read as the engine
// itself numbers them; and a job of more labels than label numbers count is
// refused with the reason. Every job is read back by the test-side readers
// written from the printers' manuals, which print nothing for a count the
// printer would not take.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/epl_printer.h"
#include "engine/print/ppl_printer.h"
#include "engine/print/tec_printer.h"
#include "engine/print/zpl_printer.h"
#include "engine/printers/known_drivers.h"
#include "tests/support/label_job_render.h"
#include "tests/support/label_languages.h"
#include "tests/support/print_job.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"

namespace {

using kvztest::LabelLanguage;

// The counter template's 60 x 40 mm label at 203 dpi, in dots.
constexpr int kDpi = 203;
constexpr int kWidth = 479;
constexpr int kHeight = 319;

struct Language {
  const char* name;
  int code;
  std::optional<LabelLanguage> reader;  // none: ZPL, read by ReadZplLabels
};

const Language kZpl = {"ZPL", printer_language::kZpl, std::nullopt};
const Language kTspl = {"TSPL", printer_language::kTspl, LabelLanguage::kTspl};
const Language kTpcl = {"TPCL", printer_language::kTpcl, LabelLanguage::kTpcl};
const Language kEpl = {"EPL2", printer_language::kEpl, LabelLanguage::kEpl2};
const Language kPplb = {"PPLB", printer_language::kPplb, LabelLanguage::kPplb};

struct Printed {
  std::string job;
  int reported = 0;  // the labels the print reports
  int mode = -1;
};

// The serial settings of a print of the counter template.
struct Serial {
  std::u16string start = u"0001";
  int step = 1;
  int repeat = 1;
};

// Prints `total` labels (records) of `copies` each of a template in a
// language into memory; the serial variable, when it has one, counts as
// `serial` says.
Printed PrintInLanguage(const char* fixture, const Language& language, int total, int copies,
                        const Serial& serial) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  EXPECT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture(fixture))));
  for (const auto& variable : doc.m_variables) {
    if (variable->m_kind != CVariable::kSerial) continue;
    variable->m_data = serial.start;
    variable->m_serialstep = serial.step;
    variable->m_serialrepeat = serial.repeat;
  }
  doc.m_pageFormat.m_lang = language.code;
  doc.m_pageFormat.m_copy = copies;
  doc.RefreshPrinterFonts();
  doc.m_processor.reset();
  Printed printed;
  printed.job = kvztest::PrintLabelsToMemory(doc, total);
  if (doc.m_processor != nullptr) {
    printed.reported = DocumentProcessor(doc)->GetTotalLabelCount();
    printed.mode = DocumentProcessor(doc)->print_mode;
  }
  return printed;
}

// The digits a barcode's data ends in: the serial number it carries.
std::string TrailingDigits(const std::string& data) {
  size_t begin = data.size();
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(data[begin - 1]))) --begin;
  return data.substr(begin);
}

// The serial of each label read back, and the labels the job prints: every
// label's (`every`), or the first and last of each print command's.
struct ReadBack {
  long long labels = 0;
  std::vector<std::string> serials;
  std::string error;
};

ReadBack ReadJob(const Printed& printed, const Language& language, bool every) {
  ReadBack back;
  if (!language.reader) {
    const kvztest::ZplPrinted zpl =
        kvztest::ReadZplLabels(printed.job, every ? kvztest::ZplData::kEvery : kvztest::ZplData::kEnds);
    back.labels = zpl.labels;
    back.error = zpl.error;
    for (const std::vector<std::string>& fields : zpl.data)
      back.serials.push_back(fields.empty() ? std::string() : TrailingDigits(fields[0]));
    return back;
  }
  std::vector<kvztest::RenderedLabel> labels;
  if (every) {
    labels = kvztest::RenderLabelJob(printed.job, *language.reader, kWidth, kHeight, kDpi, &back.error);
    back.labels = static_cast<long long>(labels.size());
  } else {
    back.labels =
        kvztest::CountLabelJob(printed.job, *language.reader, kWidth, kHeight, kDpi, &back.error, &labels);
  }
  for (const kvztest::RenderedLabel& label : labels) {
    std::string serial;
    for (const kvztest::DrawnItem& item : label.items) {
      if (item.kind == kvztest::DrawnItem::kBarcode) serial = TrailingDigits(item.data);
    }
    back.serials.push_back(serial);
  }
  return back;
}

}  // namespace

TEST(LabelCount, BigJobsAddUpInEveryLanguage) {
  // Counter jobs cost nothing per label: the printer counts. TPCL issues at
  // most 9,999 labels a command, EPL2 and PPLB 65,535, ZPL 99,999,999 and
  // TSPL 999,999,999; the largest jobs show the last two split as well.
  // TSPL and TPCL write this template's Code 128 label by label, so their
  // jobs are of a template without a serial.
  const struct {
    Language language;
    int labels;
    const char* fixture;
    std::u16string start;  // empty: no serial
  } cases[] = {
      {kZpl, 10000, "templates/golden_counter.mvdx", u"000001"},
      {kZpl, 100000, "templates/golden_counter.mvdx", u"000001"},
      {kZpl, INT_MAX, "templates/golden_counter.mvdx", u"000000000001"},
      {kTspl, 10000, "templates/golden_static.mvdx", u""},
      {kTspl, 100000, "templates/golden_static.mvdx", u""},
      {kTspl, INT_MAX, "templates/golden_static.mvdx", u""},
      {kTpcl, 10000, "templates/golden_static.mvdx", u""},
      {kTpcl, 70000, "templates/golden_static.mvdx", u""},
      {kTpcl, 100000, "templates/golden_static.mvdx", u""},
      {kEpl, 10000, "templates/golden_counter.mvdx", u"000001"},
      {kEpl, 70000, "templates/golden_counter.mvdx", u"000001"},
      {kEpl, 100000, "templates/golden_counter.mvdx", u"000001"},
      {kPplb, 10000, "templates/golden_counter.mvdx", u"000001"},
      {kPplb, 70000, "templates/golden_counter.mvdx", u"000001"},
      {kPplb, 100000, "templates/golden_counter.mvdx", u"000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language.name) + " " + std::to_string(c.labels));
    Serial serial;
    serial.start = c.start;
    const Printed printed = PrintInLanguage(c.fixture, c.language, c.labels, 1, serial);
    ASSERT_FALSE(printed.job.empty());
    // Counted on the printer, never label by label.
    ASSERT_EQ(printed.mode, c.start.empty() ? kPrintStatic : kPrintCounter);
    EXPECT_EQ(printed.reported, c.labels);
    const ReadBack back = ReadJob(printed, c.language, false);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.labels, c.labels);
    if (c.start.empty()) continue;
    // The first and last serial of each command: each command goes on from
    // the one before, the first starts at 1 and the last ends at the count.
    ASSERT_GE(back.serials.size(), 2u);
    ASSERT_EQ(back.serials.size() % 2, 0u);
    EXPECT_EQ(std::stoll(back.serials.front()), 1);
    EXPECT_EQ(std::stoll(back.serials.back()), c.labels);
    for (size_t i = 2; i < back.serials.size(); i += 2)
      EXPECT_EQ(std::stoll(back.serials[i]), std::stoll(back.serials[i - 1]) + 1) << "command " << i / 2;
  }
}

TEST(LabelCount, RowsTooBigForOneCommandGoOutInPieces) {
  // A row whose copies alone pass the command's range: each counted value
  // goes out on its own, its copies in pieces.
  kvztest::CounterLabels<CEPLPrinter> epl;
  kvztest::CounterLabels<CTECPrinter> tpcl;
  kvztest::CounterLabels<CZPLPrinter> zpl;
  epl.fields = tpcl.fields = zpl.fields = 1;
  const struct {
    const char* name;
    CPrnProcessor& printer;
    std::optional<LabelLanguage> reader;
    int quantity, copies;
  } cases[] = {
      {"EPL2", epl, LabelLanguage::kEpl2, 2, 70000},
      {"TPCL", tpcl, LabelLanguage::kTpcl, 2, 3},
      {"ZPL", zpl, std::nullopt, 1, CZPLPrinter::kMaxPrintQuantity + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvztest::SinkCapture capture = kvztest::CaptureSink(
        [&](CPrinter& sink) { c.printer.IssueRow(sink, 0, 1, c.quantity, c.copies, kPrintCounter); });
    ASSERT_FALSE(capture.failed) << capture.error;
    std::string error;
    const long long labels =
        c.reader ? kvztest::CountLabelJob(capture.bytes, *c.reader, kWidth, kHeight, kDpi, &error)
                 : kvztest::ReadZplLabels(capture.bytes, kvztest::ZplData::kNone).labels;
    EXPECT_EQ(error, "");
    EXPECT_EQ(labels, static_cast<long long>(c.quantity) * c.copies);
  }
}

TEST(LabelCount, AStoredProgramTooBigForOneCommandIsRefused) {
  // A stored program holds one print command: it is not split into
  // programs, the print is refused with the count asked for.
  kvztest::CounterLabels<CPPLPrinter> pplb;
  pplb.format.form_prefix = true;
  const kvztest::SinkCapture capture = kvztest::CaptureSink(
      [&](CPrinter& sink) { pplb.IssueRow(sink, 0, 1, CEPLPrinter::kMaxLabelSets + 1, 1, kPrintStatic); });
  EXPECT_TRUE(capture.failed);
  EXPECT_NE(capture.error.find(std::to_string(CEPLPrinter::kMaxLabelSets + 1)), std::string::npos)
      << capture.error;
}

TEST(LabelCount, CountsThePrinterCannotTakePrintNothingWhenReadBack) {
  // The readers are as strict as the printers: one command past its range
  // is a job that prints nothing.
  const struct {
    std::optional<LabelLanguage> reader;
    const char* job;
  } cases[] = {
      {LabelLanguage::kEpl2, "N\r\nP65536,1\r\n"},
      {LabelLanguage::kEpl2, "N\r\nP1,65536\r\n"},
      {LabelLanguage::kPplb, "N\r\nW70000,1\r\n"},
      {LabelLanguage::kTpcl, "{XS;I,10000,0002C3101|}\r\n"},
      {LabelLanguage::kTspl, "CLS\r\nPRINT 1000000000,1\r\n"},
      {std::nullopt, "^XA^FO0,0^FDX^FS^PQ100000000,0,1,Y\n^XZ\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    std::string error;
    const long long labels = c.reader
                                 ? kvztest::CountLabelJob(c.job, *c.reader, kWidth, kHeight, kDpi, &error)
                                 : kvztest::ReadZplLabels(c.job, kvztest::ZplData::kNone).labels;
    EXPECT_EQ(labels, 0);
    if (c.reader) {
      EXPECT_NE(error, "");
    }
  }
}

TEST(LabelCount, TotalsPastTheIntRangeAreRefusedWithTheReason) {
  const struct {
    int copies, total;
    bool printed;
  } cases[] = {
      {1, INT_MAX, true},     {2, INT_MAX / 2, true},    {2, INT_MAX / 2 + 1, false},
      {3, 1000000000, false}, {INT_MAX, INT_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.copies) + " x " + std::to_string(c.total));
    GetGlobalInfo().Init();
    CMVDocument doc;
    ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/golden_static.mvdx"))));
    doc.m_pageFormat.m_copy = c.copies;
    doc.m_pageFormat.m_total = c.total;
    CreatePrinterDriver(doc);
    CPrnProcessor* processor = DocumentProcessor(doc);
    ASSERT_NE(processor, nullptr);
    const bool begun = processor->BeginPrint(true);
    EXPECT_EQ(begun, c.printed);
    if (begun) {
      EXPECT_EQ(processor->GetTotalLabelCount(), static_cast<long long>(c.copies) * c.total);
      processor->EndPrint();
      continue;
    }
    // The reason names the count asked for.
    const std::string asked = std::to_string(static_cast<long long>(c.copies) * c.total);
    EXPECT_NE(platform::ToUtf8(processor->refused_value()).find(asked), std::string::npos)
        << platform::ToUtf8(processor->refused_value());
    EXPECT_EQ(PrintDocument(doc, u"file"), KVZ_ERR_PRINT);
  }
}

TEST(PrinterSerial, CopiesAndRepeatsPrintTheEngineSequence) {
  // The printer counts; each label must read what the engine itself would
  // print on it: the start stepped once per `copies` x `repeat` labels.
  // Five records, so the last value's run is cut short.
  constexpr int kRecords = 5;
  // TSPL and TPCL write this template's Code 128 label by label: the
  // engine's own numbering, read back the same way for comparison.
  const struct {
    Language language;
    bool printer_counts;
  } languages[] = {{kZpl, true}, {kEpl, true}, {kPplb, true}, {kTpcl, false}, {kTspl, false}};
  const struct {
    int copies, repeat, step;
  } cases[] = {
      {1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 1}, {2, 2, 1}, {2, 3, 1},
      {3, 1, 1}, {3, 2, 1}, {3, 3, 1}, {1, 2, 5}, {2, 1, 5},
  };
  for (const auto& [language, printer_counts] : languages) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(language.name) + ": copies " + std::to_string(c.copies) + ", repeat " +
                   std::to_string(c.repeat) + ", step " + std::to_string(c.step));
      Serial serial;
      serial.step = c.step;
      serial.repeat = c.repeat;
      const Printed printed =
          PrintInLanguage("templates/golden_counter.mvdx", language, kRecords, c.copies, serial);
      ASSERT_FALSE(printed.job.empty());
      ASSERT_EQ(printed.mode, printer_counts ? kPrintCounter : kPrintVariable);
      std::vector<std::string> expected;
      for (int label = 0; label < kRecords * c.copies; ++label) {
        const int value = 1 + c.step * (label / c.copies / c.repeat);
        const std::string digits = std::to_string(value);
        expected.push_back(std::string(4 - digits.size(), '0') + digits);
      }
      const ReadBack back = ReadJob(printed, language, true);
      EXPECT_EQ(back.error, "");
      EXPECT_EQ(printed.reported, kRecords * c.copies);
      EXPECT_EQ(back.serials, expected);
    }
  }
}
