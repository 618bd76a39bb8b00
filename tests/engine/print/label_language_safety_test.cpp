// What every label language does with field data and numbers it cannot
// trust: hostile values stay inside their field (escaped the language's
// way) or the job is refused with a reason; Code 128 data prints what the
// value holds in each language's notation; absurd sizes and counts give
// bounded commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/barcode/code128.h"
#include "engine/print/epl_printer.h"
#include "engine/print/ppl_printer.h"
#include "engine/print/tec_printer.h"
#include "engine/print/tspl_printer.h"
#include "tests/support/label_job_render.h"
#include "tests/support/label_languages.h"
#include "tests/support/print_job.h"

namespace {

// A processor whose one label holds a text field and a Code 93 barcode
// carrying `value`.
template <class Printer>
class OneValueLabel : public Printer {
 public:
  explicit OneValueLabel(std::string value) : Printer(nullptr, nullptr), value_(std::move(value)) {
    kvztest::SetLabelFormat(*this);
  }
  void PrintLabelBody(CPrinter& sink, int, int, int mode) override {
    this->EmitTextField(sink, 10, 20, kvztest::TestFont(0), value_, mode);
    this->EmitBarcode(sink, 10, 200, kvztest::TestBarcode(5, value_), mode);
  }

 private:
  std::string value_;
};

// The field data of the rest of a line after its data starts; nullopt
// when the data does not end where its field ends.
using DataReader = std::optional<std::string> (*)(std::string_view rest);

// EPL2 and PPLB: "..." with \" and \\.
std::optional<std::string> ReadBackslashQuoted(std::string_view rest) {
  std::string data;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\\' && i + 1 < rest.size()) {
      data += rest[++i];
    } else if (rest[i] == '"') {
      return i + 1 == rest.size() ? std::optional<std::string>(data) : std::nullopt;
    } else {
      data += rest[i];
    }
  }
  return std::nullopt;
}

// TSPL: "..." with \["] for a quote.
std::optional<std::string> ReadTsplQuoted(std::string_view rest) {
  constexpr std::string_view kQuote = "\\[\"]";
  std::string data;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest.substr(i, kQuote.size()) == kQuote) {
      data += '"';
      i += kQuote.size() - 1;
    } else if (rest[i] == '"') {
      return i + 1 == rest.size() ? std::optional<std::string>(data) : std::nullopt;
    } else {
      data += rest[i];
    }
  }
  return std::nullopt;
}

// TPCL: the data runs to the end of its command, framed as the printer
// frames it (TpclCommandTexts).
std::optional<std::string> ReadTpclData(std::string_view rest) {
  return std::string(rest);
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// A job's commands one by one, as its printer reads them.
using CommandSplit = std::vector<std::string> (*)(const std::string& bytes);

struct Language {
  const char* name;
  std::function<std::unique_ptr<CPrnProcessor>(const std::string&)> make;
  DataReader read;
  CommandSplit split;
};

const std::vector<Language>& Languages() {
  static const std::vector<Language> languages = {
      {"TSPL", [](const std::string& v) { return std::make_unique<OneValueLabel<CTSPLPrinter>>(v); },
       ReadTsplQuoted, Lines},
      {"GPR", [](const std::string& v) { return std::make_unique<OneValueLabel<CGPRPrinter>>(v); },
       ReadTsplQuoted, Lines},
      {"TPCL", [](const std::string& v) { return std::make_unique<OneValueLabel<CTECPrinter>>(v); },
       ReadTpclData, kvztest::TpclCommandTexts},
      {"EPL2", [](const std::string& v) { return std::make_unique<OneValueLabel<CEPLPrinter>>(v); },
       ReadBackslashQuoted, Lines},
      {"PPLB", [](const std::string& v) { return std::make_unique<OneValueLabel<CPPLPrinter>>(v); },
       ReadBackslashQuoted, Lines},
  };
  return languages;
}

// A value no command of a row holds of itself.
constexpr const char* kHarmless = "Qz7";

kvztest::SinkCapture PrintRow(const Language& language, const std::string& value) {
  std::unique_ptr<CPrnProcessor> p = language.make(value);
  p->BeginJob(false);
  return kvztest::CaptureSink([&](CPrinter& s) { p->IssueLabel(s, 0, 1, 1, 1, kPrintVariable); });
}

// Values that try to leave their field in one language or another.
const std::vector<std::string>& HostileValues() {
  static const std::vector<std::string> hostile = {
      "a\"b",         "a\\b",
      "ends\\",       "\"quoted\"",
      "a\",\"b",      "\\[\"]",
      "x\r\nP9\r\n",  "x\nN",
      "cr\ronly",     std::string("nul\0byte", 8),
      "{XS;I,0001|}", "a|}b",
      "semi;colon,=", "^XA~JR",
      "@0",           "\"\r\nFK\"MV0000\"",
  };
  return hostile;
}

// True when a value holds a byte that ends a command line.
bool EndsALine(const std::string& value) {
  return value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Every line of `bytes` is the line of `reference` (printed with `marker`
// where the value goes), with `value` read back from each field that held
// the marker there.
void ExpectValueInsideItsFields(const std::string& reference_bytes, const std::string& bytes,
                                const std::string& value, DataReader read,
                                const std::string& marker = kHarmless, CommandSplit split = Lines) {
  const std::vector<std::string> reference = split(reference_bytes);
  const std::vector<std::string> lines = split(bytes);
  ASSERT_EQ(lines.size(), reference.size()) << bytes;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t data_at = reference[i].rfind(marker);
    if (data_at == std::string::npos) {
      EXPECT_EQ(lines[i], reference[i]);
      continue;
    }
    const std::string head = reference[i].substr(0, data_at);
    ASSERT_EQ(lines[i].substr(0, head.size()), head) << lines[i];
    EXPECT_EQ(read(std::string_view(lines[i]).substr(head.size())), value) << lines[i];
  }
}

// A PPLB label of one RFID tag write.
class OneTagLabel : public CPPLPrinter {
 public:
  explicit OneTagLabel(PrnRfidField tag) : CPPLPrinter(nullptr, nullptr), tag_(std::move(tag)) {
    kvztest::SetLabelFormat(*this);
  }
  void PrintLabelBody(CPrinter& sink, int, int, int mode) override { EmitRfid(sink, tag_, mode); }

 private:
  PrnRfidField tag_;
};

// A PPLB row of one RFID tag write whose every lock and password command
// is written; `slot` is the tag's value or one of its passwords.
kvztest::SinkCapture PrintTag(PrnRfidField tag, std::string PrnRfidField::*slot, const std::string& value) {
  tag.*slot = value;
  tag.data_field = 0;
  tag.kill_lock = true;
  const int locks[] = {3, 1, 5, 4, 6};
  std::copy(std::begin(locks), std::end(locks), tag.locks);
  OneTagLabel p(tag);
  p.BeginJob(false);
  return kvztest::CaptureSink([&](CPrinter& s) { p.IssueLabel(s, 0, 1, 1, 1, kPrintVariable); });
}

}  // namespace

TEST(LabelLanguageSafety, HostileFieldDataStaysInsideItsField) {
  for (const Language& language : Languages()) {
    SCOPED_TRACE(language.name);
    // Where each line's data starts, from a harmless value.
    const std::string reference = PrintRow(language, kHarmless).bytes;
    for (const std::string& value : HostileValues()) {
      SCOPED_TRACE(testing::PrintToString(value));
      const kvztest::SinkCapture out = PrintRow(language, value);
      if (EndsALine(value)) {
        EXPECT_TRUE(out.failed);
        EXPECT_NE(out.error.find("field value"), std::string::npos) << out.error;
        continue;
      }
      ASSERT_FALSE(out.failed) << out.error;
      ExpectValueInsideItsFields(reference, out.bytes, value, language.read, kHarmless, language.split);
    }
  }
}

// A processor whose one label holds a text field or a barcode of
// `btype` carrying `value`.
template <class Printer>
class OneFieldLabel : public Printer {
 public:
  OneFieldLabel(std::string value, int btype)
      : Printer(nullptr, nullptr), value_(std::move(value)), btype_(btype) {
    kvztest::SetLabelFormat(*this);
  }
  void PrintLabelBody(CPrinter& sink, int, int, int mode) override {
    if (btype_ == 0) {
      this->EmitTextField(sink, 10, 20, kvztest::TestFont(0), value_, mode);
    } else {
      this->EmitBarcode(sink, 10, 200, kvztest::TestBarcode(btype_, value_), mode);
    }
  }

 private:
  std::string value_;
  int btype_;
};

template <class Printer>
kvztest::SinkCapture PrintField(const std::string& value, int btype) {
  OneFieldLabel<Printer> p(value, btype);
  p.BeginJob(false);
  return kvztest::CaptureSink([&](CPrinter& s) { p.IssueLabel(s, 0, 1, 1, 1, kPrintVariable); });
}

// True when bytes hold a control byte other than the line breaks that end
// commands.
bool HoldsRawControl(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\r' && c != '\n') || b == 0x7F;
  });
}

TEST(LabelLanguageSafety, ControlBytesNeverReachThePrinterRaw) {
  // ESC ! R resets a TSPL printer wherever it stands; other languages have
  // control codes of their own. Text prints them as blanks; a barcode whose
  // language has no way to write them is refused; TSPL's Code 128 writes
  // them as their code values.
  const std::string hostile =
      "a\x1b!R\x7f\x01"
      "b";
  using Capture = kvztest::SinkCapture (*)(const std::string&, int);
  const struct {
    const char* name;
    Capture print;
    const char* named;  // the language the refusal names
  } languages[] = {{"TSPL", PrintField<CTSPLPrinter>, "TSPL: "},
                   {"GPR", PrintField<CGPRPrinter>, "GPR: "},
                   {"TPCL", PrintField<CTECPrinter>, "TPCL: "},
                   {"EPL2", PrintField<CEPLPrinter>, "EPL2: "},
                   {"PPLB", PrintField<CPPLPrinter>, "PPLB: "}};
  constexpr int kText = 0;
  constexpr int kCode93 = 5;
  for (const auto& language : languages) {
    SCOPED_TRACE(language.name);
    const kvztest::SinkCapture text = language.print(hostile, kText);
    ASSERT_FALSE(text.failed) << text.error;
    EXPECT_FALSE(HoldsRawControl(text.bytes)) << text.bytes;
    EXPECT_NE(text.bytes.find("a !R  b"), std::string::npos) << text.bytes;
    const kvztest::SinkCapture barcode = language.print(hostile, kCode93);
    EXPECT_TRUE(barcode.failed);
    EXPECT_NE(barcode.error.find("control character"), std::string::npos) << barcode.error;
    EXPECT_EQ(barcode.error.rfind(language.named, 0), 0u) << barcode.error;
    EXPECT_FALSE(HoldsRawControl(barcode.bytes));
  }
  // Code 128 writes them as codes: TSPL as their code values, TPCL as
  // ">" and the character 64 above.
  const std::string gs1_like =
      "A\x1d"
      "B";
  constexpr int kCode128 = 2;
  const struct {
    const char* name;
    Capture print;
    const char* code;
  } code128_languages[] = {{"TSPL", PrintField<CTSPLPrinter>, "!093"},
                           {"TPCL", PrintField<CTECPrinter>, ">]"}};
  for (const auto& language : code128_languages) {
    SCOPED_TRACE(language.name);
    const kvztest::SinkCapture code128 = language.print(gs1_like, kCode128);
    ASSERT_FALSE(code128.failed) << code128.error;
    EXPECT_FALSE(HoldsRawControl(code128.bytes));
    EXPECT_NE(code128.bytes.find(language.code), std::string::npos) << code128.bytes;
  }
}

TEST(LabelLanguageSafety, HostileRfidDataAndPasswordsStayInsideTheirFields) {
  PrnRfidField tag;
  tag.data_type = 1;  // the value's characters are the tag's bytes
  tag.value = tag.access_new = tag.access_old = tag.kill_password = "pw0";
  const struct {
    const char* name;
    std::string PrnRfidField::*slot;
  } slots[] = {{"data", &PrnRfidField::value},
               {"new access password", &PrnRfidField::access_new},
               {"old access password", &PrnRfidField::access_old},
               {"kill password", &PrnRfidField::kill_password}};
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.name);
    for (const std::string& value : HostileValues()) {
      SCOPED_TRACE(testing::PrintToString(value));
      // The tag write counts its bytes: the data's reference is as long.
      const bool data = slot.slot == &PrnRfidField::value;
      const std::string marker = data ? std::string(value.size(), 'Q') : kHarmless;
      const std::string reference = PrintTag(tag, slot.slot, marker).bytes;
      ASSERT_NE(reference.find(marker), std::string::npos) << reference;
      const kvztest::SinkCapture out = PrintTag(tag, slot.slot, value);
      if (EndsALine(value)) {
        EXPECT_TRUE(out.failed);
        EXPECT_NE(out.error.find("field value"), std::string::npos) << out.error;
        // The reason never quotes what was refused.
        EXPECT_EQ(out.error.find(value), std::string::npos) << out.error;
        continue;
      }
      ASSERT_FALSE(out.failed) << out.error;
      ExpectValueInsideItsFields(reference, out.bytes, value, ReadBackslashQuoted, marker);
    }
  }
  // Hexadecimal tag data that is not whole bytes of hexadecimal digits
  // would write other bytes than the command counts: refused.
  tag.data_type = 0;
  for (const char* value : {"ABC", "0G", "12 4", "E2\"0"}) {
    SCOPED_TRACE(value);
    const kvztest::SinkCapture out = PrintTag(tag, &PrnRfidField::value, value);
    EXPECT_TRUE(out.failed);
    EXPECT_NE(out.error.find("hexadecimal"), std::string::npos) << out.error;
  }
  EXPECT_FALSE(PrintTag(tag, &PrnRfidField::value, "E2003412ab").failed);
}

TEST(LabelLanguageSafety, Code128NotationsHoldTheValue) {
  CTSPLPrinter tspl(nullptr, nullptr);
  CTECPrinter tpcl(nullptr, nullptr);
  CEPLPrinter epl(nullptr, nullptr);
  struct Case {
    CPrnProcessor* language;
    const char* value;
    int set_type;
    const char* expected;  // empty: refused
  } cases[] = {
      // TSPL: start and switch codes as code values; "!" is its own code
      // value, a caret stays a caret.
      {&tspl, "ab!", kCode128Auto, "!104ab!001"},
      {&tspl, "a^b", kCode128Auto, "!104a^b"},
      {&tspl, "1234", kCode128FixedC, "!1051234"},
      {&tspl, "^Bab^C12^1^Sx", kCode128Marked, "!104ab!09912!102!098x"},
      // TPCL: ">" codes; the data character ">" is the code ">0", a
      // control character ">" and the character 64 above, DEL ">1".
      {&tpcl, "ab", kCode128Auto, ">6ab"},
      {&tpcl, "a^b", kCode128Auto, ">6a^b"},
      {&tpcl, "^Bab^C12^1^Sx", kCode128Marked, ">6ab>512>8>4x"},
      {&tpcl, "a>b>0", kCode128Auto, ">6a>0b>00"},
      {&tpcl, "A\x01\x1f", kCode128Auto, ">7A>A>_"},
      {&tpcl, "a\x7f", kCode128Auto, ">6a>1"},
      {&tpcl, "{a|b}", kCode128Auto, ">6{a|b}"},
      // EPL2 (and PPLB): the data alone; the printer starts GS1-128 with
      // FNC1 itself; a function character inside the data has no form.
      {&epl, "a^b", kCode128Auto, "a^b"},
      {&epl, "^Bab^C12", kCode128Marked, "ab12"},
      {&epl, "^C^101123456", kGs1128Marked, "01123456"},
      {&epl, "^C^10112^110", kGs1128Marked, ""},
      {&epl, "^Bab^2cd", kCode128Marked, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.language->ConvertBarcodeData(c.value, c.set_type), c.expected);
  }
}

TEST(LabelLanguageSafety, AbsurdSizesAndCountsGiveBoundedCommands) {
  for (const Language& language : Languages()) {
    SCOPED_TRACE(language.name);
    std::unique_ptr<CPrnProcessor> p = language.make("1");
    p->format.label_width = INT_MAX;
    p->format.label_height = -5;
    p->format.columns = INT_MAX;
    p->format.column_gap = INT_MIN;
    p->BeginJob(false);
    const kvztest::SinkCapture out = kvztest::CaptureSink([&](CPrinter& s) {
      p->WriteSetup(s);
      for (int v : {INT_MIN, -1, 0, INT_MAX}) {
        p->EmitLine(s, v, v, v, v, 0);
        p->EmitLine(s, v, v, v, v, 1);
        p->EmitBox(s, v, v, v, v, v);
        p->IssueLabel(s, 0, 1, v, v, kPrintStatic);
      }
    });
    EXPECT_FALSE(out.failed) << out.error;
    // Thousands of strokes, or a negative or wrapped position or size,
    // would show here.
    EXPECT_LT(out.bytes.size(), 65536u);
    EXPECT_FALSE(std::regex_search(out.bytes, std::regex("[,A-Z ]-[0-9]"))) << out.bytes;
  }
}
