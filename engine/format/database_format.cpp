#include "engine/format/database_format.h"

#include <vector>

#include "engine/core/xml_helpers.h"
#include "engine/core/xml_records.h"

using platform::UString;
using platform::UStringView;

namespace {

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
  XmlNamesCheck names = kXmlNamesUnchecked;
  return ReadXml(element, names);
}

int CDatabaseFormat::ReadXml(pugi::xml_node element, XmlNamesCheck& names) {
  names = kXmlNamesUnchecked;
  pugi::xml_node connection = XmlChildNoCase(element, "Connection");
  if (!connection) return 0;
  // The connection's attributes in one pass.
  enum Name { kType, kTable, kConfig, kColout, kFile, kParameter };
  static constexpr const char* kNames[] = {"type", "table", "config", "colout", "file", "parameter"};
  const XmlAttributesByName found(connection, kNames);
  XmlReadIntAttr(found[kType], m_type);
  XmlReadStringAttr(found[kTable], m_table);
  XmlReadStringAttr(found[kConfig], m_config);
  XmlReadStringAttr(found[kColout], m_colout);
  switch (m_type) {
    case 0:
      XmlReadStringAttr(found[kFile], m_odbcFile);
      break;
    case 1:
      XmlReadStringAttr(found[kFile], m_textFile);
      XmlReadStringAttr(found[kParameter], m_textParameter);
      break;
    case 2:
      XmlReadStringAttr(found[kFile], m_sheetFile);
      XmlReadStringAttr(found[kParameter], m_sheetParameter);
      break;
    default:
      break;
  }
  pugi::xml_node fields = XmlChild(connection, "fields");
  if (!fields) return -1;
  // Seen whole: the element's and the connection's names, and the fields
  // with nothing below them, and nothing else below but text.
  bool repeated = found.OwnNames() == kXmlNameRepeated;
  // Whether `parent` holds nothing that carries names but `read`.
  const auto onlyChild = [](pugi::xml_node parent, pugi::xml_node read) {
    for (pugi::xml_node child = XmlFirstChild(parent); !XmlHandleIsEmpty(child);
         child = XmlNextSibling(child)) {
      if (child != read && !XmlNodeHoldsNoNames(child)) return false;
    }
    return true;
  };
  bool seenAll = found.OwnNames() == kXmlNamesUnique && XmlAttributesUnique(element) &&
                 XmlAttributesUnique(fields) && onlyChild(element, connection) &&
                 onlyChild(connection, fields);
  for (pugi::xml_node field = XmlFirstChild(fields); !XmlHandleIsEmpty(field);
       field = XmlNextSibling(field)) {
    if (XmlNodeType(field) != pugi::node_element || !XmlNameIs(field, "field")) {
      seenAll &= XmlNodeHoldsNoNames(field);
      continue;
    }
    static constexpr const char* kFieldNames[] = {"id", "name"};
    const XmlAttributesByName fieldAttributes(field, kFieldNames);
    repeated |= fieldAttributes.OwnNames() == kXmlNameRepeated;
    seenAll &= XmlHandleIsEmpty(XmlFirstChild(field)) && fieldAttributes.OwnNames() == kXmlNamesUnique;
    if (!m_fields.empty()) m_fields += u'\n';
    m_fields += XmlAttrText(fieldAttributes[0]);
    m_fields += u'\r';
    m_fields += XmlAttrText(fieldAttributes[1]);
  }
  if (repeated) {
    names = kXmlNameRepeated;
  } else if (seenAll) {
    names = kXmlNamesUnique;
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
  for (UStringView line : Split(m_fields, u'\n')) {
    std::size_t cr = line.find(u'\r');
    if (cr == UStringView::npos) continue;  // no name
    UStringView id = line.substr(0, cr);
    UStringView name = line.substr(cr + 1);
    name = name.substr(0, name.find(u'\r'));
    if (name.empty()) continue;
    pugi::xml_node field = fields.append_child("field");
    XmlSetAttr(field, "id", id);
    XmlSetAttr(field, "name", name);
  }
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

void CSameColumnRule::Parse(UStringView text) {
  std::vector<UStringView> items = Split(text, u',');
  auto item = [&](std::size_t i) { return i < items.size() ? items[i] : UStringView(); };
  m_enabled = platform::Wtoi(item(0));
  m_fieldName = UString(item(1));
  m_fieldIndex = platform::Wtoi(item(2));
  m_unused = platform::Wtoi(item(3));
  m_firstFromCopies = platform::Wtoi(item(4));
}
