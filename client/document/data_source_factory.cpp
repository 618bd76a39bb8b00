/*
 * Parses a data-connection definition as XML and picks a text or workbook record source from the
 * root element's filetype attribute. The chosen source then reads its own settings from that root.
 * A text that does not parse, has no root or names an unknown file type gives null, and in those
 * cases no source is built.
 */
#include "client/document/data_source_factory.h"

#include <pugixml.hpp>
#include <string>

#include "engine/core/xml_helpers.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"

namespace {

// The file types a definition names.
constexpr char16_t kTextFileType[] = u"Text";
constexpr char16_t kWorkbookFileType[] = u"Excel";

}  // namespace

std::unique_ptr<CMVDatabase> CreateDatabaseFromXml(platform::UStringView definition) {
  const std::string text = platform::ToUtf8(definition);
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return nullptr;
  const pugi::xml_node root = document.document_element();
  if (!root) return nullptr;
  const platform::UString file_type = XmlAttrText(root, "filetype");
  std::unique_ptr<CMVDatabase> source;
  // Matching ignores case, so "text" picks the text source just as "Text" does.
  if (platform::EqualsNoCase(file_type, kTextFileType)) {
    source = std::make_unique<CMVTextDatabase>();
  } else if (platform::EqualsNoCase(file_type, kWorkbookFileType)) {
    source = std::make_unique<CMVExcelDatabase>();
  } else {
    return nullptr;
  }
  source->ReadDefinition(root);
  return source;
}
