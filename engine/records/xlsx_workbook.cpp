// The .xlsx reader: libzip for the archive; pugixml for the small parts
// (workbook, relationships, styles), XML events for the shared strings and
// the sheets.
#include "engine/records/xlsx_workbook.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <pugixml.hpp>

#include "engine/records/sheet_cell_text.h"
#include "engine/records/workbook_library.h"
#include "engine/records/xlsx_sheet_events.h"
#include "engine/records/xml_part_stream.h"

using platform::UString;

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The piece of a streamed part inflated and parsed at a time.
constexpr std::size_t kStreamChunk = 256 * 1024;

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

}  // namespace

struct XlsxWorkbook::Archive {
  explicit Archive(const ZipCalls& calls) : lib(calls) {}
  ~Archive() {
    if (zip != nullptr) lib.discard(zip);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  const ZipCalls& lib;
  zip_t* zip = nullptr;

  // What a consumer of inflated pieces says: go on, stop early (the piece
  // was the last one wanted) or fail (the reason is set).
  enum class Piece { kMore, kEnough, kFailed };

  // Inflates a part piece by piece, at most kMaxPartBytes in all (a zip
  // bomb stops there, whatever the archive's header claims): `buffer(size)`
  // gives room for the next piece, `take(got, done, total)` consumes it (got
  // 0 after the last one; `total` is the size the archive declares). False
  // with the reason (`missing` tells a part that is not there).
  template <typename Buffer, typename Take>
  bool Inflate(const std::string& name, std::size_t chunk, bool& missing, UString& error, Buffer buffer,
               Take take) const {
    missing = false;
    const zip_int64_t index = lib.name_locate(zip, name.c_str(), 0);
    if (index < 0) {
      missing = true;
      error = u"the workbook has no part \"" + platform::FromUtf8(name) + u"\"";
      return false;
    }
    zip_stat_t stat;
    lib.stat_init(&stat);
    const bool sized = lib.stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
                       (stat.valid & ZIP_STAT_SIZE) != 0;
    const long long total =
        sized ? static_cast<long long>(std::min<zip_uint64_t>(stat.size, kMaxPartBytes)) : 0;
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        lib.fopen_index(zip, static_cast<zip_uint64_t>(index), 0), lib.fclose);
    if (file == nullptr) {
      error = u"the workbook part \"" + platform::FromUtf8(name) + u"\" cannot be opened";
      return false;
    }
    std::size_t done = 0;
    for (;;) {
      char* room = buffer(chunk);
      if (room == nullptr) throw std::bad_alloc();
      const zip_int64_t got = lib.fread(file.get(), room, chunk);
      if (got < 0) {
        error = u"the workbook part \"" + platform::FromUtf8(name) + u"\" is damaged";
        return false;
      }
      if (static_cast<std::size_t>(got) > kMaxPartBytes - done) {
        error = u"the workbook part \"" + platform::FromUtf8(name) + u"\" is too large";
        return false;
      }
      done += static_cast<std::size_t>(got);
      const Piece piece = take(static_cast<std::size_t>(got), static_cast<long long>(done), total);
      if (piece != Piece::kMore || got == 0) return piece != Piece::kFailed;
    }
  }

  // Reads a part whole; false with the reason.
  bool Read(const std::string& name, std::string& out, bool& missing, UString& error) const {
    out.clear();
    std::string chunk;
    const bool ok = Inflate(
        name, kReadChunk, missing, error,
        [&](std::size_t size) {
          chunk.resize(size);
          return chunk.data();
        },
        [&](std::size_t got, long long, long long) {
          out.append(chunk.data(), got);
          return Piece::kMore;
        });
    if (!ok) out.clear();
    return ok;
  }

  // Reads a part as a stream of XML events for the handler, telling the
  // progress (which may stop it early) after each piece; false with the
  // reason.
  bool Stream(const std::string& name, XmlStreamHandler& handler, const SheetProgress* progress,
              bool& missing, UString& error) const {
    XmlStreamParser parser(handler);
    return Inflate(
        name, kStreamChunk, missing, error, [&](std::size_t size) { return parser.Buffer(size); },
        [&](std::size_t got, long long done, long long total) {
          if (!parser.Parse(got, got == 0)) {
            error = handler.Failed()
                        ? parser.Error()
                        : u"the workbook part \"" + platform::FromUtf8(name) + u"\" is " + parser.Error();
            return Piece::kFailed;
          }
          if (got > 0 && progress != nullptr && *progress && !(*progress)(done, std::max(done, total)))
            return Piece::kEnough;
          return Piece::kMore;
        });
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

bool XlsxWorkbook::StartArchive(UString& error) {
  std::string unloaded;
  const WorkbookCalls* calls = WorkbookLibrary(&unloaded);
  if (calls == nullptr) {
    error = u"no .xlsx workbook can be read: " + platform::FromUtf8(unloaded);
    return false;
  }
  m_archive = std::make_unique<Archive>(calls->zip);
  return true;
}

bool XlsxWorkbook::Open(const std::string& path, UString& error) {
  if (!StartArchive(error)) return false;
  int code = 0;
  m_archive->zip = m_archive->lib.open(path.c_str(), ZIP_RDONLY, &code);
  if (m_archive->zip == nullptr) {
    error = u"the workbook \"" + platform::FromUtf8(path) + u"\" cannot be opened as an .xlsx file";
    return false;
  }
  return ReadParts(error);
}

bool XlsxWorkbook::OpenBytes(const void* bytes, std::size_t size, UString& error) {
  if (!StartArchive(error)) return false;
  const ZipCalls& zip = m_archive->lib;
  zip_error_t zerror;
  zip.error_init(&zerror);
  zip_source_t* source = zip.source_buffer_create(bytes, size, 0, &zerror);
  if (source != nullptr) {
    m_archive->zip = zip.open_from_source(source, ZIP_RDONLY, &zerror);
    if (m_archive->zip == nullptr) zip.source_free(source);
  }
  zip.error_fini(&zerror);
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

    if (!ReadStyles(error) || !ReadSharedStrings(error)) return false;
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

bool XlsxWorkbook::ReadStyles(UString& error) {
  bool missing = false;
  std::string bytes;
  pugi::xml_document styles;
  if (!m_archive->Parse("xl/styles.xml", bytes, styles, missing, error)) return missing;
  const pugi::xml_node sheet = styles.document_element();
  std::vector<std::pair<long long, int>> custom;
  for (pugi::xml_node format : Child(sheet, "numFmts").children()) {
    long long id = 0;
    if (Is(format, "numFmt") && ParseWholeNumber(Attr(format, "numFmtId"), id))
      custom.emplace_back(id, static_cast<int>(FormatCodeKind(Attr(format, "formatCode"))));
  }
  for (pugi::xml_node xf : Child(sheet, "cellXfs").children()) {
    if (!Is(xf, "xf")) continue;
    long long id = 0;
    int kind = static_cast<int>(NumberKind::kNumber);
    if (ParseWholeNumber(Attr(xf, "numFmtId"), id)) {
      const auto found =
          std::find_if(custom.begin(), custom.end(), [&](const auto& c) { return c.first == id; });
      kind = found != custom.end() ? found->second
                                   : static_cast<int>(BuiltInNumberKind(static_cast<int>(
                                         std::clamp<long long>(id, -1, std::numeric_limits<int>::max()))));
    }
    m_styleKinds.push_back(kind);
  }
  return true;
}

bool XlsxWorkbook::ReadSharedStrings(UString& error) {
  XlsxSharedStringsHandler handler(m_sharedStrings, m_limits);
  bool missing = false;
  return m_archive->Stream("xl/sharedStrings.xml", handler, nullptr, missing, error) || missing;
}

bool XlsxWorkbook::ReadSheet(std::size_t index, SheetRowsBuilder& rows, const SheetProgress* progress,
                             UString& error) {
  if (m_archive == nullptr || index >= m_sheetParts.size()) {
    error = u"the workbook has no such sheet";
    return false;
  }
  try {
    const XlsxSheetContext context{m_sharedStrings, m_styleKinds, m_system1904, m_limits};
    XlsxSheetHandler handler(context, rows);
    bool missing = false;
    if (!m_archive->Stream(m_sheetParts[index], handler, progress, missing, error)) return false;
    return rows.Finish(error);
  } catch (const std::bad_alloc&) {
    error = u"the sheet is too large to read";
    return false;
  }
}
