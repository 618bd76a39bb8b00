// Reads the rows of a procedure result by field name, whether the result is
// a record set (kind 0) or the service's JSON array (kind 1); a result of
// any other kind has no rows. A field that is missing or of another kind
// reads as empty text or 0, so a damaged reply never stops a caller.
#pragma once

#include <cstdint>

#include "engine/service/field_table.h"
#include "platform/text/ustring.h"

class CTqzResultReader {
 public:
  explicit CTqzResultReader(const CMVDataResult& result) : m_result(result) {}

  // The number of rows; 0 for a result of another kind.
  int RowCount() const;
  // The field's text: a JSON number reads as its decimal text.
  platform::UString Text(int row, const char* field) const;
  // The field's integer: a JSON text reads as a decimal number.
  std::int32_t Int(int row, const char* field) const;

 private:
  const CMVDataResult& m_result;
};
