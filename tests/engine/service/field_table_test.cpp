// The record set and the procedure result holder.
#include "engine/service/field_table.h"

#include <gtest/gtest.h>

using platform::UString;

namespace {

// Builds a text field by setting type code 0 and only the text member; 0 is also the type a column
// gets when nobody sets it, as a later test expects.
CMVField Text(const UString& t) {
  CMVField f;
  f.type = 0;
  f.text = t;
  return f;
}

// Builds a numeric field with type code 2 and only the real member set; the text readers format it
// and the integer readers truncate it.
CMVField Real(double v) {
  CMVField f;
  f.type = 2;
  f.real = v;
  return f;
}

}  // namespace

// Whole values lose their fraction (3.0 gives "3", 100.0 gives "100"), and 0.0000001 comes out as
// "0", so a tiny fraction is rounded away instead of being printed in exponent form.
TEST(FieldTable, DoubleTexts) {
  const struct {
    double value;
    const char16_t* text;
  } cases[] = {{2.5, u"2.5"},     {3.0, u"3"},       {100.0, u"100"},
               {0.125, u"0.125"}, {0.0000001, u"0"}, {1234.5, u"1234.5"}};
  for (const auto& c : cases) EXPECT_EQ(Real(c.value).GetValueText(), c.text) << c.value;
  // A default field has no value set and reads as empty text.
  CMVField unset;
  EXPECT_EQ(unset.GetValueText(), u"");
}

// Lookups by name ignore case and answer -1 for an unknown name. Reads outside the stored fields
// answer false, including a short row's missing column, a row equal to the row count and a
// negative row.
TEST(FieldTable, AccessStaysInsideTheTable) {
  CMVFieldTable table;
  table.columns.push_back({u"Name", 0});
  table.columns.push_back({u"Qty", 0});
  EXPECT_EQ(table.FindField(u"NAME"), 0);
  EXPECT_EQ(table.FindField(u"qty"), 1);
  EXPECT_EQ(table.FindField(u"Other"), -1);
  CMVFieldRow* row = table.AddRow();
  row->AddField(Text(u"a"));
  row->AddField(Text(u"12abc"));
  // This row holds one field, so column 1 of row 1 is outside it even though the table declares
  // two columns.
  table.AddRow()->AddField(Real(1234.5));  // a short row
  UString text;
  std::int32_t n = -1;
  EXPECT_TRUE(table.GetFieldText(0, 1, text));
  EXPECT_EQ(text, u"12abc");
  // The integer reader takes the leading digits of a text and stops at the first other unit:
  // "12abc" gives 12.
  EXPECT_TRUE(table.GetFieldInt(0, 1, n));
  EXPECT_EQ(n, 12);
  // A real is truncated for the integer reader: 1234.5 gives 1234.
  EXPECT_TRUE(table.GetFieldInt(1, 0, n));
  EXPECT_EQ(n, 1234);
  EXPECT_FALSE(table.GetFieldText(1, 1, text));
  EXPECT_FALSE(table.GetFieldText(2, 0, text));  // row = row count
  EXPECT_FALSE(table.GetFieldText(-1, 0, text));
  EXPECT_EQ(table.GetFirstRowText(0), u"a");
  EXPECT_EQ(table.GetFirstRowText(5), u"");
  // RemoveAllRows drops the rows but keeps the columns, as the column count of 2 at the end shows.
  table.RemoveAllRows();
  EXPECT_EQ(table.GetRowCount(), 0);
  // With no rows, GetFirstInt answers 0. Once a row holds the text "7", it answers 7.
  EXPECT_EQ(table.GetFirstInt(), 0);
  table.AddRow()->AddField(Text(u"7"));
  EXPECT_EQ(table.GetFirstInt(), 7);
  EXPECT_EQ(table.GetColumnCount(), 2);
}

// An empty result and an empty JSON array both read as "" and 0. With one object in the array,
// GetInt finds the integer 5 and GetString the "strValue" text. Once only the string member is
// left, GetInt falls back to 0.
TEST(FieldTable, ResultReadsRecordSetOrJson) {
  CMVDataResult empty;
  EXPECT_EQ(empty.GetString(), u"");
  EXPECT_EQ(empty.GetInt(), 0);
  CMVDataResult json;
  json.kind = CMVDataResult::kJson;
  json.json = Json::Value(Json::arrayValue);
  EXPECT_EQ(json.GetString(), u"");
  Json::Value element(Json::objectValue);
  element["a"] = 5;
  element["strValue"] = "值";
  json.json.append(element);
  EXPECT_EQ(json.GetInt(), 5);
  EXPECT_EQ(json.GetString(), u"值");
  json.json[0u].removeMember("a");
  EXPECT_EQ(json.GetInt(), 0);
}

// CopyFrom replaces the target's own "old" row and takes the name, column widths and rows. Rows
// are copied deeply, so clearing the source leaves the copy's values. Swap exchanges both columns
// and rows.
TEST(FieldTable, CopyAndSwapTakeEverything) {
  CMVFieldTable source;
  source.name = u"src";
  CMVFieldName code;
  code.name = u"Code";
  code.width = 40;
  // AddColumn answers the new column's index, 0 for the first and 1 for the second.
  EXPECT_EQ(source.AddColumn(code), 0);
  EXPECT_EQ(source.AddColumn(CMVFieldName{u"Name"}), 1);
  source.AddRow()->AddField(Text(u"a"));
  source.AddRow()->AddField(Real(2.5));

  CMVFieldTable copy;
  copy.AddRow()->AddField(Text(u"old"));
  copy.CopyFrom(source);
  EXPECT_EQ(copy.name, u"src");
  ASSERT_EQ(copy.GetColumnCount(), 2);
  EXPECT_EQ(copy.columns[0].width, 40);
  ASSERT_EQ(copy.GetRowCount(), 2);
  UString text;
  ASSERT_TRUE(copy.GetFieldText(1, 0, text));
  EXPECT_EQ(text, u"2.5");
  // The copy's rows are its own.
  source.RemoveAllRows();
  EXPECT_TRUE(copy.GetFieldText(0, 0, text));
  EXPECT_EQ(text, u"a");
  // Copying a table onto itself must not clear its rows before reading them: both rows stay.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.GetRowCount(), 2);

  CMVFieldTable other;
  other.AddColumn(CMVFieldName{u"X"});
  // Before the swap, other had one column "X" and no rows, and that is exactly what copy ends up
  // with.
  other.Swap(copy);
  EXPECT_EQ(other.GetRowCount(), 2);
  EXPECT_EQ(other.FindField(u"name"), 1);
  EXPECT_EQ(copy.GetRowCount(), 0);
  EXPECT_EQ(copy.FindField(u"X"), 0);
}

// A column given only a name gets type 0 and width -1. The real -7.9 reads as -7 (truncated toward
// zero) and as the text "-7.9". Column 2, row 1 and row -1 each lie outside the one two-field row
// and give 0 and "".
TEST(FieldTable, ValueReadersAnswerZeroOrEmptyOutside) {
  CMVFieldTable table;
  table.AddColumn(CMVFieldName{u"code"});
  EXPECT_EQ(table.columns[0].type, 0) << "a column nobody typed is text";
  EXPECT_EQ(table.columns[0].width, -1);
  CMVFieldRow* row = table.AddRow();
  row->AddField(Text(u"12abc"));
  row->AddField(Real(-7.9));
  const struct {
    int row, column;
    std::int32_t integer;
    const char16_t* text;
  } cases[] = {{0, 0, 12, u"12abc"}, {0, 1, -7, u"-7.9"}, {0, 2, 0, u""}, {1, 0, 0, u""}, {-1, 0, 0, u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(table.GetFieldIntValue(c.row, c.column), c.integer) << c.row << "," << c.column;
    EXPECT_EQ(table.GetFieldTextValue(c.row, c.column), c.text) << c.row << "," << c.column;
  }
}

// For a record set, names match columns without regard to case, and non-numeric text reads as 0.
// For kJson, the reader uses the members of the row's element. The integer 42 gives 42 and "42".
// The price 2.5 gives "2.50". In the time text the 'T' becomes a space and the fraction is
// dropped. A boolean gives "", and so do rows past the array or below 0.
TEST(DataResult, FieldsByNameFromRecordSetsAndJson) {
  CMVDataResult records;
  records.table.AddColumn(CMVFieldName{u"ID"});
  records.table.AddColumn(CMVFieldName{u"Name"});
  CMVFieldRow* row = records.table.AddRow();
  row->AddField(Text(u"42"));
  row->AddField(Text(u"标签"));

  CMVDataResult json;
  json.kind = CMVDataResult::kJson;
  Json::Value element(Json::objectValue);
  element["id"] = 42;
  element["name"] = "标签";
  element["price"] = 2.5;
  element["time"] = "2024-05-01T08:30:00.123";
  element["flag"] = true;
  json.json.append(element);

  CMVDataResult other;
  // A result with kind 5 answers 0 and "" even though its table holds a matching "id" column.
  other.kind = 5;
  other.table.AddColumn(CMVFieldName{u"id"});
  other.table.AddRow()->AddField(Text(u"42"));

  const struct {
    const CMVDataResult* result;
    int row;
    const char16_t* name;
    std::int32_t integer;
    const char16_t* text;
  } cases[] = {
      {&records, 0, u"id", 42, u"42"},  {&records, 0, u"NAME", 0, u"标签"},
      {&records, 1, u"id", 0, u""},     {&records, 0, u"none", 0, u""},
      {&json, 0, u"id", 42, u"42"},     {&json, 0, u"name", 0, u"标签"},
      {&json, 0, u"price", 0, u"2.50"}, {&json, 0, u"time", 0, u"2024-05-01 08:30:00"},
      {&json, 0, u"flag", 0, u""},      {&json, 1, u"id", 0, u""},
      {&json, -1, u"id", 0, u""},       {&other, 0, u"id", 0, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result->GetFieldIntByName(c.row, c.name), c.integer)
        << c.row << " " << platform::ToUtf8(c.name);
    EXPECT_EQ(c.result->GetFieldTextByName(c.row, c.name), c.text)
        << c.row << " " << platform::ToUtf8(c.name);
  }
}

// A row's pointer from AddRow is the caller's to fill while more rows come
// (a producer may keep its header row and go on adding).
TEST(FieldTable, RowsStayWhereTheyAreWhileMoreAreAdded) {
  CMVFieldTable table;
  CMVFieldRow* first = table.AddRow();
  constexpr int kMore = 10000;
  // After 10000 more AddRow calls, the pointer taken first must still be valid and equal
  // GetRow(0).
  for (int r = 0; r < kMore; ++r) table.AddRow()->AddField(Text(platform::Format(u"%d", r)));
  // The first row is filled only after the others, so this write goes through the old pointer and
  // must land in the table.
  first->AddField(Text(u"first"));
  EXPECT_EQ(table.GetRow(0), first);
  EXPECT_EQ(table.GetFirstRowText(0), u"first");
  UString text;
  // Row kMore is the last of kMore + 1 rows and holds the text written for r = kMore - 1, that is
  // "9999".
  ASSERT_TRUE(table.GetFieldText(kMore, 0, text));
  EXPECT_EQ(text, platform::Format(u"%d", kMore - 1));
}

// Rows and their fields are cut from the table's own blocks: rows filled
// field by field, many rows over many blocks, rows in a block made room
// for (or too small a one), short texts and texts on the heap all keep
// their values; a copy keeps them after the table lets its rows go, and a
// row copied out of the table outlives it.
TEST(FieldTable, RowsInTheTablesBlocksKeepTheirValues) {
  // The reserve byte count is passed to ReserveRowBytes. The third case reserves exactly 5000 rows
  // of 4 fields by sizeof arithmetic, and the fourth reserves only 100 bytes, so its rows outgrow
  // the reserved block.
  struct Case {
    const char* name;
    int rows;
    int fields;
    std::size_t reserve;
  } cases[] = {
      {"one row", 1, 3, 0},
      {"rows over many blocks", 20000, 7, 0},
      {"rows in a block made room for", 5000, 4, 5000 * (sizeof(CMVFieldRow) + 4 * sizeof(CMVField))},
      {"too small a block made room for", 5000, 4, 100},
  };
  // Every third text is too long to be kept inside its field.
  const auto value = [](int r, int f) {
    // For example, r = 2, f = 1 gives "2-1" plus the long suffix, because (2 + 1) % 3 == 0, while
    // r = 0, f = 1 gives "0-1" alone.
    UString text = platform::Format(u"%d-%d", r, f);
    if ((r + f) % 3 == 0) text += u" and a text longer than a field holds";
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // kept and copy are declared outside the inner scope, so they are read after the table they
    // came from is destroyed.
    CMVFieldRow kept;
    CMVFieldTable copy;
    {
      CMVFieldTable table;
      table.ReserveRowBytes(c.reserve);
      for (int r = 0; r < c.rows; ++r) {
        CMVFieldRow* row = table.AddRow();
        // AddField answers the new field's index, so the f-th call on a fresh row answers f.
        for (int f = 0; f < c.fields; ++f) EXPECT_EQ(row->AddField(Text(value(r, f))), f);
      }
      ASSERT_EQ(table.GetRowCount(), c.rows);
      for (int r = 0; r < c.rows; ++r) {
        ASSERT_EQ(table.GetRow(r)->GetSize(), c.fields) << r;
        for (int f = 0; f < c.fields; ++f) ASSERT_EQ(table.GetFieldTextValue(r, f), value(r, f)) << r;
      }
      copy.CopyFrom(table);
      // Assigning the row copies it out of the table's blocks. kept must keep its own texts once
      // the table is gone.
      kept = *table.GetRow(c.rows - 1);
      table.RemoveAllRows();
      // After RemoveAllRows, GetRow(0) answers null instead of a row from the released blocks.
      EXPECT_EQ(table.GetRow(0), nullptr);
      // The table must still take new rows after letting its old ones go.
      table.AddRow()->AddField(Text(u"again"));
      EXPECT_EQ(table.GetFirstRowText(0), u"again");
    }
    for (int f = 0; f < c.fields; ++f) EXPECT_EQ(kept.GetFieldText(f), value(c.rows - 1, f));
    ASSERT_EQ(copy.GetRowCount(), c.rows);
    for (int r = 0; r < c.rows; ++r) {
      for (int f = 0; f < c.fields; ++f) ASSERT_EQ(copy.GetFieldTextValue(r, f), value(r, f)) << r;
    }
  }
}
