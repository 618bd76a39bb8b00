// A document's description of its bound data: the kind of source, where it
// is, its fields, the record search settings and the same-column rule.
#pragma once

#include <pugixml.hpp>

#include "platform/text/ustring.h"

class CDatabaseFormat {
 public:
  CDatabaseFormat() = default;
  virtual ~CDatabaseFormat() = default;

  // Reads the first "Connection" child. Fields the element lacks keep their
  // values. Returns 0, or -1 when the "Connection" has no "fields" child (a
  // damaged template: the document open fails).
  virtual int ReadXml(pugi::xml_node element);
  // Writes "version", the "Connection" child with its "fields". Returns 0.
  virtual int WriteXml(pugi::xml_node element) const;

  int m_type = 1;
  // One line per field ("\n" between lines), each id "\r" name.
  platform::UString m_fields;
  platform::UString m_config;
  platform::UString m_textFile;
  platform::UString m_textParameter;
  platform::UString m_table;
  platform::UString m_odbcFile;
  platform::UString m_sheetFile;
  platform::UString m_sheetParameter;
  platform::UString m_colout;
};

// The rule by which a data column groups records into runs of copies; text
// form "enabled,field name,field index,unused,first from copies".
class CSameColumnRule {
 public:
  CSameColumnRule() = default;
  // Fills the fields from the five items; a missing item reads as empty
  // text (0 for numbers).
  void Parse(platform::UStringView text);

  int m_enabled = 0;
  platform::UString m_fieldName;
  int m_fieldIndex = -1;
  int m_firstFromCopies = 0;
  int m_unused = 0;
};
