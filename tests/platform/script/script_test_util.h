// Helpers shared by the script interpreter tests: run a script and show a
// value as "Subtype:text" so a table can state both at once.
#pragma once

#include <string>

#include "platform/script/conversions.h"
#include "platform/script/script_engine.h"

namespace scripttest {

using platform::script::Variant;
using platform::script::VarKind;

// "Integer:5", "String:abc", "Null", "Empty", arrays as "[1,2,[3]]".
inline std::string Show(const Variant& value) {
  switch (value.kind()) {
    case VarKind::kEmpty:
      return "Empty";
    case VarKind::kNull:
      return "Null";
    case VarKind::kObject:
      return "Nothing";
    case VarKind::kArray: {
      std::string out = "[";
      const auto& a = *value.array();
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) out += ",";
        const Variant& e = a.at(i);
        out += e.IsArray()   ? Show(e)
               : e.IsEmpty() ? "Empty"
               : e.IsNull()  ? "Null"
                             : platform::ToUtf8(platform::script::ToText(e));
      }
      return out + "]";
    }
    default:
      break;
  }
  const char* type = value.kind() == VarKind::kInteger  ? "Integer"
                     : value.kind() == VarKind::kLong   ? "Long"
                     : value.kind() == VarKind::kDouble ? "Double"
                     : value.kind() == VarKind::kDate   ? "Date"
                     : value.kind() == VarKind::kString ? "String"
                                                        : "Boolean";
  return std::string(type) + ":" + platform::ToUtf8(platform::script::ToText(value));
}

// Runs `source` on a fresh engine and shows its global `r`; on failure
// "error <number> line <line>: <description>".
inline std::string RunAndShow(const std::string& source) {
  platform::script::ScriptEngine engine;
  platform::script::ScriptError error;
  if (!engine.AddCode(platform::FromUtf8(source), &error)) {
    return "error " + std::to_string(error.number) + " line " + std::to_string(error.line) + ": " +
           platform::ToUtf8(error.description);
  }
  Variant r;
  engine.GetGlobal(u"r", &r);
  return Show(r);
}

}  // namespace scripttest
