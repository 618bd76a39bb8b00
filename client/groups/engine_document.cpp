#include "client/groups/engine_document.h"

#include "engine/api/korvane.h"

CTqzEngineDocument::~CTqzEngineDocument() {
  Close();
}

bool CTqzEngineDocument::OpenXml(platform::UStringView xml, bool load_data) {
  Close();
  const std::u16string text(xml);
  int handle = 0;
  if (KVZOpenDownloadedXMLW(text.c_str(), &handle, load_data ? 1 : 0) != KVZ_OK || handle <= 0) return false;
  m_handle = handle;
  return true;
}

void CTqzEngineDocument::Close() {
  if (m_handle > 0) KVZCloseDocument(m_handle);
  m_handle = 0;
}

bool CTqzEngineDocument::SetId(platform::UStringView id) {
  const std::u16string text(id);
  return is_open() && KVZSetDocumentIDW(m_handle, text.c_str()) == KVZ_TRUE;
}

bool CTqzEngineDocument::GetXml(std::u16string& xml) const {
  if (!is_open()) return false;
  std::u16string text;
  if (KVZGetDocumentXMLCPPW(m_handle, text) != KVZ_OK) return false;
  xml = std::move(text);
  return true;
}

bool CTqzEngineDocument::GetLabelSize(std::int32_t& width, std::int32_t& height) const {
  if (!is_open()) return false;
  int page_kind = 0, label_width = 0, label_height = 0, columns = 0, rows = 0;
  if (KVZGetDocumentFormat(m_handle, &page_kind, &label_width, &label_height, &columns, &rows) != KVZ_OK)
    return false;
  width = label_width;
  height = label_height;
  return true;
}
