// The record set that carries rows of typed values through the engine: the
// records of a data file, the rows a local SQLite store answers a named
// procedure with, the rows a document reads for its data-field variables.
// CMVFieldTable is the table (CMVFieldName columns, CMVFieldRow rows of
// CMVField values); CMVDataResult is the holder a named procedure returns
// its rows or its JSON value in.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

#include "engine/service/field_text.h"
#include "platform/text/ustring.h"

// One value: unset (-1), text (0), integer (1) or double (2). Its text is
// kept inside the field when short (see FieldText).
struct CMVField {
  CMVField() = default;
  // The value as text: the text, the integer in decimal, the double with
  // six decimals and its trailing zeros and point removed; empty when unset.
  platform::UString GetValueText() const;

  std::int32_t type = -1;
  std::int32_t integer = 0;
  FieldText text;
  double real = 0.0;
};

// One row; a field's position is its column index. A row may hold fewer
// fields than the table has columns. A row of a table keeps its fields in
// the table's memory (the allocator the table gives it); a row on its own,
// and a copy of one, on the heap.
class CMVFieldRow {
 public:
  using allocator_type = std::pmr::polymorphic_allocator<CMVField>;

  CMVFieldRow() = default;
  explicit CMVFieldRow(const allocator_type& memory) : fields(memory) {}
  CMVFieldRow(const CMVFieldRow& other, const allocator_type& memory) : fields(other.fields, memory) {}
  CMVFieldRow(CMVFieldRow&& other, const allocator_type& memory) : fields(std::move(other.fields), memory) {}
  CMVFieldRow(const CMVFieldRow&) = default;
  CMVFieldRow(CMVFieldRow&&) = default;
  CMVFieldRow& operator=(const CMVFieldRow&) = default;
  CMVFieldRow& operator=(CMVFieldRow&&) = default;

  // The text of the field at that index, empty outside the row.
  platform::UString GetFieldText(int index) const;
  // Appends a copy of the field; returns its index.
  int AddField(const CMVField& field);
  int GetSize() const { return static_cast<int>(fields.size()); }

  std::pmr::vector<CMVField> fields;
};

// One column: its name (compared without regard to case), value type as for
// CMVField, and the display width (-1 automatic) and format (0 left) the
// client's list shows it with. A column nobody typed is a text column (0),
// so the client's lists sort it as text; a store that cannot tell a
// column's type says so with -1.
struct CMVFieldName {
  platform::UString name;
  std::int32_t type = 0;
  std::int32_t reserved = 0;
  std::int32_t width = -1;
  std::int32_t format = 0;
};

class CMVFieldTable {
 public:
  CMVFieldTable();
  ~CMVFieldTable();
  CMVFieldTable(const CMVFieldTable&) = delete;
  CMVFieldTable& operator=(const CMVFieldTable&) = delete;

  // Appends a new empty row and returns it for the caller to fill; the
  // table keeps owning it, and the row's fields take the table's memory.
  CMVFieldRow* AddRow();
  // Lets the rows and fields still to come take `bytes` in one block, for a
  // reader that can tell what they will take (from its file's size).
  void ReserveRowBytes(std::size_t bytes);
  // Deletes every row; the columns and the name stay.
  void RemoveAllRows();
  // Index of the first column with that name (case ignored), -1 when none.
  int FindField(platform::UStringView name) const;
  // The text of a field; false when row or column lies outside the table.
  bool GetFieldText(int row, int column, platform::UString& text) const;
  // The text of that column in row 0; empty when there is none.
  platform::UString GetFirstRowText(int column) const;
  // The field as an integer (text read as leading decimal digits, double
  // truncated toward zero, unset 0); false when outside the table.
  bool GetFieldInt(int row, int column, std::int32_t& value) const;
  // The integer of the first field of row 0; 0 without one.
  std::int32_t GetFirstInt() const;
  // The row at that index, or null.
  const CMVFieldRow* GetRow(int row) const;
  int GetRowCount() const { return row_count; }
  int GetColumnCount() const { return static_cast<int>(columns.size()); }

  // Appends a copy of the column; returns its index.
  int AddColumn(const CMVFieldName& column);
  // Makes this table a copy of another: name, columns and every row.
  void CopyFrom(const CMVFieldTable& other);
  // Exchanges the whole content with another table, so that a table filled
  // aside replaces this one in one step (an import that fails half-way
  // never leaves a mix of old and new rows).
  void Swap(CMVFieldTable& other) noexcept;

  platform::UString name;
  std::int32_t reserved = 0;
  std::int32_t row_count = 0;
  std::vector<CMVFieldName> columns;

 private:
  // The rows and the memory they and their fields take (RecordArena): made
  // with the first row, replaced whole when the rows go.
  struct Rows;
  std::unique_ptr<Rows> rows_;

 public:
  // GetFieldInt that answers the integer itself: 0 when row or column lies
  // outside the table.
  std::int32_t GetFieldIntValue(int row, int column) const;
  // GetFieldText that answers the text itself: empty when row or column
  // lies outside the table.
  platform::UString GetFieldTextValue(int row, int column) const;
};

// The answer of a named procedure: a record set (kind 0) or a JSON value
// (kind 1, an array of objects).
class CMVDataResult {
 public:
  enum Kind { kRecordSet = 0, kJson = 1 };

  // Kind 0: the integer of the first field of row 0; kind 1: the member "a"
  // of element 0 when it is an integer; otherwise 0.
  std::int32_t GetInt() const;
  // Kind 0: the column "strValue" of row 0; kind 1: the member "strValue"
  // of element 0; otherwise empty.
  platform::UString GetString() const;
  // Rows of a record set, elements of a JSON array, else 0.
  int GetCount() const;

  std::int32_t kind = kRecordSet;
  CMVFieldTable table;
  Json::Value json;

  // The field of the named column (case ignored) in that row: a record set
  // reads it as GetFieldIntValue does, a JSON result takes the member of
  // that name of element `row` when it is an integer. 0 when the row, the
  // column or the member is missing.
  std::int32_t GetFieldIntByName(int row, platform::UStringView name) const;
  // The same as text: a JSON member by its type (a number in decimal, an
  // ISO date-time with a blank for its "T"); empty when anything is
  // missing.
  platform::UString GetFieldTextByName(int row, platform::UStringView name) const;
};
