// One field mapping of the data-file converter: which source field (by name
// and column) fills which target field, and a constant text written instead
// when it is not empty. The record sources' export takes its own, smaller
// mapping record (CMVDatabaseField of engine/records); ToExportField gives
// it.
#pragma once

#include <pugixml.hpp>

#include "engine/records/record_source.h"
#include "platform/text/ustring.h"

class CTqzDatabaseField {
 public:
  // Reads the attributes "srcfield", "srcindex", "desfield", "desindex" and
  // "default" of a "field" element; a missing attribute keeps its value.
  void ReadXml(pugi::xml_node element);
  // Writes "srcfield" and "srcindex", and for a target field also
  // "desfield", "desindex" and "default" (the last only when not empty).
  void WriteXml(pugi::xml_node element, bool target) const;
  // The mapping entry the record sources' export reads: the source column,
  // the target name and the default text.
  CMVDatabaseField ToExportField() const;

  platform::UString m_srcField;
  // The source column; -1 when the target field has no source.
  int m_srcIndex = 0;
  platform::UString m_desField;
  // The position in the target field list.
  int m_desIndex = -1;
  platform::UString m_default;
};
