#include "engine/core/engine_resources.h"

#include <iterator>
#include <map>
#include <mutex>

using platform::UString;

namespace {

// The helper library added in front of every print and variable script.
// UccMode10 gives the modulo-10 check digit of a digit string (weights 3 and
// 1 from the right); Mode43 the modulo-43 check character of Code 39.
constexpr char16_t kHelperLibrary[] =
    u"' 以下函数可供所有变量使用\r\n"
    u"Function UccMode10(Value)\r\n"
    u"    Dim i, n, c, sum\r\n"
    u"    UccMode10 = \"\"\r\n"
    u"    n = Len(Value)\r\n"
    u"    If n = 0 Then Exit Function\r\n"
    u"    sum = 0\r\n"
    u"    For i = 1 To n\r\n"
    u"        c = Mid(Value, i, 1)\r\n"
    u"        If c < \"0\" Or c > \"9\" Then Exit Function\r\n"
    u"        If (n - i) Mod 2 = 0 Then\r\n"
    u"            sum = sum + CInt(c) * 3\r\n"
    u"        Else\r\n"
    u"            sum = sum + CInt(c)\r\n"
    u"        End If\r\n"
    u"    Next\r\n"
    u"    If sum Mod 10 = 0 Then\r\n"
    u"        UccMode10 = 0\r\n"
    u"    Else\r\n"
    u"        UccMode10 = 10 - (sum Mod 10)\r\n"
    u"    End If\r\n"
    u"End Function\r\n"
    u"\r\n"
    u"' Code 39 的模 43 校验字符\r\n"
    u"Function Mode43(Value)\r\n"
    u"    Dim table, i, n, p, sum\r\n"
    u"    table = \"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%\"\r\n"
    u"    Mode43 = \"\"\r\n"
    u"    n = Len(Value)\r\n"
    u"    If n = 0 Then Exit Function\r\n"
    u"    sum = 0\r\n"
    u"    For i = 1 To n\r\n"
    u"        p = InStr(1, table, UCase(Mid(Value, i, 1)), 0)\r\n"
    u"        If p = 0 Then Exit Function\r\n"
    u"        sum = sum + p - 1\r\n"
    u"    Next\r\n"
    u"    Mode43 = Mid(table, (sum Mod 43) + 1, 1)\r\n"
    u"End Function\r\n";

// The event script of a new document: the four print events, empty.
constexpr char16_t kDefaultEvents[] =
    u"Function OnBeginPrint(State)\r\n"
    u"'State = 0 : Variable UpdateData\r\n"
    u"'State = 1 : Label Preview\r\n"
    u"'State = 2 : Label Print\r\n"
    u"End Function\r\n"
    u"\r\n"
    u"Function OnBeginLabel()\r\n"
    u"End Function\r\n"
    u"\r\n"
    u"Function OnEndLabel()\r\n"
    u"End Function\r\n"
    u"\r\n"
    u"Function OnEndPrint()\r\n"
    u"End Function\r\n";

// The registered texts. Registration runs once per text family, but any
// thread may be the one that does it while others read, so both take the
// table's lock.
struct StringTable {
  std::mutex mutex;
  std::map<std::uint16_t, UString> texts;
};

StringTable& Strings() {
  static StringTable table;
  return table;
}

}  // namespace

UString LoadScriptResource(std::uint16_t id) {
  switch (id) {
    // Copied at their known lengths: every new page format takes the
    // default events.
    case kScriptHelperLibrary:
      return UString(kHelperLibrary, std::size(kHelperLibrary) - 1);
    case kScriptDefaultEvents:
      return UString(kDefaultEvents, std::size(kDefaultEvents) - 1);
    default:
      return UString();
  }
}

UString LoadResString(std::uint16_t id) {
  StringTable& table = Strings();
  std::lock_guard lock(table.mutex);
  auto it = table.texts.find(id);
  return it == table.texts.end() ? UString() : it->second;
}

void RegisterResString(std::uint16_t id, platform::UStringView text) {
  StringTable& table = Strings();
  std::lock_guard lock(table.mutex);
  table.texts[id] = UString(text);
}

bool IsIdentifierName(platform::UStringView text) {
  if (text.empty()) return false;
  auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  if (!letter(text[0])) return false;
  for (char16_t c : text.substr(1)) {
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_') return false;
  }
  return true;
}
