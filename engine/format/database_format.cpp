/*
 * Reads and writes a document's data-source description on a "Connection" element, and parses the
 * comma-separated same-column rule. ReadXml takes the shared attributes, then the file attributes
 * that m_type selects, and packs each "field" child into m_fields as id, CR, name, with LF between
 * entries. WriteXml uses Split to turn that text back into "field" children, and Parse uses the
 * same Split on commas.
 */
#include "engine/format/database_format.h"

#include <vector>

#include "engine/core/xml_helpers.h"

using platform::UString;
using platform::UStringView;

namespace {

// Keeps empty pieces, so n separators always give n+1 parts and empty text gives one empty part:
// "a,,b" on ',' gives "a", "", "b".
std::vector<UStringView> Split(UStringView text, char16_t separator) {
  std::vector<UStringView> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    if (at == UStringView::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

int CDatabaseFormat::ReadXml(pugi::xml_node element) {
  pugi::xml_node connection = XmlChildNoCase(element, "Connection");
  // Without a "Connection" child nothing changes and the read still counts as a success.
  if (!connection) return 0;
  XmlReadIntAttr(connection, "type", m_type);
  XmlReadStringAttr(connection, "table", m_table);
  XmlReadStringAttr(connection, "config", m_config);
  XmlReadStringAttr(connection, "colout", m_colout);
  // A type outside 0 to 2 reads no file or parameter.
  switch (m_type) {
    case 0:
      XmlReadStringAttr(connection, "file", m_odbcFile);
      break;
    case 1:
      XmlReadStringAttr(connection, "file", m_textFile);
      XmlReadStringAttr(connection, "parameter", m_textParameter);
      break;
    case 2:
      XmlReadStringAttr(connection, "file", m_sheetFile);
      XmlReadStringAttr(connection, "parameter", m_sheetParameter);
      break;
    default:
      break;
  }
  pugi::xml_node fields = connection.child("fields");
  if (!fields) return -1;
  // Entries are appended to m_fields as it already stands; the LF goes in only when m_fields is
  // not empty, so no leading separator.
  for (pugi::xml_node field = fields.first_child(); field; field = field.next_sibling()) {
    // Text, comment and other non-element nodes, and elements not named "field", are skipped.
    if (field.type() != pugi::node_element || !XmlNameIs(field, "field")) continue;
    if (!m_fields.empty()) m_fields += u'\n';
    m_fields += XmlAttrText(field, "id");
    m_fields += u'\r';
    m_fields += XmlAttrText(field, "name");
  }
  return 0;
}

int CDatabaseFormat::WriteXml(pugi::xml_node element) const {
  XmlSetAttr(element, "version", u"1.0");
  pugi::xml_node connection = element.append_child("Connection");
  XmlSetIntAttr(connection, "type", m_type);
  XmlSetAttr(connection, "table", m_table);
  XmlSetAttr(connection, "colout", m_colout);
  pugi::xml_node fields = connection.append_child("fields");
  // m_fields "3\rCode\n\n7\r" writes only the field with id 3: the empty line has no CR and the
  // last line has no name.
  for (UStringView line : Split(m_fields, u'\n')) {
    std::size_t cr = line.find(u'\r');
    if (cr == UStringView::npos) continue;  // no name
    UStringView id = line.substr(0, cr);
    UStringView name = line.substr(cr + 1);
    // A second CR ends the name, so "3\rName\rx" writes id "3", name "Name"; an empty id is still
    // written.
    name = name.substr(0, name.find(u'\r'));
    if (name.empty()) continue;
    pugi::xml_node field = fields.append_child("field");
    XmlSetAttr(field, "id", id);
    XmlSetAttr(field, "name", name);
  }
  // The written attribute order is type, table, colout, config, then the type's file attributes.
  XmlSetAttr(connection, "config", m_config);
  switch (m_type) {
    case 0:
      XmlSetAttr(connection, "file", m_odbcFile);
      break;
    case 1:
      XmlSetAttr(connection, "file", m_textFile);
      XmlSetAttr(connection, "parameter", m_textParameter);
      break;
    case 2:
      XmlSetAttr(connection, "file", m_sheetFile);
      XmlSetAttr(connection, "parameter", m_sheetParameter);
      break;
    default:
      break;
  }
  return 0;
}

// Items past the fifth are ignored; "1,Code,2,0,1" gives enabled 1, name "Code", index 2, unused
// 0, first from copies 1.
void CSameColumnRule::Parse(UStringView text) {
  std::vector<UStringView> items = Split(text, u',');
  auto item = [&](std::size_t i) { return i < items.size() ? items[i] : UStringView(); };
  m_enabled = platform::Wtoi(item(0));
  m_fieldName = UString(item(1));
  m_fieldIndex = platform::Wtoi(item(2));
  m_unused = platform::Wtoi(item(3));
  m_firstFromCopies = platform::Wtoi(item(4));
}
