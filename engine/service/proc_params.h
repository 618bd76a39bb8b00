// The named, typed parameters of a named procedure. A caller builds a list
// on its stack, hands it to a data provider or a local store, and drops it
// after the call; stores read their parameters by name.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/ustring.h"

struct CSqlProcHelperParam {
  enum Type { kText = 0, kInt = 1, kReal = 2 };

  std::int32_t type = kText;
  platform::UString name;
  platform::UString text;
  std::int32_t integer = 0;
  double real = 0.0;
};

class CSqlProcParamArray {
 public:
  // Appends a text parameter.
  void AddString(platform::UStringView name, platform::UStringView text);
  // Appends an integer parameter.
  void AddInt(platform::UStringView name, std::int32_t number);
  // The first parameter of that name (ASCII case ignored), or null.
  const CSqlProcHelperParam* Find(platform::UStringView name) const;
  // The text of the first parameter of that name when it is a text
  // parameter; a parameter of another type counts as missing.
  platform::UString GetText(platform::UStringView name) const;
  // The integer of the first parameter of that name when it is an integer
  // parameter, else the fallback.
  std::int32_t GetInt(platform::UStringView name, std::int32_t fallback) const;

  int GetSize() const { return static_cast<int>(params.size()); }

  std::vector<CSqlProcHelperParam> params;
};

// True when two procedure names are equal with ASCII case ignored.
bool ProcNameEquals(platform::UStringView a, platform::UStringView b);

// The "procparams" text of a list: one JSON object with a member per
// parameter (a later one of the same name wins), written compactly with the
// members in byte order of their names and a line feed; "null\n" for an
// empty list. The text is signed and sent as it is.
platform::UString SqlProcParamsToJsonText(const CSqlProcParamArray& list);
