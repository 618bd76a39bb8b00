// The client's template record: a template of the print list, of the
// member's own templates or of a group, as the web service sends it. It
// extends the engine's template base record with the fields the client's
// template procedures carry (category, group, link to a group template,
// label size) and reads itself from a JSON row or a record-set row.
#pragma once

#include <cstdint>

#include "engine/service/template_items.h"
#include "platform/text/ustring.h"

// State of a template that is switched off.
inline constexpr std::int32_t kTemplateStateDisabled = 0;

class CTqzTemplateItem : public CTemplateBaseItem {
 public:
  // Reads the base fields, then "Cate", "Group", "Provider", "Type",
  // "Config", "Link", "Width" and "Height"; a member that is missing or of
  // another kind leaves its field.
  void FromJson(Json::Value value) override;
  // The same from the columns of those names (case ignored) of one row.
  void FromRecordRow(const CMVFieldTable& table, int row) override;

  // The state as the lists show it: "停用", "在用", or "未知" for any
  // other value.
  platform::UString GetStateText() const;

  std::int32_t Cate = 0;
  // The group the template belongs to; 0 for a member's own template.
  std::int32_t Group = 0;
  std::int32_t Provider = 0;
  std::int32_t Type = 0;
  platform::UString Config;
  // For a print-list entry made from a group template: that template's ID.
  platform::UString Link;
  // Label size in 0.01 mm.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};
