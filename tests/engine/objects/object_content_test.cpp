// Content of label objects, display templates and the print processor's
// questions.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/data/label_no.h"
#include "engine/data/print_value_pass.h"
#include "engine/data/variable.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/draw_rfid.h"
#include "engine/objects/draw_text.h"
#include "engine/objects/object_services.h"
#include "engine/printers/printer_enum.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using platform::UString;

// The FakeVariableServices and ObjectHost objects give the objects a document to add variables to
// and variable services to read them through.
TEST(ObjectContent, DisplayTextAndLabelValueFromTheVariables) {
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  CDrawObj& bare = host.Add(std::make_unique<CDrawObj>());
  // An object with no variables shows a single space but has an empty label value.
  EXPECT_EQ(bare.GetDisplayText(), u" ");
  EXPECT_EQ(bare.GetLabelValue(nullptr), u"");

  CDrawObj& obj = host.Add(std::make_unique<CDrawObj>());
  obj.LinkVariable(&host.AddVariable(CVariable::kConstant, u"AB"));
  obj.LinkVariable(&host.AddVariable(CVariable::kConstant, u"中文"));
  // The display text joins the values of all linked variables in link order.
  EXPECT_EQ(obj.GetDisplayText(), u"AB中文");
  CLabelNo label(0, 0, 0);
  EXPECT_EQ(obj.GetLabelValue(&label), u"AB中文");
  // The ANSI form is the code page's bytes (GBK by default).
  EXPECT_EQ(obj.GetLabelValueAnsi(&label), "AB\xD6\xD0\xCE\xC4");

  // A variable holding an empty string behaves like no variable at all: a space on screen and an
  // empty label value.
  CDrawObj& empty = host.Add(std::make_unique<CDrawObj>());
  empty.LinkVariable(&host.AddVariable(CVariable::kConstant, u""));
  EXPECT_EQ(empty.GetDisplayText(), u" ");
  EXPECT_EQ(empty.GetLabelValue(&label), u"");
}

// The objects a job reads a value from, each over its variables: a
// serial counted by label, a typed text and a constant.
struct KeptValueObject {
  // The name is only printed in the scoped trace when a case fails.
  const char* name;
  // make is called once for the job and once for each fresh comparison object, so every call must
  // build an identical object.
  std::unique_ptr<CDrawObj> (*make)();
  std::vector<int> variables;  // indexes into the job's variables
};

// Builds a barcode with the given type, Code 128 code set, EAN flag and check setting, and returns
// it as a plain CDrawObj.
std::unique_ptr<CDrawObj> MakeBarcode(int btype, int codeset, int ean, int check) {
  auto barcode = std::make_unique<CDrawBarcode>();
  barcode->m_btype = btype;
  barcode->m_c128codeset = codeset;
  barcode->m_c128ean = ean;
  barcode->m_check = check;
  return barcode;
}

// A job reads every object's value for each label into one kept string:
// over the labels of a job, in order and out of order, that string holds
// what an object that kept nothing, over variables that kept nothing,
// gives as its value; also within one value pass over the whole job, with
// the variables shared by every object of the job.
TEST(ObjectContent, KeptLabelValueOverAJobEqualsAFreshObject) {
  // Each entry lists the indexes into makeVariables' list in the order they are linked. The
  // barcode entries pair a serial or constant with long, non-ASCII, lowercase or "^1" values.
  const KeptValueObject objects[] = {
      {"text", [] { return std::unique_ptr<CDrawObj>(std::make_unique<CDrawText>()); }, {0}},
      {"text of three variables",
       [] { return std::unique_ptr<CDrawObj>(std::make_unique<CDrawText>()); },
       {1, 0, 2}},
      {"text through a template",
       [] {
         auto text = std::make_unique<CDrawText>();
         text->m_type = CDrawText::kTypeSingle;
         text->m_template = 1;
         text->m_templtestr = u"?\?-?\?";
         return std::unique_ptr<CDrawObj>(std::move(text));
       },
       {0, 2}},
      {"Code 128", [] { return MakeBarcode(2, 0, 0, 0); }, {0}},
      {"Code 128 of a long value", [] { return MakeBarcode(2, 0, 0, 0); }, {3, 0}},
      {"Code 128 of characters beyond its sets", [] { return MakeBarcode(2, 0, 0, 0); }, {4, 0}},
      {"Code 128 set A of small letters", [] { return MakeBarcode(2, 1, 0, 0); }, {1, 0}},
      {"Code 128 set C", [] { return MakeBarcode(2, 3, 0, 0); }, {0, 2}},
      {"GS1-128 set C", [] { return MakeBarcode(2, 3, 1, 0); }, {0, 5, 2}},
      {"Code 39 with a check", [] { return MakeBarcode(1, 0, 0, 2); }, {0}},
      {"RFID", [] { return std::unique_ptr<CDrawObj>(std::make_unique<CDrawRfid>()); }, {0, 2}},
  };
  // Builds the same six variables in the given host each time. The serial starts at "0998" with a
  // step of 3, so its value changes between labels and reaches more digits within twelve labels.
  auto makeVariables = [](kvztest::ObjectHost& host) {
    std::vector<CVariable*> variables = {
        &host.AddVariable(CVariable::kSerial, u"0998"),
        &host.AddVariable(CVariable::kKeyboard, u"lot"),
        &host.AddVariable(CVariable::kConstant, u"7"),
        &host.AddVariable(CVariable::kConstant, UString(79, u'L')),
        &host.AddVariable(CVariable::kConstant, u"\u00e9\u4e2d"),
        &host.AddVariable(CVariable::kConstant, u"^1"),
    };
    // The repeat type and step make the serial's value depend on the label number, which is why
    // out-of-order labels matter below.
    variables[0]->m_serealreptype = 1;
    variables[0]->m_serialstep = 3;
    return variables;
  };
  std::vector<CLabelNo> labels;
  // Labels 0 to 11 are followed by a jump back to 0, then 11, a duplicate 3 and then 5. These
  // check that the kept value depends only on the label, never on the order it was read in.
  for (int label = 0; label < 12; ++label) labels.emplace_back(label, 0, label);
  for (const int back : {0, 11, 3, 3, 5}) labels.push_back(labels[static_cast<std::size_t>(back)]);

  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  const std::vector<CVariable*> variables = makeVariables(host);
  // The kept string starts with unrelated text, so ReadLabelValue must replace it rather than
  // append to it.
  UString kept = u"left over from another object's value";
  for (const bool inPass : {false, true}) {
    std::optional<CPrintValuePass> pass;
    // In the second round, one value pass over the whole document stays open for every object and
    // label.
    if (inPass) pass.emplace(&host.doc);
    for (const KeptValueObject& object : objects) {
      SCOPED_TRACE(testing::Message() << object.name << (inPass ? ", in a pass" : ""));
      // The job objects and the six variables stay in the same host across both rounds, so each
      // new object shares the variables that earlier objects already read.
      CDrawObj& job = host.Add(object.make());
      for (const int v : object.variables) job.LinkVariable(variables[static_cast<std::size_t>(v)]);
      for (const CLabelNo& label : labels) {
        SCOPED_TRACE(testing::Message() << "label " << label.m_label);
        // A new host, new variables and a new object for every label give the expected value with
        // no earlier reads behind it.
        kvztest::ObjectHost freshHost;
        const std::vector<CVariable*> freshVariables = makeVariables(freshHost);
        CDrawObj& fresh = freshHost.Add(object.make());
        for (const int v : object.variables) fresh.LinkVariable(freshVariables[static_cast<std::size_t>(v)]);
        const UString expected = fresh.GetLabelValue(&label);
        job.ReadLabelValue(&label, kept);
        ASSERT_EQ(kept, expected);
        // Reading into kept and asking GetLabelValue afterwards must both give the fresh value, so
        // reading once must not move the object's variables on.
        ASSERT_EQ(job.GetLabelValue(&label), expected);
      }
    }
  }
}

TEST(ObjectContent, DisplayTemplates) {
  CDrawObj obj;
  struct {
    const char16_t* pattern;
    const char16_t* value;
    const char16_t* result;
  } cases[] = {
      {u"?\?-?\?", u"12345", u"12-345"}, {u"?\?-?\?", u"1", u"1"},   {u"?\?-?\?", u"", u""},
      {u"(?\?\?)", u"12", u"(12"},       {u"AB", u"12", u"AB12"},    {u"", u"xyz", u"xyz"},
      {u"?", u"中文", u"中文"},          {u"a?b?c", u"12", u"a1b2"}, {u"??", u"12", u"12"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(obj.ApplyTemplate(c.pattern, c.value), c.result) << platform::ToUtf8(c.pattern);
}

// copies and cols configure the page and layer. variation and repeat are the expected
// GetValueVariation result and the expected m_repeatCount afterwards.
struct VariationCase {
  int copies;
  int cols;
  int variation;
  int repeat;
};

TEST(ObjectContent, ValueVariationOfAFirstSerial) {
  kvztest::FakeVariableServices services;
  // When the copies fill whole rows, the result is 1 and the repeat count becomes copies divided
  // by columns, as 4 copies over 2 columns give 2. Otherwise, as with 3 over 2 or zero columns,
  // the result is 2 and m_repeatCount keeps -1. A single copy over 2 columns also gives 1 with
  // repeat 1.
  const VariationCase cases[] = {
      {2, 2, 1, 1}, {3, 2, 2, -1}, {4, 2, 1, 2}, {1, 2, 1, 1}, {6, 3, 1, 2}, {2, 3, 2, -1}, {1, 0, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "copies " << c.copies << " cols " << c.cols);
    kvztest::ObjectHost host;
    host.doc.m_pageFormat.m_copy = c.copies;
    host.layer->m_labelFormat.m_cols = c.cols;
    CDrawObj& obj = host.Add(std::make_unique<CDrawObj>());
    // -1 shows whether GetValueVariation wrote a repeat count.
    obj.m_repeatCount = -1;
    CVariable& serial = host.AddVariable(CVariable::kSerial, u"1");
    serial.m_serialrepeat = 1;
    obj.LinkVariable(&serial);
    EXPECT_EQ(obj.GetValueVariation(), c.variation);
    EXPECT_EQ(obj.m_repeatCount, c.repeat);
  }
}

TEST(ObjectContent, ValueVariationByKind) {
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  host.doc.m_pageFormat.m_copy = 2;
  host.layer->m_labelFormat.m_cols = 2;
  auto make = [&](std::initializer_list<CVariable*> vars) -> CDrawObj& {
    CDrawObj& obj = host.Add(std::make_unique<CDrawObj>());
    for (CVariable* v : vars) obj.LinkVariable(v);
    return obj;
  };
  CVariable& serial = host.AddVariable(CVariable::kSerial, u"1");
  CVariable& field = host.AddVariable(CVariable::kDatabase);
  CVariable& constant = host.AddVariable(CVariable::kConstant, u"x");
  CVariable& repeatType = host.AddVariable(CVariable::kSerial, u"1");
  repeatType.m_serealreptype = 1;
  CVariable& lettered = host.AddVariable(CVariable::kSerial, u"A");
  lettered.m_serialtype = 2;

  // No variables, or only a constant, give 0, which means the value never changes from label to
  // label.
  EXPECT_EQ(make({}).GetValueVariation(), 0);
  EXPECT_EQ(make({&constant}).GetValueVariation(), 0);
  EXPECT_EQ(make({&serial}).GetValueVariation(), 1);
  EXPECT_EQ(make({&constant, &serial}).GetValueVariation(), 2);  // not the first variable
  EXPECT_EQ(make({&lettered}).GetValueVariation(), 2);           // not decimal digits
  // A serial with a repeat type gives 4, unlike the plain serial's 1.
  EXPECT_EQ(make({&repeatType}).GetValueVariation(), 4);
  EXPECT_EQ(make({&serial, &serial}).GetValueVariation(), 2);  // meets a result already set
  // A data field decides by the quantity, whatever came before.
  host.doc.m_pageFormat.m_total = 1;
  EXPECT_EQ(make({&serial, &field}).GetValueVariation(), 0);
  host.doc.m_pageFormat.m_total = 5;
  EXPECT_EQ(make({&serial, &field}).GetValueVariation(), 2);
  // A value from a column of the named-variable table changes per label.
  services.tableNames = {u"_VARIABLE_3"};
  // The constant's value is x, yet a name from the services' table makes it change per label.
  EXPECT_EQ(make({&constant}).GetValueVariation(), 2);
}

TEST(ObjectContent, PrinterFieldNumbersAndPrompts) {
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  CVariable& keyboard = host.AddVariable(CVariable::kKeyboard);
  keyboard.m_keyboardprompt = u"重量";
  CVariable& constant = host.AddVariable(CVariable::kConstant, u"x");
  CVariable& serial = host.AddVariable(CVariable::kSerial, u"1");
  CDrawObj& a = host.Add(std::make_unique<CDrawObj>());
  CDrawObj& b = host.Add(std::make_unique<CDrawObj>());
  CDrawObj& c = host.Add(std::make_unique<CDrawObj>());
  CDrawObj& d = host.Add(std::make_unique<CDrawObj>());
  a.LinkVariable(&keyboard);
  b.LinkVariable(&keyboard);
  c.LinkVariable(&constant);
  d.LinkVariable(&serial);
  for (CDrawObj* o : {&a, &b, &c, &d}) o->m_printerField = -1;
  keyboard.m_printerField = serial.m_printerField = -1;

  int counter = 0;
  // Objects that share a keyboard variable get the same printer field number. Each new number is
  // taken from counter, which is then raised by one.
  EXPECT_EQ(a.AssignPrinterFieldNumber(counter), 0);
  EXPECT_EQ(b.AssignPrinterFieldNumber(counter), 0);
  EXPECT_EQ(c.AssignPrinterFieldNumber(counter), 1);
  EXPECT_EQ(d.AssignPrinterFieldNumber(counter), 2);
  // An object keeps the number it was first given, so asking again neither changes the result nor
  // raises counter.
  EXPECT_EQ(a.AssignPrinterFieldNumber(counter), 0);  // fixed on first use
  EXPECT_EQ(counter, 3);

  // A keyboard variable prompts with its own prompt text, and a constant has no prompt.
  EXPECT_EQ(a.GetPrinterFieldPrompt(), u"重量");
  EXPECT_EQ(c.GetPrinterFieldPrompt(), u"");
  d.m_printerField = 3;
  // A serial prompts with "Count" followed by the object's printer field number and a colon.
  EXPECT_EQ(d.GetPrinterFieldPrompt(), u"Count3:");
  serial.m_serealsrc = 1;
  serial.m_keyboardprompt = u"起始";
  // With m_serealsrc set to 1 the serial prompts with its keyboard prompt instead.
  EXPECT_EQ(d.GetPrinterFieldPrompt(), u"起始");
}

TEST(ObjectContent, PrinterVariableAndClockFields) {
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  CVariable& keyboard = host.AddVariable(CVariable::kKeyboard);
  CVariable& date = host.AddVariable(CVariable::kDate);
  date.m_usertc = 1;
  CDrawObj& input = host.Add(std::make_unique<CDrawObj>());
  input.LinkVariable(&keyboard);
  CDrawObj& clock = host.Add(std::make_unique<CDrawObj>());
  clock.LinkVariable(&date);

  CPageFormat& page = host.doc.m_pageFormat;
  page.m_lang = 3;
  page.m_set = CPageFormat::kSetStoredForm;
  // A keyboard variable on a stored-form page is a printer variable field only while m_outputMode
  // is 0 and the driver-print bit is clear.
  EXPECT_TRUE(input.IsPrinterVariableField());
  input.m_outputMode = 1;
  EXPECT_FALSE(input.IsPrinterVariableField());
  input.m_outputMode = 0;
  page.m_set |= CPageFormat::kSetDriverPrint;
  EXPECT_FALSE(input.IsPrinterVariableField());
  page.m_set = CPageFormat::kSetStoredForm;
  // A date variable is never a printer variable field, even on a stored-form page.
  EXPECT_FALSE(clock.IsPrinterVariableField());

  EXPECT_FALSE(clock.IsPrinterClockField());  // no print processor
  kvztest::FakeProcessor processor;
  // The processor only answers the services while this object is in scope.
  const kvztest::ScopedServices answering(host.doc, {&processor, nullptr, nullptr});
  EXPECT_FALSE(clock.IsPrinterClockField());
  processor.answers[kCapPrinterClock] = 1;
  // A date is a printer clock field only when the processor reports the printer clock capability
  // and the date has m_usertc set. Keyboard variables never are.
  EXPECT_TRUE(clock.IsPrinterClockField());
  date.m_usertc = 0;
  EXPECT_FALSE(clock.IsPrinterClockField());
  EXPECT_FALSE(input.IsPrinterClockField());
}

TEST(ObjectContent, ClippedRectangles) {
  CDrawObj line;
  line.m_rect = {100, 500, 900, 500};
  // A flat line is widened by one unit, from bottom 500 to 501, so that clipping keeps it as a
  // thin strip rather than an empty one.
  EXPECT_EQ(line.GetClippedRect({0, 0, 1000, 1000}), (LabelRect{100, 500, 900, 501}));
  CDrawObj box;
  box.m_rect = {1200, 900, 800, 1100};  // reversed
  // Both the reversed box and the reversed clip are normalized first: {800,900,1200,1100} clipped
  // to {0,0,1000,1000} gives {800,900,1000,1000}.
  EXPECT_EQ(box.GetClippedRect({1000, 1000, 0, 0}), (LabelRect{800, 900, 1000, 1000}));
  // A box with no overlap with the clip gives an empty rectangle.
  EXPECT_TRUE(box.GetClippedRect({2000, 2000, 3000, 3000}).IsEmpty());
}

TEST(ObjectContent, PrinterFontFaces) {
  kvztest::ObjectHost host;
  CDrawObj& obj = host.Add(std::make_unique<CDrawObj>());
  CPrinterEnum printers;
  CMVPrn record;
  record.name = u"Label Printer";
  record.family = u"X";
  printers.printers.push_back(record);
  host.doc.m_pageFormat.m_printer = u"Label Printer";
  // Without a printer catalogue in the services, font names pass through unchanged.
  EXPECT_EQ(obj.GetPrinterFontFace(u"Font A"), u"Font A");  // no catalogue attached
  const kvztest::ScopedServices services(host.doc, {nullptr, nullptr, &printers});
  struct {
    const char16_t* name;
    const char16_t* face;
  } cases[] = {
      {u"Font A", u"X A"}, {u"Font A B", u"X A B"}, {u"Font", u"Font"}, {u" Font", u" Font"}, {u"", u""}};
  for (const auto& c : cases) EXPECT_EQ(obj.GetPrinterFontFace(c.name), c.face);
  printers.printers.front().family.clear();
  // An empty family, or a page printer that is not in the catalogue, leaves the name unchanged.
  EXPECT_EQ(obj.GetPrinterFontFace(u"Font A"), u"Font A");
  host.doc.m_pageFormat.m_printer = u"Other";
  EXPECT_EQ(obj.GetPrinterFontFace(u"Font A"), u"Font A");
}

// A document answers its own font catalogue; services handed to it are
// answered instead, whole; no document has none.
TEST(ObjectContent, ADocumentAnswersTheServicesItOffers) {
  // Without a document, the services are all null and any capability query returns the default
  // passed in.
  EXPECT_EQ(ServicesOf(nullptr).fonts, nullptr);
  EXPECT_EQ(QueryDocumentCapability(nullptr, kCapColour, 0), 0);
  kvztest::ObjectHost host;
  EXPECT_EQ(ServicesOf(&host.doc).fonts, &host.doc.m_fonts);
  EXPECT_EQ(ServicesOf(&host.doc).processor, nullptr);
  kvztest::FakeProcessor processor;
  processor.answers[kCapColour] = 1;
  {
    const kvztest::ScopedServices services(host.doc, {&processor, nullptr, nullptr});
    // The scoped services replace the document's whole set, so its own font catalogue is hidden
    // while they are in place.
    EXPECT_EQ(ServicesOf(&host.doc).fonts, nullptr);
    EXPECT_EQ(QueryDocumentCapability(&host.doc, kCapColour, 0), 1);
  }
  // When the scope ends, the document's own catalogue and its default capability answers come
  // back.
  EXPECT_EQ(ServicesOf(&host.doc).fonts, &host.doc.m_fonts);
  EXPECT_EQ(QueryDocumentCapability(&host.doc, kCapColour, 0), 0);
}

}  // namespace
