// The .xlsx reader: libzip for the archive, pugixml for its XML parts.
#include "engine/records/xlsx_workbook.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <pugixml.hpp>

#include "engine/records/sheet_cell_text.h"

using platform::UString;

namespace {

// The limits of the sheet grid of the format.
constexpr long long kMaxSheetRow = 1048576;
constexpr long long kMaxSheetColumn = 16384;
constexpr std::size_t kMaxColumnLetters = 3;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kColumnRadix = 26;

// An element's name without its namespace prefix.
const char* LocalName(const pugi::xml_node& node) {
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

bool Is(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(LocalName(node), name) == 0;
}

// The first child element of that local name.
pugi::xml_node Child(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node child : node.children())
    if (Is(child, name)) return child;
  return pugi::xml_node();
}

// The value of the attribute of that local name (any prefix).
const char* Attr(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_attribute attr : node.attributes()) {
    const char* full = attr.name();
    const char* colon = std::strrchr(full, ':');
    if (std::strcmp(colon != nullptr ? colon + 1 : full, name) == 0) return attr.value();
  }
  return "";
}

// A whole decimal number; false when the text is not one or overflows.
bool ParseLong(std::string_view text, long long& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// The text of a string item (a shared string or an inline string): its
// text, or the texts of its rich-text runs; phonetic runs are left out.
UString ItemText(const pugi::xml_node& item) {
  std::string text;
  for (pugi::xml_node child : item.children()) {
    if (Is(child, "t")) {
      text += child.text().get();
    } else if (Is(child, "r")) {
      const pugi::xml_node t = Child(child, "t");
      text += t.text().get();
    }
  }
  return platform::FromUtf8(text);
}

// Splits a cell reference such as "C3" into row and column (from 1); false
// when it is no reference inside the sheet grid.
bool ParseCellRef(std::string_view ref, long long& row, long long& column) {
  std::size_t letters = 0;
  column = 0;
  while (letters < ref.size() && ref[letters] >= 'A' && ref[letters] <= 'Z') {
    column = column * kColumnRadix + (ref[letters] - 'A' + 1);
    ++letters;
  }
  if (letters == 0 || letters > kMaxColumnLetters || column > kMaxSheetColumn) return false;
  return ParseLong(ref.substr(letters), row) && row >= 1 && row <= kMaxSheetRow;
}

}  // namespace

struct XlsxWorkbook::Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip != nullptr) zip_discard(zip);
  }

  // Reads a part whole, at most kMaxPartBytes inflated; false with the
  // reason (`missing` tells a part that is not there).
  bool Read(const std::string& name, std::string& out, bool& missing, UString& error) const {
    out.clear();
    missing = false;
    const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    if (index < 0) {
      missing = true;
      error = u"the workbook has no part \"" + platform::FromUtf8(name) + u"\"";
      return false;
    }
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
      error = u"the workbook part \"" + platform::FromUtf8(name) + u"\" cannot be opened";
      return false;
    }
    bool ok = true;
    std::string chunk(kReadChunk, '\0');
    for (;;) {
      const zip_int64_t got = zip_fread(file, chunk.data(), chunk.size());
      if (got < 0) {
        error = u"the workbook part \"" + platform::FromUtf8(name) + u"\" is damaged";
        ok = false;
        break;
      }
      if (got == 0) break;
      if (out.size() + static_cast<std::size_t>(got) > kMaxPartBytes) {
        error = u"the workbook part \"" + platform::FromUtf8(name) + u"\" is too large";
        ok = false;
        break;
      }
      out.append(chunk.data(), static_cast<std::size_t>(got));
    }
    zip_fclose(file);
    if (!ok) out.clear();
    return ok;
  }

  // Reads and parses a part; false with the reason.
  bool Parse(const std::string& name, std::string& bytes, pugi::xml_document& doc, bool& missing,
             UString& error) const {
    if (!Read(name, bytes, missing, error)) return false;
    // No document type is parsed: entities it declares are never expanded.
    // A text of blanks alone (a rich-text run of one space) is kept.
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
      error = u"the workbook part \"" + platform::FromUtf8(name) + u"\" is not well-formed XML";
      return false;
    }
    return true;
  }
};

XlsxWorkbook::XlsxWorkbook() = default;
XlsxWorkbook::~XlsxWorkbook() = default;

bool XlsxWorkbook::Open(const std::string& path, UString& error) {
  m_archive = std::make_unique<Archive>();
  int code = 0;
  m_archive->zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (m_archive->zip == nullptr) {
    error = u"the workbook \"" + platform::FromUtf8(path) + u"\" cannot be opened as an .xlsx file";
    return false;
  }
  return ReadParts(error);
}

bool XlsxWorkbook::OpenBytes(const void* bytes, std::size_t size, UString& error) {
  m_archive = std::make_unique<Archive>();
  zip_error_t zerror;
  zip_error_init(&zerror);
  zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &zerror);
  if (source != nullptr) {
    m_archive->zip = zip_open_from_source(source, ZIP_RDONLY, &zerror);
    if (m_archive->zip == nullptr) zip_source_free(source);
  }
  zip_error_fini(&zerror);
  if (m_archive->zip == nullptr) {
    error = u"the bytes are no .xlsx workbook";
    return false;
  }
  return ReadParts(error);
}

bool XlsxWorkbook::ReadParts(UString& error) {
  try {
    std::string bytes;
    bool missing = false;
    pugi::xml_document workbook;
    if (!m_archive->Parse("xl/workbook.xml", bytes, workbook, missing, error)) return false;
    const pugi::xml_node root = workbook.document_element();
    const std::string date1904 = Attr(Child(root, "workbookPr"), "date1904");
    m_system1904 = date1904 == "1" || date1904 == "true";

    std::string relBytes;
    pugi::xml_document rels;
    if (!m_archive->Parse("xl/_rels/workbook.xml.rels", relBytes, rels, missing, error)) return false;
    for (pugi::xml_node sheet : Child(root, "sheets").children()) {
      if (!Is(sheet, "sheet")) continue;
      const std::string id = Attr(sheet, "id");
      std::string target;
      for (pugi::xml_node rel : rels.document_element().children()) {
        if (Is(rel, "Relationship") && id == Attr(rel, "Id")) target = Attr(rel, "Target");
      }
      if (target.empty()) {
        error = u"the workbook names a sheet without a part";
        return false;
      }
      target = target[0] == '/' ? target.substr(1) : "xl/" + target;
      m_sheetNames.push_back(platform::FromUtf8(Attr(sheet, "name")));
      m_sheetParts.push_back(target);
    }
    if (m_sheetNames.empty()) {
      error = u"the workbook has no worksheet";
      return false;
    }

    std::string styleBytes;
    pugi::xml_document styles;
    if (m_archive->Parse("xl/styles.xml", styleBytes, styles, missing, error)) {
      const pugi::xml_node sheet = styles.document_element();
      std::vector<std::pair<long long, int>> custom;
      for (pugi::xml_node format : Child(sheet, "numFmts").children()) {
        long long id = 0;
        if (Is(format, "numFmt") && ParseLong(Attr(format, "numFmtId"), id))
          custom.emplace_back(id, static_cast<int>(FormatCodeKind(Attr(format, "formatCode"))));
      }
      for (pugi::xml_node xf : Child(sheet, "cellXfs").children()) {
        if (!Is(xf, "xf")) continue;
        long long id = 0;
        int kind = static_cast<int>(NumberKind::kNumber);
        if (ParseLong(Attr(xf, "numFmtId"), id)) {
          const auto found =
              std::find_if(custom.begin(), custom.end(), [&](const auto& c) { return c.first == id; });
          kind = found != custom.end()
                     ? found->second
                     : static_cast<int>(BuiltInNumberKind(
                           static_cast<int>(std::clamp<long long>(id, -1, std::numeric_limits<int>::max()))));
        }
        m_styleKinds.push_back(kind);
      }
    } else if (!missing) {
      return false;
    }

    std::string stringBytes;
    pugi::xml_document strings;
    if (m_archive->Parse("xl/sharedStrings.xml", stringBytes, strings, missing, error)) {
      for (pugi::xml_node item : strings.document_element().children()) {
        if (Is(item, "si")) m_sharedStrings.push_back(ItemText(item));
      }
    } else if (!missing) {
      return false;
    }
    error.clear();
    return true;
  } catch (const std::bad_alloc&) {
    error = u"the workbook is too large to read";
    return false;
  }
}

const std::vector<UString>& XlsxWorkbook::SheetNames() const {
  return m_sheetNames;
}

bool XlsxWorkbook::ReadSheet(std::size_t index, SheetGrid& grid, UString& error) {
  if (m_archive == nullptr || index >= m_sheetParts.size()) {
    error = u"the workbook has no such sheet";
    return false;
  }
  try {
    std::string bytes;
    bool missing = false;
    pugi::xml_document sheet;
    if (!m_archive->Parse(m_sheetParts[index], bytes, sheet, missing, error)) return false;
    std::vector<SheetCell> cells;
    long long rowNumber = 0;
    for (pugi::xml_node row : Child(sheet.document_element(), "sheetData").children()) {
      if (!Is(row, "row")) continue;
      const char* r = Attr(row, "r");
      if (*r != '\0') {
        if (!ParseLong(r, rowNumber) || rowNumber < 1 || rowNumber > kMaxSheetRow) {
          error = u"the sheet has a row number out of range";
          return false;
        }
      } else if (++rowNumber > kMaxSheetRow) {
        error = u"the sheet has too many rows";
        return false;
      }
      long long column = 0;
      for (pugi::xml_node c : row.children()) {
        if (!Is(c, "c")) continue;
        const char* ref = Attr(c, "r");
        long long cellRow = rowNumber;
        if (*ref != '\0') {
          if (!ParseCellRef(ref, cellRow, column)) {
            error = u"the sheet has a cell reference out of range";
            return false;
          }
        } else if (++column > kMaxSheetColumn) {
          error = u"the sheet has too many columns";
          return false;
        }
        const std::string_view type = Attr(c, "t");
        const char* value = Child(c, "v").text().get();
        UString text;
        if (type == "s") {
          long long at = -1;
          if (!ParseLong(value, at) || at < 0 || static_cast<std::size_t>(at) >= m_sharedStrings.size()) {
            error = u"the sheet refers to a shared string that does not exist";
            return false;
          }
          text = m_sharedStrings[static_cast<std::size_t>(at)];
        } else if (type == "inlineStr") {
          text = ItemText(Child(c, "is"));
        } else if (type == "b") {
          text = std::strcmp(value, "1") == 0 ? u"TRUE" : u"FALSE";
        } else if (type == "str" || type == "e" || type == "d") {
          text = platform::FromUtf8(value);
        } else if (*value != '\0') {
          double number = 0;
          const std::size_t length = std::strlen(value);
          const auto parsed = std::from_chars(value, value + length, number);
          long long style = 0;
          const bool styled = ParseLong(Attr(c, "s"), style) && style >= 0 &&
                              static_cast<std::size_t>(style) < m_styleKinds.size();
          const auto kind = styled ? static_cast<NumberKind>(m_styleKinds[static_cast<std::size_t>(style)])
                                   : NumberKind::kNumber;
          if (parsed.ec != std::errc() || parsed.ptr != value + length) {
            text = platform::FromUtf8(value);
          } else if (kind == NumberKind::kNumber) {
            text = NumberText(number);
          } else {
            text = DateSerialText(number, kind, m_system1904);
          }
        }
        if (text.empty()) continue;
        if (cells.size() >= kMaxSheetCells) {
          error = u"the sheet has too many cells";
          return false;
        }
        cells.push_back(SheetCell{cellRow, column, std::move(text)});
      }
    }
    return BuildSheetGrid(m_sheetNames[index], cells, grid, error);
  } catch (const std::bad_alloc&) {
    error = u"the sheet is too large to read";
    return false;
  }
}
