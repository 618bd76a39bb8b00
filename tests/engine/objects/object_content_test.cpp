// Content of label objects, display templates and the print processor's
// questions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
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

TEST(ObjectContent, DisplayTextAndLabelValueFromTheVariables) {
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  CDrawObj& bare = host.Add(std::make_unique<CDrawObj>());
  EXPECT_EQ(bare.GetDisplayText(), u" ");
  EXPECT_EQ(bare.GetLabelValue(nullptr), u"");

  CDrawObj& obj = host.Add(std::make_unique<CDrawObj>());
  obj.LinkVariable(&host.AddVariable(CVariable::kConstant, u"AB"));
  obj.LinkVariable(&host.AddVariable(CVariable::kConstant, u"中文"));
  EXPECT_EQ(obj.GetDisplayText(), u"AB中文");
  CLabelNo label(0, 0, 0);
  EXPECT_EQ(obj.GetLabelValue(&label), u"AB中文");
  // The ANSI form is the code page's bytes (GBK by default).
  EXPECT_EQ(obj.GetLabelValueAnsi(&label), "AB\xD6\xD0\xCE\xC4");

  CDrawObj& empty = host.Add(std::make_unique<CDrawObj>());
  empty.LinkVariable(&host.AddVariable(CVariable::kConstant, u""));
  EXPECT_EQ(empty.GetDisplayText(), u" ");
  EXPECT_EQ(empty.GetLabelValue(&label), u"");
}

// The objects a job reads a value from, each over its variables: a
// serial counted by label, a typed text and a constant.
struct KeptValueObject {
  const char* name;
  std::unique_ptr<CDrawObj> (*make)();
  std::vector<int> variables;  // indexes into the job's variables
};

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
  auto makeVariables = [](kvztest::ObjectHost& host) {
    std::vector<CVariable*> variables = {
        &host.AddVariable(CVariable::kSerial, u"0998"),
        &host.AddVariable(CVariable::kKeyboard, u"lot"),
        &host.AddVariable(CVariable::kConstant, u"7"),
        &host.AddVariable(CVariable::kConstant, UString(79, u'L')),
        &host.AddVariable(CVariable::kConstant, u"\u00e9\u4e2d"),
        &host.AddVariable(CVariable::kConstant, u"^1"),
    };
    variables[0]->m_serealreptype = 1;
    variables[0]->m_serialstep = 3;
    return variables;
  };
  std::vector<CLabelNo> labels;
  for (int label = 0; label < 12; ++label) labels.emplace_back(label, 0, label);
  for (const int back : {0, 11, 3, 3, 5}) labels.push_back(labels[static_cast<std::size_t>(back)]);

  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  const std::vector<CVariable*> variables = makeVariables(host);
  UString kept = u"left over from another object's value";
  for (const bool inPass : {false, true}) {
    std::optional<CPrintValuePass> pass;
    if (inPass) pass.emplace(&host.doc);
    for (const KeptValueObject& object : objects) {
      SCOPED_TRACE(testing::Message() << object.name << (inPass ? ", in a pass" : ""));
      CDrawObj& job = host.Add(object.make());
      for (const int v : object.variables) job.LinkVariable(variables[static_cast<std::size_t>(v)]);
      for (const CLabelNo& label : labels) {
        SCOPED_TRACE(testing::Message() << "label " << label.m_label);
        kvztest::ObjectHost freshHost;
        const std::vector<CVariable*> freshVariables = makeVariables(freshHost);
        CDrawObj& fresh = freshHost.Add(object.make());
        for (const int v : object.variables) fresh.LinkVariable(freshVariables[static_cast<std::size_t>(v)]);
        const UString expected = fresh.GetLabelValue(&label);
        job.ReadLabelValue(&label, kept);
        ASSERT_EQ(kept, expected);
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

struct VariationCase {
  int copies;
  int cols;
  int variation;
  int repeat;
};

TEST(ObjectContent, ValueVariationOfAFirstSerial) {
  kvztest::FakeVariableServices services;
  const VariationCase cases[] = {
      {2, 2, 1, 1}, {3, 2, 2, -1}, {4, 2, 1, 2}, {1, 2, 1, 1}, {6, 3, 1, 2}, {2, 3, 2, -1}, {1, 0, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "copies " << c.copies << " cols " << c.cols);
    kvztest::ObjectHost host;
    host.doc.m_pageFormat.m_copy = c.copies;
    host.layer->m_labelFormat.m_cols = c.cols;
    CDrawObj& obj = host.Add(std::make_unique<CDrawObj>());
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

  EXPECT_EQ(make({}).GetValueVariation(), 0);
  EXPECT_EQ(make({&constant}).GetValueVariation(), 0);
  EXPECT_EQ(make({&serial}).GetValueVariation(), 1);
  EXPECT_EQ(make({&constant, &serial}).GetValueVariation(), 2);  // not the first variable
  EXPECT_EQ(make({&lettered}).GetValueVariation(), 2);           // not decimal digits
  EXPECT_EQ(make({&repeatType}).GetValueVariation(), 4);
  EXPECT_EQ(make({&serial, &serial}).GetValueVariation(), 2);  // meets a result already set
  // A data field decides by the quantity, whatever came before.
  host.doc.m_pageFormat.m_total = 1;
  EXPECT_EQ(make({&serial, &field}).GetValueVariation(), 0);
  host.doc.m_pageFormat.m_total = 5;
  EXPECT_EQ(make({&serial, &field}).GetValueVariation(), 2);
  // A value from a column of the named-variable table changes per label.
  services.tableNames = {u"_VARIABLE_3"};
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
  EXPECT_EQ(a.AssignPrinterFieldNumber(counter), 0);
  EXPECT_EQ(b.AssignPrinterFieldNumber(counter), 0);
  EXPECT_EQ(c.AssignPrinterFieldNumber(counter), 1);
  EXPECT_EQ(d.AssignPrinterFieldNumber(counter), 2);
  EXPECT_EQ(a.AssignPrinterFieldNumber(counter), 0);  // fixed on first use
  EXPECT_EQ(counter, 3);

  EXPECT_EQ(a.GetPrinterFieldPrompt(), u"重量");
  EXPECT_EQ(c.GetPrinterFieldPrompt(), u"");
  d.m_printerField = 3;
  EXPECT_EQ(d.GetPrinterFieldPrompt(), u"Count3:");
  serial.m_serealsrc = 1;
  serial.m_keyboardprompt = u"起始";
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
  EXPECT_TRUE(input.IsPrinterVariableField());
  input.m_outputMode = 1;
  EXPECT_FALSE(input.IsPrinterVariableField());
  input.m_outputMode = 0;
  page.m_set |= CPageFormat::kSetDriverPrint;
  EXPECT_FALSE(input.IsPrinterVariableField());
  page.m_set = CPageFormat::kSetStoredForm;
  EXPECT_FALSE(clock.IsPrinterVariableField());

  EXPECT_FALSE(clock.IsPrinterClockField());  // no print processor
  kvztest::FakeProcessor processor;
  AttachObjectServices(&host.doc, {&processor, nullptr, nullptr});
  EXPECT_FALSE(clock.IsPrinterClockField());
  processor.answers[kCapPrinterClock] = 1;
  EXPECT_TRUE(clock.IsPrinterClockField());
  date.m_usertc = 0;
  EXPECT_FALSE(clock.IsPrinterClockField());
  EXPECT_FALSE(input.IsPrinterClockField());
}

TEST(ObjectContent, ClippedRectangles) {
  CDrawObj line;
  line.m_rect = {100, 500, 900, 500};
  EXPECT_EQ(line.GetClippedRect({0, 0, 1000, 1000}), (LabelRect{100, 500, 900, 501}));
  CDrawObj box;
  box.m_rect = {1200, 900, 800, 1100};  // reversed
  EXPECT_EQ(box.GetClippedRect({1000, 1000, 0, 0}), (LabelRect{800, 900, 1000, 1000}));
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
  EXPECT_EQ(obj.GetPrinterFontFace(u"Font A"), u"Font A");  // no catalogue attached
  AttachObjectServices(&host.doc, {nullptr, nullptr, &printers});
  struct {
    const char16_t* name;
    const char16_t* face;
  } cases[] = {
      {u"Font A", u"X A"}, {u"Font A B", u"X A B"}, {u"Font", u"Font"}, {u" Font", u" Font"}, {u"", u""}};
  for (const auto& c : cases) EXPECT_EQ(obj.GetPrinterFontFace(c.name), c.face);
  printers.printers.front().family.clear();
  EXPECT_EQ(obj.GetPrinterFontFace(u"Font A"), u"Font A");
  host.doc.m_pageFormat.m_printer = u"Other";
  EXPECT_EQ(obj.GetPrinterFontFace(u"Font A"), u"Font A");
}

// A thread remembers the last answer of the services table: every change of
// the entries, made on this thread or on another, and a new table where an
// old one stood, must be seen by the very next question about the changed
// document, asked last before the change.
TEST(ObjectContent, ServicesTableAnswersFollowEveryChange) {
  kvztest::ObjectHost first, second;
  kvztest::FakeProcessor a, b;
  std::optional<CObjectServicesTable> table(std::in_place);
  const auto onAnotherThread = [](const std::function<void()>& change) { std::thread(change).join(); };
  struct Step {
    const char* change;
    const CDocumentContext* changed;
    std::function<void()> make;
    const CPrnCapabilityQuery* first;
    const CPrnCapabilityQuery* second;
  };
  const Step steps[] = {
      {"nothing attached", &first.doc, [] {}, nullptr, nullptr},
      {"first attached", &first.doc,
       [&] {
         table->Attach(&first.doc, {&a, nullptr, nullptr});
       },
       &a, nullptr},
      {"first attached again", &first.doc,
       [&] {
         table->Attach(&first.doc, {&b, nullptr, nullptr});
       },
       &b, nullptr},
      {"second attached", &second.doc,
       [&] {
         table->Attach(&second.doc, {&a, nullptr, nullptr});
       },
       &b, &a},
      {"first given no services", &first.doc, [&] { table->Attach(&first.doc, {}); }, nullptr, &a},
      {"second changed on another thread", &second.doc,
       [&] { onAnotherThread([&] {
               table->Attach(&second.doc, {&b, nullptr, nullptr});
             }); }, nullptr, &b},
      {"second detached on another thread", &second.doc,
       [&] { onAnotherThread([&] { table->Detach(&second.doc); }); }, nullptr, nullptr},
      {"first detached", &first.doc,
       [&] {
         table->Attach(&first.doc, {&a, nullptr, nullptr});
         ASSERT_EQ(table->Find(&first.doc).processor, &a);
         table->Detach(&first.doc);
       },
       nullptr, nullptr},
      {"a new table where the old one stood", &first.doc,
       [&] {
         table->Attach(&first.doc, {&a, nullptr, nullptr});
         ASSERT_EQ(table->Find(&first.doc).processor, &a);
         table.reset();
         table.emplace();
       },
       nullptr, nullptr},
  };
  // Every attachment above names a processor and no catalogue: a document
  // with one has no catalogue, one without answers its own.
  const auto fontsOf = [](const kvztest::ObjectHost& host, const CPrnCapabilityQuery* processor) {
    return processor != nullptr ? nullptr : &host.doc.m_fonts;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    table->Find(step.changed);
    step.make();
    const CPrnCapabilityQuery* changedNow = step.changed == &first.doc ? step.first : step.second;
    EXPECT_EQ(table->Find(step.changed).processor, changedNow);
    // Twice each: the second answer is the remembered one.
    for (int asked = 0; asked < 2; ++asked) {
      const ObjectServices firstNow = table->Find(&first.doc);
      EXPECT_EQ(firstNow.processor, step.first);
      EXPECT_EQ(firstNow.fonts, fontsOf(first, step.first));
      const ObjectServices secondNow = table->Find(&second.doc);
      EXPECT_EQ(secondNow.processor, step.second);
      EXPECT_EQ(secondNow.fonts, fontsOf(second, step.second));
    }
  }
}

// A document with nothing attached answers its own services, asked of the
// document at every question, whether the table holds entries for others
// or none: a document made where another stood gets its own, not what the
// other one had.
TEST(ObjectContent, ADocumentWithoutAttachmentsAnswersItsOwnServices) {
  struct OtherFontsDocument : CMVDocument {
    explicit OtherFontsDocument(const CFontsEnum* fonts) { m_ownServices.fonts = fonts; }
  };
  CFontsEnum fonts;
  kvztest::FakeProcessor processor;
  CObjectServicesTable table;
  alignas(OtherFontsDocument) unsigned char storage[sizeof(OtherFontsDocument)];
  EXPECT_EQ(table.Find(nullptr).fonts, nullptr);
  for (const bool othersAttached : {false, true}) {
    SCOPED_TRACE(othersAttached ? "another document attached" : "nothing attached");
    kvztest::ObjectHost other;
    if (othersAttached) table.Attach(&other.doc, {&processor, nullptr, nullptr});
    auto* document = new (storage) CMVDocument();
    for (int asked = 0; asked < 2; ++asked) {
      EXPECT_EQ(table.Find(document).fonts, &document->m_fonts);
      EXPECT_EQ(table.Find(document).processor, nullptr);
    }
    document->~CMVDocument();
    auto* next = new (storage) OtherFontsDocument(&fonts);
    EXPECT_EQ(static_cast<const void*>(next), static_cast<const void*>(document));
    EXPECT_EQ(table.Find(next).fonts, &fonts);
    next->~OtherFontsDocument();
    table.Detach(&other.doc);
  }
}

}  // namespace
