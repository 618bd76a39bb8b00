// The common base of the record sources and their definition XML.
#include "engine/records/record_source.h"

#include <algorithm>
#include <exception>

#include "engine/core/xml_helpers.h"

using platform::UString;
using platform::UStringView;

// The callback runs only when the percentage rises above the one shown last. m_shown starts at -1,
// so even a first report of 0 reaches it.
bool RecordProgressReporter::Report(int rows, long long done, long long total) {
  if (m_progress == nullptr || !*m_progress) return true;
  // Rounded to the nearest percent and capped at 100: done 1 of total 3 gives (100 + 1) / 3 = 33.
  // A total of zero or less counts as finished (100) and is never divided by.
  const int percent = total <= 0 ? 100 : static_cast<int>(std::min(100LL, (done * 100 + total / 2) / total));
  // A repeated or lower percentage answers true without calling the owner.
  if (percent <= m_shown) return true;
  m_shown = percent;
  return (*m_progress)(rows, percent);
}

CMVDatabase::~CMVDatabase() = default;

bool CMVDatabase::StartFileOperation(UStringView fileName, int flags) {
  m_lastError.clear();
  // Fails before any file is touched, with the reason in m_lastError.
  if (fileName.empty() || (flags & kAskForFile) != 0) {
    m_lastError = u"no file is named, and the engine has no file dialog to ask for one";
    return false;
  }
  return true;
}

void CMVDatabase::Clear() {
  m_records.RemoveAllRows();
  m_records.columns.clear();
}

bool CMVDatabase::ImportFile(UStringView, CMVFieldTable*, const RecordProgress*, int, int) {
  return false;
}

bool CMVDatabase::Import(CMVFieldTable* table, const RecordProgress* progress, int maxRows, int flags) {
  // The name is copied: a successful import replaces m_fileName.
  const UString name = m_fileName;
  return ImportFile(name, table, progress, maxRows, flags);
}

bool CMVDatabase::Export(UStringView, const CMVFieldTable*, const RecordProgress*,
                         const CMVDatabaseFieldList*, int) {
  return false;
}

bool CMVDatabase::ReadDefinition(pugi::xml_node) {
  return false;
}

bool CMVDatabase::WriteDefinition(pugi::xml_document&, pugi::xml_node) {
  return false;
}

bool CMVDatabase::GetDefinitionXml(UString& xml) {
  try {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("mvdbsfile");
    // Its result is not checked: a source that writes no attributes still yields the bare
    // "mvdbsfile" element.
    WriteDefinition(document, element);
    xml = platform::FromUtf8(XmlDocumentText(document, false));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

UString CMVDatabase::FileNamePart(UStringView path) {
  // "C:\data\list.txt" gives "list.txt". A path without these characters comes back whole, and one
  // ending in a separator gives an empty name.
  const std::size_t at = path.find_last_of(u"/:\\");
  return UString(at == UStringView::npos ? path : path.substr(at + 1));
}

void CMVDatabase::WriteLineAttributes(pugi::xml_node element) const {
  XmlSetIntAttr(element, "startline", m_startLine);
  XmlSetAttr(element, "firstlfname", m_firstLineNames ? u"1" : u"0");
}

void CMVDatabase::ReadCommonAttributes(pugi::xml_node element) {
  XmlReadStringAttr(element, "filename", m_fileName);
  int value = 0;
  // A missing attribute leaves the setting unchanged. For "firstlfname", any nonzero number means
  // true.
  if (XmlReadIntAttr(element, "startline", value)) m_startLine = value;
  if (XmlReadIntAttr(element, "firstlfname", value)) m_firstLineNames = value != 0;
}
