// The built-in functions and constants of the script language. Each built-in
// receives its evaluated arguments (an omitted optional one is Missing) and
// returns its result or throws a script error.
#pragma once

#include <span>
#include <vector>

#include "platform/script/dialogs.h"
#include "platform/script/variant.h"
#include "platform/text/ustring.h"

namespace platform::script {

class BuiltinArgs {
 public:
  BuiltinArgs(const std::vector<const Variant*>& values, ScriptDialogs* dialogs)
      : values_(values), dialogs_(dialogs) {}
  size_t count() const { return values_.size(); }
  // True when argument i was given.
  bool has(size_t i) const { return i < values_.size() && !values_[i]->IsMissing(); }
  const Variant& operator[](size_t i) const { return *values_[i]; }
  ScriptDialogs* dialogs() const { return dialogs_; }

 private:
  const std::vector<const Variant*>& values_;
  ScriptDialogs* dialogs_;
};

using BuiltinFunction = Variant (*)(const BuiltinArgs& args);

struct BuiltinEntry {
  const char16_t* name;  // lower case
  int min_args;
  int max_args;
  BuiltinFunction function;
};

// The built-in of that (lower-case) name, or null.
const BuiltinEntry* FindBuiltin(const UString& name);
// A built-in constant (vbCrLf, vbYes, ...) of that lower-case name.
bool FindConstant(const UString& name, Variant* value);

// The tables of each family, defined beside their functions.
std::span<const BuiltinEntry> TextBuiltins();
std::span<const BuiltinEntry> NumberBuiltins();
std::span<const BuiltinEntry> DateBuiltins();

// Helpers shared by the families.
// The text of an argument; Invalid use of Null for Null.
UString TextArg(const BuiltinArgs& args, size_t i);
// A whole-number argument (rounded half to even), or `fallback` if omitted.
int32_t LongArg(const BuiltinArgs& args, size_t i, int32_t fallback);
// A date argument: a Date, a number or a text CDate reads.
double DateArg(const BuiltinArgs& args, size_t i);

}  // namespace platform::script
