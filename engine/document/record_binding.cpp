// Record sources bound to a document: a caller's source supplying the
// records, the table of named-variable values, and the data connection
// described as a record source definition.
#include <memory>

#include "engine/core/xml_helpers.h"
#include "engine/document/document.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"

using platform::UString;
using platform::UStringView;

namespace {

// Piece `index` of a text split at `sep`, read as a decimal integer.
int PieceInt(UStringView text, int index, char16_t sep) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t at = text.find(sep, start);
    if (at == UStringView::npos) return 0;
    start = at + 1;
  }
  return platform::Wtoi(text.substr(start, text.find(sep, start) - start));
}

// The separator kinds of a data connection's text parameter, as a record
// source's field mode and separator.
constexpr int kCommaKind = 0;
constexpr int kTabKind = 1;
constexpr int kQuotedCommaKind = 2;

// The data connection kind of an ODBC table, and the file type its
// definition names.
constexpr int kOdbcConnection = 0;
constexpr char kOdbcFileType[] = "ODBC";

constexpr char kDefinitionElement[] = "mvdbsfile";

// The text of a definition whose element says why the load failed.
UString WithLoadError(const pugi::xml_document& document, pugi::xml_node element, const UString& reason) {
  XmlSetAttr(element, kLoadErrorAttribute, reason);
  return platform::FromUtf8(XmlDocumentText(document, false));
}

}  // namespace

bool CMVDocument::SetRecordSource(CMVDatabase* source, bool owned) {
  // The source bound now may be the one the document owns already: it must
  // survive the release.
  if (source != nullptr && m_ownedRecordSource.get() == source) (void)m_ownedRecordSource.release();
  ReleaseBoundData();
  if (source == nullptr) return true;
  m_recordSource = source;
  if (owned) m_ownedRecordSource.reset(source);
  const CMVFieldTable& records = source->Records();
  m_recordCount = records.GetRowCount();
  const CMVFieldRow* first = records.GetRow(0);
  m_columnCount = first != nullptr ? first->GetSize() : 0;
  return true;
}

bool CMVDocument::SetNamedVarTable(CMVDatabase* table, bool owned) {
  // A table handed over again as owned must not be deleted before it is
  // kept: it is released from the old holder first.
  if (m_ownedNamedVarTable.get() == table) (void)m_ownedNamedVarTable.release();
  m_ownedNamedVarTable.reset();
  m_namedVarTable = table;
  if (owned) m_ownedNamedVarTable.reset(table);
  return true;
}

int CMVDocument::FindNamedVarColumn(UStringView name) const {
  return m_namedVarTable != nullptr ? m_namedVarTable->Records().FindField(name) : -1;
}

bool CMVDocument::GetNamedVarFieldText(int row, int column, UString& text) const {
  return m_namedVarTable != nullptr && m_namedVarTable->Records().GetFieldText(row, column, text);
}

bool CMVDocument::GetDataSourceDefinition(UString& xml) const {
  std::unique_ptr<CMVDatabase> source;
  const CDatabaseFormat& db = m_databaseFormat;
  if (db.m_type == kOdbcConnection) {
    // No record source reads a table, so a table that loaded has no
    // definition; one that did not says why as a file does, without the
    // connection text (it may hold a password).
    if (m_boundDataError.empty()) return false;
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(kDefinitionElement);
    element.append_attribute("filetype") = kOdbcFileType;
    xml = WithLoadError(document, element, m_boundDataError);
    return true;
  }
  if (db.m_type == 1) {
    auto text = std::make_unique<CMVTextDatabase>();
    text->m_fileName = db.m_textFile;
    text->m_firstLineNames = PieceInt(db.m_textParameter, 1, u'|') == 0;
    switch (PieceInt(db.m_textParameter, 2, u'|')) {
      case kCommaKind:
        text->m_separator = ',';
        break;
      case kTabKind:
        text->m_separator = '\t';
        break;
      case kQuotedCommaKind:
        text->m_fieldMode = CMVTextDatabase::kSeparatorAndQuotes;
        text->m_separator = ',';
        break;
      default:
        break;  // the source's own defaults
    }
    source = std::move(text);
  } else if (db.m_type == 2) {
    auto sheet = std::make_unique<CMVExcelDatabase>();
    sheet->m_fileName = db.m_sheetFile;
    // The sheet the connection reads, so that a source built from the
    // definition reads the same one.
    sheet->m_sheetName = db.m_table;
    sheet->m_firstLineNames = PieceInt(db.m_sheetParameter, 0, u'\n') == 0;
    source = std::move(sheet);
  } else {
    return false;
  }
  if (source->m_fileName.empty()) return false;
  if (m_boundDataError.empty()) return source->GetDefinitionXml(xml);
  // A load that failed says why here, since opening the template succeeds
  // all the same; a source built from the definition leaves it aside.
  pugi::xml_document document;
  pugi::xml_node element = document.append_child(kDefinitionElement);
  source->WriteDefinition(document, element);
  xml = WithLoadError(document, element, m_boundDataError);
  return true;
}
