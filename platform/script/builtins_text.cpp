// The text functions: Len, Left, Right, Mid, InStr, InStrRev, UCase, LCase,
// the Trims, Replace, Split, Join, Space, String, StrReverse, Asc, Chr,
// AscW and ChrW.
#include <algorithm>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/text/codepage.h"

namespace platform::script {
namespace {

// Reads argument i as a count or length. ToLong rounds half to even, and a negative result raises
// Invalid procedure call, so the size_t returned never comes from a wrapped negative value.
size_t LengthArg(const BuiltinArgs& args, size_t i) {
  int32_t n = ToLong(args[i]);
  if (n < 0) ThrowError(kErrInvalidCall);
  return static_cast<size_t>(n);
}

// Position in `haystack` of `needle` at or after `from` (0-based), or npos;
// `text_compare` ignores case.
size_t Find(const UString& haystack, const UString& needle, size_t from, bool text_compare) {
  // Binary compare is a plain find. Text compare lowers both sides with ToLower and searches the
  // lowered haystack, returning the position found there.
  if (!text_compare) return haystack.find(needle, from);
  return ToLower(haystack).find(ToLower(needle), from);
}

size_t FindLast(const UString& haystack, const UString& needle, size_t last_start, bool text_compare) {
  // rfind returns the last match that begins at or before last_start, so callers pass the latest
  // start a match may have, not the end of the searched range.
  if (!text_compare) return haystack.rfind(needle, last_start);
  return ToLower(haystack).rfind(ToLower(needle), last_start);
}

bool CompareArg(const BuiltinArgs& args, size_t i) {
  // An absent compare argument means binary. Only -1 through 2 are accepted, and only 1 selects
  // text compare; 0, -1 and 2 all search binary.
  if (!args.has(i)) return false;
  int32_t mode = ToLong(args[i]);
  if (mode < -1 || mode > 2) ThrowError(kErrInvalidCall);
  return mode == 1;
}

Variant Len(const BuiltinArgs& args) {
  // The count is in UTF-16 code units of the argument's text.
  if (args[0].IsNull()) return Variant::Null();
  return Variant::Long(static_cast<int32_t>(TextArg(args, 0).size()));
}

Variant Left(const BuiltinArgs& args) {
  // The length is validated before the Null test on the string, so Left(Null, -1) still raises
  // while Left(Null, 2) gives Null.
  if (args[1].IsNull()) ThrowError(kErrInvalidNull);
  size_t n = LengthArg(args, 1);
  if (args[0].IsNull()) return Variant::Null();
  UString s = TextArg(args, 0);
  // Asking for more than the string holds returns it whole: Left("abc", 5) is "abc".
  return Variant::String(s.substr(0, std::min(n, s.size())));
}

Variant Right(const BuiltinArgs& args) {
  if (args[1].IsNull()) ThrowError(kErrInvalidNull);
  size_t n = LengthArg(args, 1);
  if (args[0].IsNull()) return Variant::Null();
  UString s = TextArg(args, 0);
  // Clamping keeps s.size() - n from wrapping; Right("abc", 2) starts at index 1 and gives "bc".
  n = std::min(n, s.size());
  return Variant::String(s.substr(s.size() - n));
}

Variant Mid(const BuiltinArgs& args) {
  int32_t start = ToLong(args[1]);
  // Start is 1-based, and a Null start raises through ToLong.
  if (start < 1) ThrowError(kErrInvalidCall);
  // With no length, npos takes the rest of the string.
  size_t length = args.has(2) ? LengthArg(args, 2) : UString::npos;
  if (args[0].IsNull()) return Variant::Null();
  UString s = TextArg(args, 0);
  // A start past the end gives "" instead of reaching substr: Mid("abc", 4) is "", Mid("abc", 2,
  // 1) is "b".
  if (static_cast<size_t>(start) > s.size()) return Variant::String(UString());
  return Variant::String(s.substr(start - 1, length));
}

// With three or more arguments the first is the 1-based start, and the strings move to slots 1 and
// 2.
Variant InStr(const BuiltinArgs& args) {
  // InStr([start,] string1, string2[, compare])
  size_t base = args.count() >= 3 ? 1 : 0;
  int32_t start = 1;
  if (base == 1) {
    if (args[0].IsNull()) ThrowError(kErrInvalidNull);
    start = ToLong(args[0]);
    if (start < 1) ThrowError(kErrInvalidCall);
  }
  // Only the four-argument form can ask for text compare; the two- and three-argument forms always
  // search binary.
  bool text = base == 1 && CompareArg(args, 3);
  if (args[base].IsNull() || args[base + 1].IsNull()) return Variant::Null();
  UString haystack = TextArg(args, base), needle = TextArg(args, base + 1);
  // An empty haystack gives 0 even for an empty needle, as does a start past the end.
  if (haystack.empty() || static_cast<size_t>(start) > haystack.size()) return Variant::Long(0);
  // An empty needle matches at the start itself: InStr(3, "abcd", "") is 3.
  if (needle.empty()) return Variant::Long(start);
  // Find takes a 0-based offset and the result goes back to 1-based, with 0 for no match:
  // InStr("abcabc", "c") finds offset 2 and returns 3.
  size_t at = Find(haystack, needle, start - 1, text);
  return Variant::Long(at == UString::npos ? 0 : static_cast<int32_t>(at + 1));
}

Variant InStrRev(const BuiltinArgs& args) {
  // InStrRev(string1, string2[, start[, compare]])
  int32_t start = LongArg(args, 2, -1);
  // Start -1, the default, means the whole string; 0 and anything below -1 are rejected.
  if (start == 0 || start < -1) ThrowError(kErrInvalidCall);
  bool text = CompareArg(args, 3);
  if (args[0].IsNull() || args[1].IsNull()) return Variant::Null();
  UString haystack = TextArg(args, 0), needle = TextArg(args, 1);
  // end is how many leading characters the match must lie within.
  size_t end = start == -1 ? haystack.size() : static_cast<size_t>(start);
  if (end > haystack.size()) return Variant::Long(0);
  // An empty needle returns end, i.e. the start given or the length.
  if (needle.empty()) return Variant::Long(static_cast<int32_t>(end));
  if (needle.size() > end) return Variant::Long(0);
  // The latest possible match start is end - needle.size(), hence the guard above. For "abcabc",
  // "bc", start 4: rfind from 2 finds offset 1 and returns 2.
  size_t at = FindLast(haystack, needle, end - needle.size(), text);
  return Variant::Long(at == UString::npos ? 0 : static_cast<int32_t>(at + 1));
}

Variant UCase(const BuiltinArgs& args) {
  // Null passes through as Null here and in LCase.
  if (args[0].IsNull()) return Variant::Null();
  return Variant::String(ToUpper(TextArg(args, 0)));
}

Variant LCase(const BuiltinArgs& args) {
  if (args[0].IsNull()) return Variant::Null();
  return Variant::String(ToLower(TextArg(args, 0)));
}

// VBScript's trims remove spaces only, not tabs or line breaks.
Variant TrimSpaces(const BuiltinArgs& args, bool left, bool right) {
  if (args[0].IsNull()) return Variant::Null();
  UString s = TextArg(args, 0);
  // b and e close in from both ends; e stops at b, so an all-space string gives "".
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == u' ') ++b;
  if (right)
    while (e > b && s[e - 1] == u' ') --e;
  return Variant::String(s.substr(b, e - b));
}
Variant Trim(const BuiltinArgs& args) {
  return TrimSpaces(args, true, true);
}
Variant LTrim(const BuiltinArgs& args) {
  return TrimSpaces(args, true, false);
}
Variant RTrim(const BuiltinArgs& args) {
  return TrimSpaces(args, false, true);
}

Variant Replace(const BuiltinArgs& args) {
  // Replace(expression, find, replacewith[, start[, count[, compare]]])
  for (size_t i = 0; i < 3; ++i)
    if (args[i].IsNull()) ThrowError(kErrInvalidNull);
  // Start defaults to 1 and count to -1, meaning every match.
  int32_t start = LongArg(args, 3, 1);
  int32_t count = LongArg(args, 4, -1);
  if (start < 1 || count < -1) ThrowError(kErrInvalidCall);
  bool text = CompareArg(args, 5);
  UString source = TextArg(args, 0), find = TextArg(args, 1), with = TextArg(args, 2);
  // As in VBScript, the result begins at `start`: what comes before is dropped.
  if (static_cast<size_t>(start) > source.size()) return Variant::String(UString());
  // Positions below are relative to the trimmed text: Replace("aXbX", "X", "-", 2) works on "XbX"
  // and gives "-b-".
  source.erase(0, start - 1);
  // An empty find or a zero count returns the trimmed text with no replacement.
  if (find.empty() || count == 0) return Variant::String(std::move(source));
  // For text compare the search runs on lowered copies while the pieces are copied from source, so
  // unreplaced text keeps its case; the copies are built only in that mode.
  UString folded_source = text ? ToLower(source) : UString();
  UString folded_find = text ? ToLower(find) : UString();
  const UString& hay = text ? folded_source : source;
  const UString& needle = text ? folded_find : find;
  UString out;
  size_t pos = 0;
  int32_t done = 0;
  while (count == -1 || done < count) {
    size_t at = hay.find(needle, pos);
    if (at == UString::npos) break;
    out.append(source, pos, at - pos);
    out += with;
    // The growing result is checked after each replacement and raises Out of memory past
    // kMaxStringLength.
    if (out.size() > kMaxStringLength) ThrowError(kErrOutOfMemory);
    // Searching resumes after the match, so matches never overlap: "aa" in "aaa" is replaced once
    // and the last "a" is kept.
    pos = at + needle.size();
    ++done;
  }
  out.append(source, pos, UString::npos);
  return Variant::String(std::move(out));
}

Variant Split(const BuiltinArgs& args) {
  // Split(expression[, delimiter[, count[, compare]]])
  if (args[0].IsNull()) ThrowError(kErrInvalidNull);
  UString source = TextArg(args, 0);
  // The delimiter defaults to a single space.
  UString delimiter = args.has(1) ? TextArg(args, 1) : UString(u" ");
  int32_t count = LongArg(args, 2, -1);
  if (count < -1) ThrowError(kErrInvalidCall);
  bool text = CompareArg(args, 3);
  auto array = std::make_unique<ScriptArray>(std::vector<int32_t>{-1});
  // An empty expression or a count of 0 returns the array with nothing appended.
  if (source.empty() || count == 0) return Variant::Array(std::move(array));
  // An empty delimiter gives the whole expression as the only element.
  if (delimiter.empty()) {
    array->Append(Variant::String(std::move(source)));
    return Variant::Array(std::move(array));
  }
  size_t pos = 0;
  for (;;) {
    // Stopping at count - 1 pieces leaves the rest for the last one: Split("a,b,c", ",", 2) gives
    // "a" and "b,c".
    if (count != -1 && static_cast<int32_t>(array->size()) == count - 1) break;
    size_t at = Find(source, delimiter, pos, text);
    if (at == UString::npos) break;
    array->Append(Variant::String(source.substr(pos, at - pos)));
    pos = at + delimiter.size();
  }
  // The tail is always appended, even when empty: Split("a,", ",") gives "a" and "".
  array->Append(Variant::String(source.substr(pos)));
  return Variant::Array(std::move(array));
}

Variant Join(const BuiltinArgs& args) {
  // Only arrays of at most one dimension are accepted; anything else raises Type mismatch.
  if (!args[0].IsArray() || args[0].array()->dimensions() > 1) ThrowError(kErrTypeMismatch);
  UString delimiter = args.has(1) ? TextArg(args, 1) : UString(u" ");
  const ScriptArray& a = *args[0].array();
  UString out;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i > 0) out += delimiter;
    // Null elements add no text but still get their delimiters; others go through ToText, so Empty
    // adds "".
    if (!a.at(i).IsNull()) out += ToText(a.at(i));
    // The length is checked after each element.
    if (out.size() > kMaxStringLength) ThrowError(kErrOutOfMemory);
  }
  return Variant::String(std::move(out));
}

Variant Space(const BuiltinArgs& args) {
  size_t n = LengthArg(args, 0);
  // The size is checked before the string is allocated.
  if (n > kMaxStringLength) ThrowError(kErrOutOfMemory);
  return Variant::String(UString(n, u' '));
}

// The character Chr gives for an ANSI code (one byte, or a lead and a trail
// byte for codes above 255); Invalid procedure call outside -32768..65535.
UString AnsiChar(int32_t code) {
  // Negative codes are moved into 0..65535 by adding 65536, so -1 reads as 65535.
  if (code < -32768 || code > 65535) ThrowError(kErrInvalidCall);
  if (code < 0) code += 65536;
  // Codes below 0x80 map straight to the same UTF-16 unit without AnsiToWide.
  if (code < 0x80) return UString(1, static_cast<char16_t>(code));
  std::string bytes;
  // Above 0xFF the high byte goes first as the lead byte and the low byte follows; an empty
  // conversion raises Invalid procedure call.
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  UString wide = AnsiToWide(bytes);
  if (wide.empty()) ThrowError(kErrInvalidCall);
  return wide;
}

Variant String(const BuiltinArgs& args) {
  size_t n = LengthArg(args, 0);
  // The count is validated first, then a Null character gives Null.
  if (args[1].IsNull()) return Variant::Null();
  if (n > kMaxStringLength) ThrowError(kErrOutOfMemory);
  char16_t c;
  if (args[1].IsString()) {
    // A string argument gives its first unit; an empty string raises Invalid procedure call.
    if (args[1].string().empty()) ThrowError(kErrInvalidCall);
    c = args[1].string()[0];
  } else {
    // A number keeps only its low byte: String(3, 321) uses 321 & 0xFF = 65 and gives "AAA".
    UString ch = AnsiChar(ToLong(args[1]) & 0xFF);
    c = ch[0];
  }
  return Variant::String(UString(n, c));
}

Variant StrReverse(const BuiltinArgs& args) {
  UString s = TextArg(args, 0);
  // Reverses UTF-16 units one by one.
  std::reverse(s.begin(), s.end());
  return Variant::String(std::move(s));
}

Variant Asc(const BuiltinArgs& args) {
  UString s = TextArg(args, 0);
  if (s.empty()) ThrowError(kErrInvalidCall);
  // Units below 0x80 are returned as they are.
  if (s[0] < 0x80) return Variant::Integer(static_cast<int16_t>(s[0]));
  // A high surrogate followed by another unit is converted as a pair, so WideToAnsi sees the whole
  // character.
  size_t n = (s[0] >= 0xD800 && s[0] <= 0xDBFF && s.size() > 1) ? 2 : 1;
  std::string bytes = WideToAnsi(UStringView(s).substr(0, n));
  if (bytes.empty()) ThrowError(kErrInvalidCall);
  int32_t code = static_cast<unsigned char>(bytes[0]);
  // A double-byte result combines lead and trail as lead * 256 + trail.
  if (bytes.size() >= 2) code = (code << 8) | static_cast<unsigned char>(bytes[1]);
  // The code is read as a signed 16-bit Integer, so 0x8140 returns -32448.
  return Variant::Integer(static_cast<int16_t>(static_cast<uint16_t>(code)));
}

Variant Chr(const BuiltinArgs& args) {
  return Variant::String(AnsiChar(ToLong(args[0])));
}

Variant AscW(const BuiltinArgs& args) {
  UString s = TextArg(args, 0);
  if (s.empty()) ThrowError(kErrInvalidCall);
  // The first unit comes back as a signed Integer, so U+FFFF gives -1.
  return Variant::Integer(static_cast<int16_t>(s[0]));
}

Variant ChrW(const BuiltinArgs& args) {
  int32_t code = ToLong(args[0]);
  if (code < -32768 || code > 65535) ThrowError(kErrInvalidCall);
  // Same range as Chr, but the code becomes one UTF-16 unit directly; & 0xFFFF maps -1 to U+FFFF.
  return Variant::String(UString(1, static_cast<char16_t>(code & 0xFFFF)));
}

// Each entry is the lowercase name, the fewest and most arguments the function takes (matching the
// signatures noted above), and the function.
constexpr BuiltinEntry kTextBuiltins[] = {
    {u"len", 1, 1, Len},
    {u"left", 2, 2, Left},
    {u"right", 2, 2, Right},
    {u"mid", 2, 3, Mid},
    {u"instr", 2, 4, InStr},
    {u"instrrev", 2, 4, InStrRev},
    {u"ucase", 1, 1, UCase},
    {u"lcase", 1, 1, LCase},
    {u"trim", 1, 1, Trim},
    {u"ltrim", 1, 1, LTrim},
    {u"rtrim", 1, 1, RTrim},
    {u"replace", 3, 6, Replace},
    {u"split", 1, 4, Split},
    {u"join", 1, 2, Join},
    {u"space", 1, 1, Space},
    {u"string", 2, 2, String},
    {u"strreverse", 1, 1, StrReverse},
    {u"asc", 1, 1, Asc},
    {u"chr", 1, 1, Chr},
    {u"ascw", 1, 1, AscW},
    {u"chrw", 1, 1, ChrW},
};

}  // namespace

std::span<const BuiltinEntry> TextBuiltins() {
  // The span refers to the static constexpr table, so it stays valid for the whole program.
  return kTextBuiltins;
}

}  // namespace platform::script
