// The shared strings and the cells of a worksheet from XML events.
#include "engine/records/xlsx_sheet_events.h"

#include <charconv>
#include <cstring>

#include "engine/records/sheet_cell_text.h"

using platform::UString;

namespace {

// The limits of the sheet grid of the format.
constexpr long long kMaxSheetRow = 1048576;
// Three letters reach 18278 ("ZZZ"), past the grid, so ParseCellRef compares the column with this
// value as well as counting letters.
constexpr long long kMaxSheetColumn = 16384;
constexpr std::size_t kMaxColumnLetters = 3;
constexpr int kColumnRadix = 26;

// Names are compared whole, prefix included, so a prefixed name such as "x:row" matches none of
// the names looked for.
bool Is(const char* name, const char* wanted) {
  return std::strcmp(name, wanted) == 0;
}

// Splits a cell reference such as "C3" into row and column (from 1); false
// when it is no reference inside the sheet grid.
bool ParseCellRef(std::string_view ref, long long& row, long long& column) {
  // Letters are read in base 26 with A as 1: "C3" gives column 3 and row 3, and "AA10" gives
  // 1*26+1 = 27 and row 10. Lowercase letters end the loop, so "c3" has no letters and fails.
  std::size_t letters = 0;
  column = 0;
  while (letters < ref.size() && ref[letters] >= 'A' && ref[letters] <= 'Z') {
    column = column * kColumnRadix + (ref[letters] - 'A' + 1);
    ++letters;
  }
  if (letters == 0 || letters > kMaxColumnLetters || column > kMaxSheetColumn) return false;
  // A "$" or anything else after the letters makes the row text no whole number, and a row of 0 or
  // a negative row fails the range check.
  return ParseWholeNumber(ref.substr(letters), row) && row >= 1 && row <= kMaxSheetRow;
}

// Text from UTF-8 bytes; plain ASCII, which most cells are, is widened
// directly.
UString Utf8Text(std::string_view utf8) {
  UString text;
  AppendUtf8(text, utf8);
  return text;
}

}  // namespace

// Base 10 only: a leading "+", blanks or trailing characters ("12a") fail because the parse must
// end exactly at the end of the text. A value beyond long long fails through the error code.
bool ParseWholeNumber(std::string_view text, long long& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// One byte of 0x80 or more sends the whole run through FromUtf8. Otherwise each byte becomes one
// UTF-16 unit, so "abc" appends three units.
void AppendUtf8(UString& text, std::string_view utf8) {
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      text += platform::FromUtf8(utf8);
      return;
    }
  }
  text.append(utf8.begin(), utf8.end());
}

// m_runTextSeen is reset when each run starts, not here.
void StringItemText::Begin(int depth) {
  m_itemDepth = depth;
  m_inRun = false;
  m_textDepth = 0;
  m_text.clear();
}

// With the item at depth d, a "t" at d+1 is the item's own text, and an "r" at d+1 opens a run
// whose first "t" at d+2 is gathered. A phonetic element at d+1 opens no run, so its "t" at d+2 is
// never gathered.
void StringItemText::Start(const char* name, int depth) {
  if (depth == m_itemDepth + 1 && Is(name, "t")) {
    m_textDepth = depth;
  } else if (depth == m_itemDepth + 1 && Is(name, "r")) {
    m_inRun = true;
    m_runTextSeen = false;
  } else if (m_inRun && depth == m_itemDepth + 2 && Is(name, "t") && !m_runTextSeen) {
    m_runTextSeen = true;
    m_textDepth = depth;
  }
}

// Closing any child of the item ends the run, so a "t" that follows a run at the same depth is not
// taken as run text.
void StringItemText::End(int depth) {
  if (depth == m_textDepth) m_textDepth = 0;
  if (depth == m_itemDepth + 1) m_inRun = false;
}

// Only text at the exact depth of the chosen element counts, and one element's text may come in
// several events, each appended.
void StringItemText::Text(const char* text, std::size_t length, int depth) {
  if (m_textDepth != 0 && depth == m_textDepth) m_text.append(text, length);
}

void XlsxSharedStringsHandler::Start(const char* name, const char**) {
  ++m_depth;
  // Depth 1 is the root, 2 its items.
  if (m_depth == 2 && Is(name, "si"))
    m_item.Begin(m_depth);
  else if (m_item.Active())
    m_item.Start(name, m_depth);
}

// Every closed item, even an empty one, pushes a start, so index i of a cell's shared string stays
// the i-th "si". The total is counted in UTF-16 units after conversion.
void XlsxSharedStringsHandler::End(const char*) {
  if (m_item.Active()) {
    if (m_depth == 2) {
      m_item.Finish();
      AppendUtf8(m_strings.texts, m_item.Value());
      if (m_strings.texts.size() > m_limits.FileUnits())
        Fail(m_limits.FileTooLarge(u"the text of the workbook's shared strings"));
      m_strings.starts.push_back(m_strings.texts.size());
    } else {
      m_item.End(m_depth);
    }
  }
  --m_depth;
}

void XlsxSharedStringsHandler::Text(const char* text, std::size_t length) {
  if (!m_item.Active()) return;
  m_item.Text(text, length, m_depth);
  // The field limit counts a text's UTF-8, as the workbook holds it.
  if (m_item.Value().size() > m_limits.fieldBytes)
    Fail(m_limits.FieldTooLarge(u"the workbook's shared strings"));
}

// Elements outside the first "sheetData" only move the depth. While an inline string is open,
// every start goes to it.
void XlsxSheetHandler::Start(const char* name, const char** attributes) {
  ++m_depth;
  // Depth 2 is "sheetData", 3 its rows, 4 their cells, 5 a cell's value or
  // inline string.
  if (!m_inSheetData) {
    if (m_depth == 2 && Is(name, "sheetData") && !m_sheetDataSeen) m_inSheetData = m_sheetDataSeen = true;
    return;
  }
  if (m_inline.Active()) {
    m_inline.Start(name, m_depth);
  } else if (m_depth == 3 && Is(name, "row")) {
    StartRow(attributes);
  } else if (m_inRow && m_depth == 4 && Is(name, "c")) {
    StartCell(attributes);
  } else if (m_inCell && m_depth == 5 && Is(name, "v") && !m_valueSeen) {
    m_valueSeen = true;
    m_valueDepth = m_depth;
  } else if (m_inCell && m_depth == 5 && Is(name, "is") && !m_inlineSeen) {
    m_inlineSeen = true;
    m_inline.Begin(m_depth);
  }
}

// A row without "r" takes the previous number plus one, so the first one is row 1. A later
// explicit "r" resets the count.
void XlsxSheetHandler::StartRow(const char** attributes) {
  m_inRow = true;
  m_column = 0;
  const char* r = XmlAttribute(attributes, "r");
  if (*r != '\0') {
    if (!ParseWholeNumber(r, m_rowNumber) || m_rowNumber < 1 || m_rowNumber > kMaxSheetRow)
      Fail(u"the sheet has a row number out of range");
  } else if (++m_rowNumber > kMaxSheetRow) {
    Fail(u"the sheet has too many rows");
  }
}

// The column restarts at 0 in each row: cells without "r" take columns 1, 2, 3. A cell "D5" sets
// the column to 4, so the next cell without "r" is column 5. A cell reference sets only this
// cell's row, not the row count.
void XlsxSheetHandler::StartCell(const char** attributes) {
  m_inCell = true;
  m_valueSeen = m_inlineSeen = false;
  m_value.clear();
  m_inline.Clear();
  const char* ref = XmlAttribute(attributes, "r");
  m_cellRow = m_rowNumber;
  if (*ref != '\0') {
    if (!ParseCellRef(ref, m_cellRow, m_column)) Fail(u"the sheet has a cell reference out of range");
  } else if (++m_column > kMaxSheetColumn) {
    Fail(u"the sheet has too many columns");
  }
  // "str" holds a formula's cached text, "e" an error value and "d" a date kept as written. A cell
  // with no "t" is a number.
  const std::string_view type = XmlAttribute(attributes, "t");
  if (type == "s")
    m_kind = CellKind::kShared;
  else if (type == "inlineStr")
    m_kind = CellKind::kInline;
  else if (type == "b")
    m_kind = CellKind::kBoolean;
  else if (type == "str" || type == "e" || type == "d")
    m_kind = CellKind::kString;
  else
    m_kind = CellKind::kNumber;
  // A missing or non-numeric style becomes -1, which NumberCellText reads as a plain number.
  if (!ParseWholeNumber(XmlAttribute(attributes, "s"), m_style)) m_style = -1;
}

// The inline string is finished at depth 5 before EndCell at depth 4 reads its value.
void XlsxSheetHandler::End(const char*) {
  if (m_inline.Active()) {
    if (m_depth == 5)
      m_inline.Finish();
    else
      m_inline.End(m_depth);
  }
  if (m_depth == m_valueDepth) m_valueDepth = 0;
  if (m_depth == 4 && m_inCell) {
    EndCell();
    m_inCell = false;
  }
  if (m_depth == 3) m_inRow = false;
  if (m_depth == 2) m_inSheetData = false;
  --m_depth;
}

// Each text event is checked at once, so a long value outgrows the field limit by at most one
// event before the reading fails.
void XlsxSheetHandler::Text(const char* text, std::size_t length) {
  if (m_inline.Active()) {
    m_inline.Text(text, length, m_depth);
    CheckGathered(m_inline.Value().size());
  } else if (m_valueDepth != 0 && m_depth == m_valueDepth) {
    m_value.append(text, length);
    CheckGathered(m_value.size());
  }
}

void XlsxSheetHandler::CheckGathered(std::size_t bytes) {
  if (bytes > m_context.limits.fieldBytes) Fail(m_context.limits.FieldTooLarge(u"the sheet"));
}

// A value that is not wholly a number is kept as written text. A style inside styleKinds picks the
// kind; any other style is a plain number.
UString XlsxSheetHandler::NumberCellText() const {
  double number = 0;
  const char* end = m_value.data() + m_value.size();
  const auto parsed = std::from_chars(m_value.data(), end, number);
  if (parsed.ec != std::errc() || parsed.ptr != end) return Utf8Text(m_value);
  const std::vector<int>& kinds = m_context.styleKinds;
  const auto kind = m_style >= 0 && static_cast<std::size_t>(m_style) < kinds.size()
                        ? static_cast<NumberKind>(kinds[static_cast<std::size_t>(m_style)])
                        : NumberKind::kNumber;
  if (kind == NumberKind::kNumber) return NumberText(number);
  return DateSerialText(number, kind, m_context.system1904);
}

// A shared index must lie below Count: with 10 strings, "10" fails.
void XlsxSheetHandler::EndCell() {
  UString& text = m_cellText;
  text.clear();
  switch (m_kind) {
    case CellKind::kShared: {
      long long at = -1;
      if (!ParseWholeNumber(m_value, at) || at < 0 ||
          static_cast<std::size_t>(at) >= m_context.strings.Count()) {
        Fail(u"the sheet refers to a shared string that does not exist");
        return;
      }
      text = m_context.strings.Text(static_cast<std::size_t>(at));
      break;
    }
    case CellKind::kInline:
      AppendUtf8(text, m_inline.Value());
      break;
    case CellKind::kBoolean:
      // Only "1" is TRUE; any other value, even an empty one, is FALSE.
      text = m_value == "1" ? u"TRUE" : u"FALSE";
      break;
    case CellKind::kString:
      AppendUtf8(text, m_value);
      break;
    case CellKind::kNumber:
      if (!m_value.empty()) text = NumberCellText();
      break;
  }
  // An empty cell is never added, so a number cell without "v" leaves no field.
  if (text.empty()) return;
  if (!m_context.limits.FieldFits(text)) {
    Fail(m_context.limits.FieldTooLarge(u"the sheet"));
    return;
  }
  // A shared string is counted again for each cell that uses it.
  m_textUnits += text.size();
  if (m_textUnits > m_context.limits.FileUnits()) {
    Fail(m_context.limits.FileTooLarge(u"the text of the sheet's cells"));
    return;
  }
  if (!m_rows.Add(m_cellRow, m_column, text, m_error)) Fail(m_error);
}
