// One entry of the client's recent list: a template the member printed,
// with its title, the XML context that names the template and the time of
// the last print. It reads itself from a row the local store answers (or
// from a JSON row) and keeps the template id inside its context as the XML
// "<item id="..."/>", so that the list can hold other kinds of entries later
// without a change of schema.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

#include "engine/core/xml_helpers.h"
#include "engine/service/field_table.h"
#include "engine/service/json_records.h"
#include "platform/text/ustring.h"

// The common base of the client's table records; it carries nothing.
class CMVDataTableBase {
 public:
  virtual ~CMVDataTableBase() = default;
};

class CTqzRecentItem : public CMVDataTableBase, public CJsonClassBase, public CXmlFileBase {
 public:
  CTqzRecentItem() = default;
  ~CTqzRecentItem() override = default;

  // Reads "ID" as an integer and "cTitle", "cContext", "dUpdatetime" as
  // texts; members that are missing or of another kind leave the field.
  void FromJson(Json::Value value) override;
  // The four columns of those names (case ignored) of one record-set row.
  void FromRecord(const CMVFieldTable& table, int row);
  // A record-set result: FromRecord of that row; a JSON result: FromJson of
  // that element of the array; anything else reads nothing.
  void FromResult(const CMVDataResult& result, int row);

  // The context's root element: its "id" attribute becomes the template id
  // (0; -1 when the element has no such attribute).
  int ReadElement(pugi::xml_node root) override;
  // Writes the template id as the "id" attribute (0).
  int WriteElement(pugi::xml_document& document, pugi::xml_node root) override;

  // The text of an entry state: 0 "停用", 1 "启用", any other "未知状态".
  virtual platform::UString GetStateText(int state) const;

  // Sets the template id and rebuilds the context from it; false (nothing
  // changed) when the XML cannot be built.
  bool SetTemplateId(platform::UStringView template_id);
  // Reads the template id back from the context; false (template id
  // untouched) when the context is no XML or names no id.
  bool ReadTemplateId();

  std::int32_t m_id = 0;
  platform::UString m_title;
  platform::UString m_context;
  platform::UString m_updateTime;
  platform::UString m_templateId;
};
