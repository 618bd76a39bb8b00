// Print-time input items: a prompt shown when printing and the name of the
// variable that receives the typed value.
#pragma once

#include <pugixml.hpp>

#include "platform/text/ustring.h"

class CFormItemBase {
 public:
  CFormItemBase() = default;
  virtual ~CFormItemBase() = default;

  // Reads "prompt" and "varname"; a missing attribute leaves its field.
  virtual void LoadXml(pugi::xml_node element);
  // Writes "type" ("fribase"), "prompt" and "varname".
  virtual void SaveXml(pugi::xml_node element) const;

  int m_type = 0;
  platform::UString m_prompt;
  platform::UString m_varName;
};

// The edit item (a text box), the one kind used in practice.
class CFormItemEdit : public CFormItemBase {
 public:
  CFormItemEdit() { m_type = 1; }
  void LoadXml(pugi::xml_node element) override;
  // The base's attributes, with "type" "edit".
  void SaveXml(pugi::xml_node element) const override;
};
