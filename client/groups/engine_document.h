// One label template opened in the engine for as long as this object holds
// it: the template dialogs open a template's XML to preview it, to stamp a
// new id into it or to read its label size, and the handle is closed on
// every path out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/ustring.h"

class CTqzEngineDocument {
 public:
  CTqzEngineDocument() = default;
  // Closes the document still open.
  ~CTqzEngineDocument();
  CTqzEngineDocument(const CTqzEngineDocument&) = delete;
  CTqzEngineDocument& operator=(const CTqzEngineDocument&) = delete;

  // Closes the document open now, then opens the XML (with the template's
  // own data connection when load_data is set); false, and no document,
  // when the engine gives no handle. The XML is a template the service
  // sent or the cache kept: someone else wrote it, so it opens fenced in
  // as the engine's own fetches do (its files only from the user's
  // folders).
  bool OpenXml(platform::UStringView xml, bool load_data);
  // Closes the document; nothing without one.
  void Close();
  // Gives the document a new template id; false without a document or
  // when the engine refuses.
  bool SetId(platform::UStringView id);
  // The document's XML into xml; false (xml untouched) without a document
  // or when the engine cannot build it.
  bool GetXml(std::u16string& xml) const;
  // The label width and height (0.01 mm); false (both untouched) without a
  // document or when the engine gives no format.
  bool GetLabelSize(std::int32_t& width, std::int32_t& height) const;

  int handle() const { return m_handle; }
  bool is_open() const { return m_handle > 0; }

 private:
  int m_handle = 0;
};
