#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/data/label_no.h"
#include "engine/data/print_value_pass.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/label_layer.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

struct SerialCase {
  const char16_t* start;
  int serialtype;
  int step;
  int repeat;
  int reptype;
  int reset;
  CLabelNo label;
  const char16_t* expected;
};

void MakeSerial(const SerialCase& c, CVariable& v) {
  v.m_kind = CVariable::kSerial;
  v.m_data = c.start;
  v.m_serialtype = c.serialtype;
  v.m_serialstep = c.step;
  v.m_serialrepeat = c.repeat;
  v.m_serealreptype = c.reptype;
  v.m_serealreset = c.reset;
}

// The counter's alphabets, carries, growth, wrap-around of a tail behind a
// prefix, negative steps and the counting units.
TEST(SerialValue, CountsInItsAlphabet) {
  const SerialCase cases[] = {
      // By data record, alphabet 0.
      {u"A0099", 0, 1, 1, 0, 0, {0, 2, 0}, u"A0101"},
      {u"999", 0, 1, 1, 0, 0, {0, 1, 0}, u"1000"},
      {u"A999", 0, 1, 1, 0, 0, {0, 1, 0}, u"A000"},
      {u"0009", 0, 1, 1, 0, 0, {0, 0, 0}, u"0009"},
      {u"0009", 0, 1, 1, 0, 0, {0, 1, 0}, u"0010"},
      {u"0009", 0, 1, 1, 0, 0, {0, 991, 0}, u"1000"},
      {u"0009", 0, 1, 1, 0, 0, {0, 9991, 0}, u"10000"},
      {u"X-99", 0, 1, 1, 0, 0, {0, 1, 0}, u"X-00"},
      {u"12A", 0, 1, 1, 0, 0, {0, 5, 0}, u"12A"},
      {u"", 0, 1, 1, 0, 0, {0, 5, 0}, u""},
      {u"10", 0, 5, 2, 0, 0, {0, 5, 0}, u"20"},
      // Letters, mixed and hexadecimal alphabets.
      {u"Z", 1, 1, 1, 0, 0, {0, 1, 0}, u"BA"},
      {u"B", 1, -1, 1, 0, 0, {0, 1, 0}, u"A"},
      {u"A", 1, -1, 1, 0, 0, {0, 1, 0}, u"Z"},
      {u"0Z", 2, 1, 1, 0, 0, {0, 1, 0}, u"10"},
      {u"FF", 3, 1, 1, 0, 0, {0, 1, 0}, u"100"},
      {u"FF", 3, 1, 1, 0, 0, {0, 0x1000, 0}, u"10FF"},
      // Negative steps keep the width; a borrow past the start is dropped.
      {u"100", 0, -1, 1, 0, 0, {0, 1, 0}, u"099"},
      {u"000", 0, -1, 1, 0, 0, {0, 1, 0}, u"999"},
      {u"P-05", 0, -7, 1, 0, 0, {0, 1, 0}, u"P-98"},
      // Counted by printed label, repeat 3.
      {u"1", 0, 1, 3, 1, 0, {0, 0, 0}, u"1"},
      {u"1", 0, 1, 3, 1, 0, {2, 0, 2}, u"1"},
      {u"1", 0, 1, 3, 1, 0, {3, 1, 0}, u"2"},
      // With the reset flag the copy index counts: each record starts anew.
      {u"1", 0, 1, 1, 1, 1, {7, 3, 0}, u"1"},
      {u"1", 0, 1, 1, 1, 1, {8, 3, 1}, u"2"},
      // Unknown counting unit and unknown alphabet: no counting.
      {u"5", 0, 1, 1, 2, 0, {9, 9, 9}, u"5"},
      {u"5", 9, 1, 1, 0, 0, {0, 9, 0}, u"5"},
  };
  for (const SerialCase& c : cases) {
    CVariable v;
    MakeSerial(c, v);
    EXPECT_EQ(v.GetSerialValue(&c.label), c.expected)
        << platform::ToUtf8(c.start) << " type " << c.serialtype << " record " << c.label.m_record;
  }
}

// A custom alphabet, and template values that would divide by zero or
// never end: a repeat of 0, a one-character alphabet, extreme steps.
TEST(SerialValue, CustomAlphabetAndHostileSettings) {
  CVariable v;
  v.m_kind = CVariable::kSerial;
  v.m_serialtype = 4;
  v.m_serealchars = u"XYZ";
  v.m_data = u"ZZ";
  CLabelNo one(0, 1, 0);
  EXPECT_EQ(v.GetSerialValue(&one), u"YXX");
  v.m_serealchars = u"";
  EXPECT_EQ(v.GetSerialValue(&one), u"ZZ");
  v.m_serealchars = u"Z";
  EXPECT_EQ(v.GetSerialValue(&one), u"ZZ");
  // A character the alphabet repeats counts from its first place, not from
  // its distance to the first character: "2" is digit 1 of 4, plus one.
  v.m_serealchars = u"0220";
  v.m_data = u"2";
  EXPECT_EQ(v.GetSerialValue(&one), u"2");

  CVariable r;
  r.m_kind = CVariable::kSerial;
  r.m_data = u"7";
  r.m_serialrepeat = 0;
  EXPECT_EQ(r.GetSerialValue(&one), u"8");
  r.m_serialrepeat = -4;
  EXPECT_EQ(r.GetSerialValue(&one), u"8");
  r.m_serialrepeat = 1;
  r.m_serialstep = INT_MAX;
  CLabelNo far(0, INT_MAX, 0);
  EXPECT_EQ(r.GetSerialValue(&far), u"4611686014132420616");
  r.m_serialstep = INT_MIN;
  r.m_data = u"0000";
  EXPECT_EQ(r.GetSerialValue(&far).size(), 4u);
  EXPECT_EQ(r.GetSerialValue(nullptr), u"0000");
}

// A serial can start from a field of the current record; it then does not
// count by record, and a record beyond the data keeps the stored start.
TEST(SerialValue, StartsFromRecordField) {
  kvztest::FakeVariableServices services;
  services.fieldNames = {u"id", u"code"};
  services.records = {{u"1", u"A17"}, {u"2", u"B09"}};
  CMVDocument doc;
  doc.m_recordCount = 2;
  doc.m_pageFormat.m_startrecord = 1;
  CVariable v;
  v.SetDocument(&doc);
  v.m_kind = CVariable::kSerial;
  v.m_data = u"S1";
  v.m_serealsrc = 2;
  v.m_serealfield = u"1|code";
  CLabelNo second(1, 1, 0);
  EXPECT_EQ(v.GetSerialValue(&second), u"B09");
  v.m_serealreptype = 1;
  EXPECT_EQ(v.GetSerialValue(&second), u"B10");
  CLabelNo beyond(0, 2, 0);
  v.m_serealreptype = 0;
  EXPECT_EQ(v.GetSerialValue(&beyond), u"S1");
  v.m_serealfield = u"0";  // no name: by column number
  EXPECT_EQ(v.GetSerialValue(nullptr), u"1");
}

TEST(DatabaseValue, ReadsCurrentRecordPlusLabelRecord) {
  kvztest::FakeVariableServices services;
  services.fieldNames = {u"name", u"qty"};
  services.records = {{u"apple", u"3"}, {u"pear", u"5"}, {u"plum", u"8"}};
  CMVDocument doc;
  doc.m_recordCount = 3;
  doc.m_pageFormat.m_startrecord = 2;
  CVariable v;
  v.SetDocument(&doc);
  v.m_kind = CVariable::kDatabase;
  v.m_databasefield = u"1|qty";
  EXPECT_EQ(v.GetDatabaseValue(nullptr), u"5");
  CLabelNo next(4, 1, 0);
  EXPECT_EQ(v.GetDatabaseValue(&next), u"8");
  CLabelNo beyond(0, 2, 0);
  EXPECT_EQ(v.GetDatabaseValue(&beyond), u"");
  v.m_databasefield = u"0|nosuch";
  EXPECT_EQ(v.GetPrintValue(&next, nullptr), u"plum");
  CVariable orphan;
  orphan.m_kind = CVariable::kDatabase;
  EXPECT_EQ(orphan.GetDatabaseValue(nullptr), u"");
}

struct FormatCase {
  const char16_t* input;
  void (*setup)(CVariable&);
  const char16_t* expected;
};

// The formatting steps and their order: trim, discard, keep, trim again,
// fill, cut.
TEST(FormatValue, AppliesRulesInOrder) {
  const FormatCase cases[] = {
      {u"12.345", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 2; }, u"12.35"},
      {u"9.995", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 2; }, u"10.00"},
      {u"12", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 2; }, u"12.00"},
      {u"12.5", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 0; }, u"13"},
      {u"12.4", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 0; }, u"12"},
      {u".5", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 0; }, u"1"},
      {u"12", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 0; }, u"12"},
      {u"abc", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 2; }, u"abc"},
      {u"", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 2, v.m_keepchars = 1; }, u"0.0"},
      {u"", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 3; }, u"0"},
      {u"42.9", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 3; }, u"42"},
      {u".9", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 3; }, u"0"},
      {u"-4.2", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 3; }, u"-4.2"},
      {u"ABCDEF", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 0, v.m_keepchars = 2; }, u"AB"},
      {u"ABCDEF", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 1, v.m_keepchars = 2; }, u"EF"},
      {u"AB", [](CVariable& v) { v.m_keepSet = true, v.m_keeptype = 1, v.m_keepchars = -3; }, u""},
      {u"42", [](CVariable& v) { v.m_minLengthSet = true, v.m_minlength = 5; }, u"00042"},
      {u"42", [](CVariable& v) { v.m_minLengthSet = true, v.m_minlength = 5, v.m_filled = 1; }, u"42000"},
      {u"42", [](CVariable& v) { v.m_minLengthSet = true, v.m_minlength = 4, v.m_fillchar = u'*'; }, u"**42"},
      {u"ABCDEFGHIJ", [](CVariable& v) { v.m_maxLengthSet = true, v.m_maxlength = 8; }, u"ABCDEFGH"},
      {u"ABCDEFGHIJ", [](CVariable& v) { v.m_maxLengthSet = true, v.m_maxlength = 8, v.m_cutout = 1; },
       u"CDEFGHIJ"},
      {u"ABCDEF",
       [](CVariable& v) {
         v.m_discardLeftSet = v.m_discardRightSet = true, v.m_discardleft = v.m_discardright = 2;
       },
       u"CD"},
      {u"ABCDEF", [](CVariable& v) { v.m_discardLeftSet = true, v.m_discardleft = 6; }, u""},
      {u"ABCDEF", [](CVariable& v) { v.m_discardRightSet = true, v.m_discardright = 6; }, u""},
      {u"ABCDEF", [](CVariable& v) { v.m_discardLeftSet = true, v.m_discardleft = -2; }, u"ABCDEF"},
      {u"  a b  ", [](CVariable& v) { v.m_trimLeft = true; }, u"a b  "},
      {u"  a b  ", [](CVariable& v) { v.m_trimRight = true; }, u"  a b"},
      // Trimmed before the discard and again after the keep.
      {u"  XY  Z",
       [](CVariable& v) { v.m_trimLeft = v.m_trimRight = true, v.m_keepSet = true, v.m_keepchars = 3; },
       u"XY"},
      {u" 7",
       [](CVariable& v) {
         v.m_trimLeft = true, v.m_minLengthSet = v.m_maxLengthSet = true, v.m_minlength = 3,
         v.m_maxlength = 2;
       },
       u"00"},  // filled to 007 first, then cut
      {u"x", [](CVariable& v) { v.m_minLengthSet = true, v.m_minlength = INT_MAX; }, nullptr},
  };
  for (const FormatCase& c : cases) {
    CVariable v;
    c.setup(v);
    const UString got = v.FormatValue(c.input);
    if (c.expected == nullptr) {
      EXPECT_EQ(got.size(), 65535u);  // a hostile fill length is capped
    } else {
      EXPECT_EQ(got, c.expected) << platform::ToUtf8(c.input);
    }
  }
  // A hostile count of decimals is capped as a fill length is.
  CVariable decimals;
  decimals.m_keepSet = true, decimals.m_keeptype = 2, decimals.m_keepchars = INT_MAX;
  EXPECT_EQ(decimals.FormatValue(u"1.5"), u"1.5" + UString(65534, u'0'));
}

// Print values by kind, formatted; a named-variable table column wins and
// is returned as it is.
TEST(PrintValue, ByKindAndFromNamedTable) {
  kvztest::FakeVariableServices services;
  CMVDocument doc;
  CVariable v;
  v.SetDocument(&doc);
  v.m_shareid = u"Lot";
  v.m_data = u"7";
  v.m_minLengthSet = true;
  v.m_minlength = 3;
  CLabelNo label(1, 1, 0);
  EXPECT_EQ(v.GetPrintValue(&label, nullptr), u"007");
  EXPECT_FALSE(v.IsBoundToRecordColumn());
  v.m_kind = CVariable::kKeyboard;
  EXPECT_EQ(v.GetCurrentValue(nullptr), u"007");
  v.m_kind = CVariable::kSerial;
  EXPECT_EQ(v.GetPrintValue(&label, nullptr), u"008");
  EXPECT_EQ(v.GetCurrentValue(nullptr), u"007");

  services.tableNames = {u"other", u"LOT"};
  services.tableRows = {{u"a", u"x1"}, {u"b", u"x2"}};
  EXPECT_TRUE(v.IsBoundToRecordColumn());
  EXPECT_EQ(v.GetPrintValue(&label, nullptr), u"x2");
  CLabelNo past(5, 5, 0);  // the table has no such row: the variable's own value
  EXPECT_EQ(v.GetPrintValue(&past, nullptr), u"012");

  CVariable unnamed;
  unnamed.SetDocument(&doc);
  unnamed.m_id = 7;
  services.tableNames = {u"_variable_7"};
  EXPECT_TRUE(unnamed.IsBoundToRecordColumn());
  EXPECT_EQ(unnamed.GetPrintValue(nullptr, nullptr), u"a");
}

// Objects that show a date reload only when its text changes.
class CountingObj : public CDrawObj {
 public:
  void ReloadContent() override { ++reloads; }
  int reloads = 0;
};

TEST(PrintValue, DateChangeReloadsDependents) {
  const kvztest::ScopedTimeZone utc("UTC");
  kvztest::FakeVariableServices services;
  services.now = 86400 * 3;
  CVariable v;
  v.m_kind = CVariable::kDate;
  v.m_datatimetype = 1;
  CountingObj obj;
  v.AddDependent(&obj);
  EXPECT_EQ(v.GetPrintValue(nullptr, nullptr), u"1970-01-04");
  EXPECT_EQ(obj.reloads, 1);
  EXPECT_EQ(v.GetCurrentValue(&obj), u"1970-01-04");
  EXPECT_EQ(obj.reloads, 1);
  services.now += 86400;
  v.GetCurrentValue(nullptr);
  EXPECT_EQ(obj.reloads, 2);
  v.RemoveDependent(&obj);
}

// What a print value is worked out from, changed after the value was kept:
// the label position, the variable's settings or the outside text (record,
// table, clock).
struct World {
  kvztest::FakeVariableServices& services;
  CLabelNo label;
};
struct KeptValueCase {
  const char* name;
  void (*setup)(CVariable&);
  void (*change)(CVariable&, World&);
  void (*prepare)(World&) = nullptr;  // the world before the value is kept
};

void SerialSetup(CVariable& v) {
  v.m_kind = CVariable::kSerial;
  v.m_data = u"A0099";
  v.m_serialtype = 0;
  v.m_serialstep = 1;
  v.m_serialrepeat = 1;
  v.m_serealchars = u"9A0";
}
void RecordSerialSetup(CVariable& v) {
  SerialSetup(v);
  v.m_serealsrc = 2;
  v.m_serealreptype = 1;
  v.m_serealfield = u"1|code";
}
void DatabaseSetup(CVariable& v) {
  v.m_kind = CVariable::kDatabase;
  v.m_databasefield = u"1|code";
}
void DateSetup(CVariable& v) {
  v.m_kind = CVariable::kDate;
  v.m_datatimetype = 1;
}
void TrimmedSetup(CVariable& v) {
  SerialSetup(v);
  v.m_data = u"  A0099 ";
}

// A document of three records from its first, and the records themselves
// with a clock on the fourth day.
void UseThreeRecords(CMVDocument& doc) {
  doc.m_recordCount = 3;
  doc.m_pageFormat.m_startrecord = 1;
}
void FillThreeRecords(kvztest::FakeVariableServices& services) {
  services.now = 86400 * 3;
  services.fieldNames = {u"id", u"code"};
  services.records = {{u"1", u"K17"}, {u"2", u"K18"}, {u"3", u"K19"}};
}

// The value kept once per label follows every change it depends on: after
// each change the kept variable answers what a fresh variable with the same
// settings answers, and (so that the table proves something) that answer
// differs from the value before the change. The same holds for a value
// kept within a print's value pass: a change made once the pass closed is
// seen outside any pass and in the next pass.
TEST(PrintValue, KeptValueFollowsEveryChange) {
  const kvztest::ScopedTimeZone utc("UTC");
  const KeptValueCase cases[] = {
      {"record", SerialSetup, [](CVariable&, World& w) { ++w.label.m_record; }},
      {"label", SerialSetup, [](CVariable& v, World& w) { v.m_serealreptype = 1, ++w.label.m_label; }},
      {"copy", SerialSetup,
       [](CVariable& v, World& w) { v.m_serealreptype = 1, v.m_serealreset = 1, ++w.label.m_copy; }},
      {"data", SerialSetup, [](CVariable& v, World&) { v.m_data = u"B0099"; }},
      {"step", SerialSetup, [](CVariable& v, World&) { v.m_serialstep = 3; }},
      {"repeat", SerialSetup, [](CVariable& v, World&) { v.m_serialrepeat = 2; }},
      {"alphabet", SerialSetup, [](CVariable& v, World&) { v.m_serialtype = 3; }},
      {"own alphabet", SerialSetup, [](CVariable& v, World&) { v.m_serialtype = 4; }},
      {"own alphabet's letters", [](CVariable& v) { SerialSetup(v), v.m_serialtype = 4; },
       [](CVariable& v, World&) { v.m_serealchars = u"A90"; }},
      {"counting unit", SerialSetup, [](CVariable& v, World&) { v.m_serealreptype = 1; }},
      {"reset per record", [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1; },
       [](CVariable& v, World&) { v.m_serealreset = 1; }},
      {"start from a record", SerialSetup,
       [](CVariable& v, World&) { v.m_serealsrc = 2, v.m_serealfield = u"1|code"; }},
      {"start record's text", RecordSerialSetup,
       [](CVariable&, World& w) { w.services.records[1][1] = u"Q10"; }},
      {"kind", SerialSetup, [](CVariable& v, World&) { v.m_kind = CVariable::kConstant; }},
      {"field's text", DatabaseSetup, [](CVariable&, World& w) { w.services.records[1][1] = u"Q10"; }},
      {"field", DatabaseSetup, [](CVariable& v, World&) { v.m_databasefield = u"0|id"; }},
      {"clock", DateSetup, [](CVariable&, World& w) { w.services.now = 86400 * 40; }},
      {"date format", DateSetup, [](CVariable& v, World&) { v.m_datatimetype = 2; }},
      {"fill", SerialSetup, [](CVariable& v, World&) { v.m_minLengthSet = true, v.m_minlength = 8; }},
      {"fill length", [](CVariable& v) { SerialSetup(v), v.m_minLengthSet = true, v.m_minlength = 8; },
       [](CVariable& v, World&) { v.m_minlength = 9; }},
      {"fill side", [](CVariable& v) { SerialSetup(v), v.m_minLengthSet = true, v.m_minlength = 8; },
       [](CVariable& v, World&) { v.m_filled = 1; }},
      {"fill character", [](CVariable& v) { SerialSetup(v), v.m_minLengthSet = true, v.m_minlength = 8; },
       [](CVariable& v, World&) { v.m_fillchar = u'*'; }},
      {"cut", SerialSetup, [](CVariable& v, World&) { v.m_maxLengthSet = true, v.m_maxlength = 3; }},
      {"cut length", [](CVariable& v) { SerialSetup(v), v.m_maxLengthSet = true, v.m_maxlength = 3; },
       [](CVariable& v, World&) { v.m_maxlength = 2; }},
      {"cut side", [](CVariable& v) { SerialSetup(v), v.m_maxLengthSet = true, v.m_maxlength = 3; },
       [](CVariable& v, World&) { v.m_cutout = 1; }},
      {"trim left", TrimmedSetup, [](CVariable& v, World&) { v.m_trimLeft = true; }},
      {"trim right", TrimmedSetup, [](CVariable& v, World&) { v.m_trimRight = true; }},
      {"discard left", SerialSetup,
       [](CVariable& v, World&) { v.m_discardLeftSet = true, v.m_discardleft = 1; }},
      {"discard left count",
       [](CVariable& v) { SerialSetup(v), v.m_discardLeftSet = true, v.m_discardleft = 1; },
       [](CVariable& v, World&) { v.m_discardleft = 2; }},
      {"discard right", SerialSetup,
       [](CVariable& v, World&) { v.m_discardRightSet = true, v.m_discardright = 1; }},
      {"discard right count",
       [](CVariable& v) { SerialSetup(v), v.m_discardRightSet = true, v.m_discardright = 1; },
       [](CVariable& v, World&) { v.m_discardright = 2; }},
      {"keep", SerialSetup, [](CVariable& v, World&) { v.m_keepSet = true, v.m_keepchars = 2; }},
      {"keep count", [](CVariable& v) { SerialSetup(v), v.m_keepSet = true, v.m_keepchars = 2; },
       [](CVariable& v, World&) { v.m_keepchars = 3; }},
      {"keep side", [](CVariable& v) { SerialSetup(v), v.m_keepSet = true, v.m_keepchars = 2; },
       [](CVariable& v, World&) { v.m_keeptype = 1; }},
      {"table bound", SerialSetup, [](CVariable&, World& w) { w.services.tableNames = {u"lot"}; }},
      {"table's text", SerialSetup, [](CVariable&, World& w) { w.services.tableRows[1][0] = u"t9"; },
       [](World& w) { w.services.tableNames = {u"lot"}; }},
      {"share id", SerialSetup, [](CVariable& v, World&) { v.m_shareid = u"Other"; },
       [](World& w) { w.services.tableNames = {u"other"}; }},
      {"id", [](CVariable& v) { SerialSetup(v), v.m_shareid.clear(); },
       [](CVariable& v, World&) { v.m_id = 9; }, [](World& w) { w.services.tableNames = {u"_VARIABLE_9"}; }},
  };
  CMVDocument doc;
  UseThreeRecords(doc);
  // Kept outside any pass; kept in a pass and asked again once it closed;
  // kept in a pass and asked again in the next one.
  enum class Passes { kNone, kThenNone, kThenNext };
  for (const KeptValueCase& c : cases) {
    for (const Passes passes : {Passes::kNone, Passes::kThenNone, Passes::kThenNext}) {
      SCOPED_TRACE(testing::Message() << c.name << ", passes " << static_cast<int>(passes));
      kvztest::FakeVariableServices services;
      FillThreeRecords(services);
      services.tableRows = {{u"t1"}, {u"t2"}, {u"t3"}, {u"t4"}};
      World world{services, CLabelNo(2, 1, 1)};
      if (c.prepare != nullptr) c.prepare(world);
      CVariable kept;
      kept.SetDocument(&doc);
      kept.m_shareid = u"Lot";
      c.setup(kept);
      std::optional<CPrintValuePass> pass;
      if (passes != Passes::kNone) pass.emplace(&doc);
      const UString before = kept.PrintValueRef(&world.label, nullptr);
      ASSERT_EQ(kept.PrintValueRef(&world.label, nullptr), before);  // kept, unchanged
      pass.reset();
      c.change(kept, world);
      CVariable fresh;
      fresh.SetDocument(&doc);
      static_cast<VariableFields&>(fresh) = kept;
      const UString expected = fresh.GetPrintValue(&world.label, nullptr);
      EXPECT_NE(expected, before);
      if (passes == Passes::kThenNext) pass.emplace(&doc);
      EXPECT_EQ(kept.PrintValueRef(&world.label, nullptr), expected);
      EXPECT_EQ(kept.GetPrintValue(&world.label, nullptr), expected);
    }
  }
}

// Every kind and serial setting a job meets, asked for the labels of a job
// in order and then out of order (a job asks for its first label between
// others): the value a variable keeps and counts on from label to label
// equals a fresh variable's value for the same label. So it does asked
// outside any pass, in a value pass per label (a job with scripts) and in
// one pass over the whole job (a job without).
TEST(PrintValue, KeptValueOverAJobEqualsAFreshValue) {
  const kvztest::ScopedTimeZone utc("UTC");
  using Setup = void (*)(CVariable&);
  const struct {
    const char* name;
    Setup setup;
  } variables[] = {
      {"serial by record", SerialSetup},
      {"serial by label", [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1; }},
      {"serial by copy", [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_serealreset = 1; }},
      {"serial step 7 repeat 3",
       [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_serialstep = 7, v.m_serialrepeat = 3; }},
      {"serial growing", [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_data = u"98"; }},
      {"serial counting down",
       [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_serialstep = -3, v.m_data = u"X-04"; }},
      {"serial letters", [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_serialtype = 1; }},
      {"serial letters and digits",
       [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_serialtype = 2, v.m_data = u"0Y"; }},
      {"serial hexadecimal",
       [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_serialtype = 3, v.m_data = u"FE"; }},
      {"serial own alphabet",
       [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_serialtype = 4; }},
      {"serial own alphabet repeating a letter",
       [](CVariable& v) {
         SerialSetup(v), v.m_serealreptype = 1, v.m_serialtype = 4, v.m_serealchars = u"0A0B",
                         v.m_data = u"AB";
       }},
      {"serial one-letter alphabet",
       [](CVariable& v) {
         SerialSetup(v), v.m_serealreptype = 1, v.m_serialtype = 4, v.m_serealchars = u"0";
       }},
      {"serial unknown unit", [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 2; }},
      {"serial from a record", RecordSerialSetup},
      {"serial filled",
       [](CVariable& v) {
         SerialSetup(v), v.m_serealreptype = 1, v.m_data = u"7", v.m_minLengthSet = true, v.m_minlength = 4;
       }},
      {"serial filled right",
       [](CVariable& v) {
         SerialSetup(v), v.m_serealreptype = 1, v.m_data = u"7", v.m_minLengthSet = true, v.m_minlength = 4,
                         v.m_filled = 1, v.m_fillchar = u'*';
       }},
      {"serial cut",
       [](CVariable& v) {
         SerialSetup(v), v.m_serealreptype = 1, v.m_maxLengthSet = true, v.m_maxlength = 3;
       }},
      {"serial cut left",
       [](CVariable& v) {
         SerialSetup(v), v.m_serealreptype = 1, v.m_maxLengthSet = true, v.m_maxlength = 3, v.m_cutout = 1;
       }},
      {"serial kept right",
       [](CVariable& v) { SerialSetup(v), v.m_serealreptype = 1, v.m_keepSet = true, v.m_keeptype = 1; }},
      {"serial trimmed", [](CVariable& v) { TrimmedSetup(v), v.m_serealreptype = 1, v.m_trimLeft = true; }},
      {"keyboard", [](CVariable& v) { v.m_kind = CVariable::kKeyboard, v.m_data = u"typed"; }},
      {"constant cut",
       [](CVariable& v) { v.m_data = u"constant", v.m_maxLengthSet = true, v.m_maxlength = 5; }},
      {"data field", DatabaseSetup},
      {"date", DateSetup},
      {"time", [](CVariable& v) { v.m_kind = CVariable::kTime, v.m_datatimeoffect = 3600; }},
      {"script without an engine", [](CVariable& v) { v.m_kind = CVariable::kScript; }},
  };
  // Records 0..2, three copies each: label, record, copy.
  std::vector<CLabelNo> labels;
  for (int label = 0; label < 9; ++label) labels.emplace_back(label, label / 3, label % 3);
  for (const int back : {0, 7, 2, 8, 1, 0, 5}) labels.push_back(labels[static_cast<std::size_t>(back)]);
  labels.emplace_back(40, 1, 40);
  labels.emplace_back(3, 1, 0);

  enum class Passes { kNone, kPerLabel, kPerJob };
  CMVDocument doc;
  UseThreeRecords(doc);
  for (const auto& variable : variables) {
    for (const Passes passes : {Passes::kNone, Passes::kPerLabel, Passes::kPerJob}) {
      SCOPED_TRACE(testing::Message() << variable.name << ", passes " << static_cast<int>(passes));
      kvztest::FakeVariableServices services;
      FillThreeRecords(services);
      CVariable kept;
      kept.SetDocument(&doc);
      variable.setup(kept);
      std::optional<CPrintValuePass> job;
      if (passes == Passes::kPerJob) job.emplace(&doc);
      for (const CLabelNo& label : labels) {
        SCOPED_TRACE(testing::Message() << "label " << label.m_label << " record " << label.m_record
                                        << " copy " << label.m_copy);
        CVariable fresh;
        fresh.SetDocument(&doc);
        static_cast<VariableFields&>(fresh) = kept;
        const UString expected = fresh.GetPrintValue(&label, nullptr);
        std::optional<CPrintValuePass> one;
        if (passes == Passes::kPerLabel) one.emplace(&doc);
        ASSERT_EQ(kept.PrintValueRef(&label, nullptr), expected);
        ASSERT_EQ(kept.PrintValueRef(&label, nullptr), expected);  // a second object on the same label
      }
    }
  }
}

// A variable changed between two labels of a job (as a label's script
// may change it): the next label's value is the changed variable's, not
// the old one counted on, also when each label is asked in a value pass of
// its own (as a job with scripts asks).
TEST(PrintValue, ChangeBetweenLabelsGivesAFreshValue) {
  const struct {
    const char* name;
    void (*change)(CVariable&);
  } changes[] = {
      {"data", [](CVariable& v) { v.m_data = u"B0500"; }},
      {"step", [](CVariable& v) { v.m_serialstep = 10; }},
      {"step downwards", [](CVariable& v) { v.m_serialstep = -1; }},
      {"repeat", [](CVariable& v) { v.m_serialrepeat = 2; }},
      {"alphabet", [](CVariable& v) { v.m_serialtype = 3; }},
      {"own alphabet", [](CVariable& v) { v.m_serialtype = 4, v.m_serealchars = u"0123456789AB"; }},
      {"counting unit", [](CVariable& v) { v.m_serealreptype = 0; }},
      {"reset per record", [](CVariable& v) { v.m_serealreset = 1; }},
      {"kind", [](CVariable& v) { v.m_kind = CVariable::kConstant; }},
      {"fill", [](CVariable& v) { v.m_minLengthSet = true, v.m_minlength = 9, v.m_fillchar = u'#'; }},
      {"cut", [](CVariable& v) { v.m_maxLengthSet = true, v.m_maxlength = 4; }},
      {"discard", [](CVariable& v) { v.m_discardLeftSet = true, v.m_discardleft = 2; }},
  };
  CMVDocument doc;
  for (const auto& change : changes) {
    for (const bool inPasses : {false, true}) {
      SCOPED_TRACE(testing::Message() << change.name << (inPasses ? ", in passes" : ""));
      kvztest::FakeVariableServices services;
      CVariable kept;
      kept.SetDocument(&doc);
      SerialSetup(kept);
      kept.m_serealreptype = 1;
      // Asks for one label, in a pass of its own when `inPasses`.
      auto ask = [&](const CLabelNo& position) {
        std::optional<CPrintValuePass> pass;
        if (inPasses) pass.emplace(&doc);
        return kept.PrintValueRef(&position, nullptr);
      };
      for (int label = 0; label < 5; ++label) (void)ask(CLabelNo(label, 0, 0));
      const CLabelNo next(5, 0, 0);
      const UString unchanged = ask(next);
      change.change(kept);
      CVariable fresh;
      fresh.SetDocument(&doc);
      static_cast<VariableFields&>(fresh) = kept;
      const UString expected = fresh.GetPrintValue(&next, nullptr);
      EXPECT_NE(expected, unchanged);
      EXPECT_EQ(ask(next), expected);
      const CLabelNo after(6, 0, 0);
      EXPECT_EQ(ask(after), fresh.GetPrintValue(&after, nullptr));
    }
  }
}

TEST(PrinterSerialIncrement, StepsOncePerValueOfAnIssuedRow) {
  // The printer repeats a row by its copies itself (the serial's copies and
  // repeat), so the counter steps once per row of one value and past every
  // value of a row that holds several.
  const struct {
    int columns, copies, repeat, step, rows, increment;
  } cases[] = {
      {1, 1, 1, 1, 1, 1},   {1, 1, 2, 1, 1, 1},  {1, 2, 1, 5, 1, 5},  {1, 2, 3, 5, 1, 5},
      {2, 2, 2, 1, 1, 1},   {2, 1, 2, 3, 1, 3},  {3, 1, 1, 2, 1, 6},  {4, 2, 1, 1, 1, 2},
      {4, 1, 2, -3, 1, -6}, {3, 1, 1, 2, 4, 24}, {3, 0, 0, 2, 4, 24},  // copies and repeat 0 count as 1
  };
  for (const auto& c : cases) {
    CMVDocument doc;
    CLabelLayer layer(&doc);
    layer.m_labelFormat.m_cols = c.columns;
    doc.m_pageFormat.m_copy = c.copies;
    doc.m_pageFormat.m_total = 10;
    CVariable v;
    v.SetDocument(&doc);
    v.m_serialstep = c.step;
    v.m_serialrepeat = c.repeat;
    EXPECT_EQ(v.GetPrinterSerialIncrement(layer.m_labelFormat, c.rows), c.increment)
        << c.columns << " columns, copies " << c.copies << ", repeat " << c.repeat << ", step " << c.step;
  }
}

TEST(PrinterSerialIncrement, OneLabelPerPrintStepsByTheStepAndNothingOverflows) {
  CMVDocument doc;
  CLabelLayer layer(&doc);
  layer.m_labelFormat.m_cols = 3;
  doc.m_pageFormat.m_copy = 2;
  doc.m_pageFormat.m_total = 1;
  CVariable v;
  v.SetDocument(&doc);
  v.m_serialstep = 2;
  v.m_serealreptype = 1;
  EXPECT_EQ(v.GetPrinterSerialIncrement(layer.m_labelFormat, 4), 2);
  doc.m_pageFormat.m_total = 5;
  v.m_serealreptype = 0;
  v.m_serialstep = INT_MAX;
  EXPECT_EQ(v.GetPrinterSerialIncrement(layer.m_labelFormat, INT_MAX), INT_MAX);
  v.m_serialstep = INT_MIN;
  EXPECT_EQ(v.GetPrinterSerialIncrement(layer.m_labelFormat, INT_MAX), INT_MIN);
}

}  // namespace

namespace {

// Random start texts, alphabets, steps, repeats and positions: the counter
// never reads outside its text or alphabet (the sanitizers watch), a tail
// behind a prefix and every downward count keep their width, and only a
// text made wholly of alphabet characters grows.
TEST(SerialValue, RandomSettingsStayInBounds) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) & 0x7FFFFF);
  };
  const char16_t pool[] = u"0123456789ABCDEFXYZ-.";
  for (int round = 0; round < 20000; ++round) {
    CVariable v;
    v.m_kind = CVariable::kSerial;
    UString start;
    for (int n = next() % 7; n > 0; --n) start += pool[next() % 21];
    v.m_data = start;
    v.m_serialtype = next() % 6;
    for (int n = next() % 4; n > 0; --n) v.m_serealchars += pool[next() % 21];
    v.m_serialstep = next() % 2001 - 1000;
    v.m_serialrepeat = next() % 5 - 1;
    v.m_serealreptype = next() % 3;
    v.m_serealreset = next() % 2;
    CLabelNo label(next(), next(), next() % 100);
    const UString got = v.GetSerialValue(&label);
    const UString alphabet = v.GetSerialAlphabet();
    const bool allAlphabet = !start.empty() && start.find_first_not_of(alphabet) == UString::npos;
    if (v.m_serialstep <= 0 || !allAlphabet) {
      ASSERT_EQ(got.size(), start.size()) << platform::ToUtf8(start) << " -> " << platform::ToUtf8(got);
    } else {
      ASSERT_GE(got.size(), start.size());
    }
  }
}

}  // namespace
