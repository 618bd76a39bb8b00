/*
 * Gathers the built-in functions of every family into one table keyed by lower-case name, adds the
 * dialog functions MsgBox and InputBox, and resolves the named vb constants. The dialog functions
 * go through the ScriptDialogs passed with the arguments, and they answer on their own when none
 * is given. The argument helpers TextArg, LongArg and DateArg, which every family uses, convert an
 * argument and raise the shared script errors.
 */
#include "platform/script/builtins.h"

#include <cmath>
#include <unordered_map>

#include "platform/script/conversions.h"
#include "platform/script/date_time.h"
#include "platform/script/errors.h"

namespace platform::script {
namespace {

Variant MsgBoxFunction(const BuiltinArgs& args) {
  // A Null prompt becomes empty text here instead of reaching TextArg, which rejects Null.
  UString prompt = args[0].IsNull() ? UString() : TextArg(args, 0);
  int32_t buttons = LongArg(args, 1, 0);
  UString title = args.has(2) && !args[2].IsNull() ? TextArg(args, 2) : UString();
  // Without a dialog host the answer is the default button of the chosen set, so a script still
  // runs unattended.
  int result =
      args.dialogs() ? args.dialogs()->MessageBox(prompt, buttons, title) : DefaultMessageBoxResult(buttons);
  // The button code comes back as an Integer, in the same numbering as vbOK through vbNo.
  return Variant::Integer(static_cast<int16_t>(result));
}

Variant InputBoxFunction(const BuiltinArgs& args) {
  UString prompt = args[0].IsNull() ? UString() : TextArg(args, 0);
  UString title = args.has(1) && !args[1].IsNull() ? TextArg(args, 1) : UString();
  UString default_text = args.has(2) && !args[2].IsNull() ? TextArg(args, 2) : UString();
  // With no dialog host the default text is returned as if the user had accepted it.
  if (!args.dialogs()) return Variant::String(default_text);
  std::optional<UString> answer = args.dialogs()->InputBox(prompt, title, default_text);
  // A box that gives no answer yields empty text.
  return Variant::String(answer ? *answer : UString());
}

// Up to seven arguments are accepted, but only the first three are read.
constexpr BuiltinEntry kDialogBuiltins[] = {
    {u"msgbox", 1, 5, MsgBoxFunction},
    {u"inputbox", 1, 7, InputBoxFunction},
};

using Registry = std::unordered_map<UString, const BuiltinEntry*>;

const Registry& Builtins() {
  // Built on the first lookup and kept for the life of the process; C++ runs this initializer
  // once, even with concurrent callers.
  static const Registry registry = [] {
    Registry r;
    for (auto family :
         {TextBuiltins(), NumberBuiltins(), DateBuiltins(), std::span<const BuiltinEntry>(kDialogBuiltins)}) {
      // emplace keeps the first entry for a name, so on a duplicate the earlier family in this
      // list wins (text, then number, date, dialog). The map holds pointers into the families'
      // static tables.
      for (const BuiltinEntry& e : family) r.emplace(e.name, &e);
    }
    return r;
  }();
  return registry;
}

struct ConstantEntry {
  const char16_t* name;
  int32_t value;
};

constexpr ConstantEntry kIntegerConstants[] = {
    {u"vbokonly", 0},
    {u"vbokcancel", 1},
    {u"vbabortretryignore", 2},
    {u"vbyesnocancel", 3},
    {u"vbyesno", 4},
    {u"vbretrycancel", 5},
    {u"vbcritical", 16},
    {u"vbquestion", 32},
    {u"vbexclamation", 48},
    {u"vbinformation", 64},
    {u"vbdefaultbutton1", 0},
    {u"vbdefaultbutton2", 256},
    {u"vbdefaultbutton3", 512},
    {u"vbdefaultbutton4", 768},
    {u"vbapplicationmodal", 0},
    {u"vbsystemmodal", 4096},
    {u"vbok", 1},
    {u"vbcancel", 2},
    {u"vbabort", 3},
    {u"vbretry", 4},
    {u"vbignore", 5},
    {u"vbyes", 6},
    {u"vbno", 7},
    {u"vbusesystemdayofweek", 0},
    {u"vbsunday", 1},
    {u"vbmonday", 2},
    {u"vbtuesday", 3},
    {u"vbwednesday", 4},
    {u"vbthursday", 5},
    {u"vbfriday", 6},
    {u"vbsaturday", 7},
    {u"vbbinarycompare", 0},
    {u"vbtextcompare", 1},
    {u"vbusedefault", -2},
    {u"vbtrue", -1},
    {u"vbfalse", 0},
    {u"vbempty", 0},
    {u"vbnull", 1},
    {u"vbinteger", 2},
    {u"vblong", 3},
    {u"vbsingle", 4},
    {u"vbdouble", 5},
    {u"vbcurrency", 6},
    {u"vbdate", 7},
    {u"vbstring", 8},
    {u"vbobject", 9},
    {u"vberror", 10},
    {u"vbboolean", 11},
    {u"vbvariant", 12},
    {u"vbbyte", 17},
    {u"vbarray", 8192},
    {u"vbgeneraldate", 0},
    {u"vblongdate", 1},
    {u"vbshortdate", 2},
    {u"vblongtime", 3},
    {u"vbshorttime", 4},
    {u"vbobjecterror", static_cast<int32_t>(0x80040000u)},
};

}  // namespace

int DefaultMessageBoxResult(int buttons) {
  static constexpr int kButtons[6][3] = {
      {1, 1, 1},  // OK
      {1, 2, 1},  // OK Cancel
      {3, 4, 5},  // Abort Retry Ignore
      {6, 7, 2},  // Yes No Cancel
      {6, 7, 6},  // Yes No
      {4, 2, 4},  // Retry Cancel
  };
  // The low four bits pick the button set and bits 8 to 11 pick the default button; an
  // out-of-range set or button falls back to the first. Example: vbYesNo + vbDefaultButton2 = 260
  // gives set 4 and which 1, and kButtons[4][1] = 7, which is vbNo.
  int set = buttons & 0x0F;
  if (set > 5) set = 0;
  int which = (buttons >> 8) & 0x0F;
  if (which > 2) which = 0;
  return kButtons[set][which];
}

const BuiltinEntry* FindBuiltin(const UString& name) {
  const Registry& r = Builtins();
  // The key must match exactly, so the caller passes the name already folded to lower case.
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

bool FindConstant(const UString& name, Variant* value) {
  // Every constant begins with "vb", so any other name is rejected without scanning the table.
  if (name.size() < 3 || name[0] != u'v' || name[1] != u'b') return false;
  if (name == u"vbcrlf" || name == u"vbnewline") return *value = Variant::String(u"\r\n"), true;
  if (name == u"vbcr") return *value = Variant::String(u"\r"), true;
  if (name == u"vblf") return *value = Variant::String(u"\n"), true;
  if (name == u"vbtab") return *value = Variant::String(u"\t"), true;
  if (name == u"vbnullstring") return *value = Variant::String(UString()), true;
  if (name == u"vbnullchar") return *value = Variant::String(UString(1, u'\0')), true;
  if (name == u"vbformfeed") return *value = Variant::String(u"\f"), true;
  if (name == u"vbverticaltab") return *value = Variant::String(u"\v"), true;
  for (const ConstantEntry& c : kIntegerConstants) {
    // A value that fits 16 bits comes back as an Integer and the rest as a Long; in this table
    // only vbObjectError is a Long.
    if (name == c.name) {
      *value = c.value >= INT16_MIN && c.value <= INT16_MAX ? Variant::Integer(static_cast<int16_t>(c.value))
                                                            : Variant::Long(c.value);
      return true;
    }
  }
  return false;
}

UString TextArg(const BuiltinArgs& args, size_t i) {
  return ToText(args[i]);
}

int32_t LongArg(const BuiltinArgs& args, size_t i, int32_t fallback) {
  // An absent or Missing argument gives the fallback without any conversion.
  if (!args.has(i)) return fallback;
  return ToLong(args[i]);
}

double DateArg(const BuiltinArgs& args, size_t i) {
  const Variant& v = args[i];
  double d;
  // Text is tried first as a date and then as a number; text that reads as neither is a type
  // mismatch.
  if (v.IsString()) {
    if (!ParseDate(v.string(), &d) && !ParseNumber(v.string(), &d)) ThrowError(kErrTypeMismatch);
  } else {
    d = ToDouble(v);
  }
  // The negated test also rejects NaN; a value outside the date range is an invalid call.
  if (!(d >= kMinDate && d <= kMaxDate)) ThrowError(kErrInvalidCall);
  return d;
}

}  // namespace platform::script
