#include "client/core/saved_login.h"

#include <algorithm>
#include <vector>

namespace {

using platform::UString;
using platform::UStringView;

// Starts the escaped form. A control character nobody types into an account
// field, so no text of the old form starts with it.
constexpr char16_t kEscapedFormMark = u'\x02';
constexpr char16_t kSeparator = u'|';
constexpr char16_t kEscape = u'\\';
constexpr int kPartCount = 3;

void AppendEscaped(UString& out, UStringView part) {
  for (char16_t c : part) {
    if (c == kSeparator || c == kEscape) out.push_back(kEscape);
    out.push_back(c);
  }
}

// Splits at the separators that are not escaped (escaped tells whether a
// '\' takes the next character as it is).
std::vector<UString> SplitParts(UStringView text, bool escaped) {
  std::vector<UString> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (escaped && c == kEscape && i + 1 < text.size()) {
      parts.back().push_back(text[++i]);
    } else if (c == kSeparator) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

}  // namespace

UString ComposeSavedLoginText(const CTqzSavedLogin& login) {
  UString text(1, kEscapedFormMark);
  AppendEscaped(text, login.account);
  text.push_back(kSeparator);
  AppendEscaped(text, login.machine_id);
  text.push_back(kSeparator);
  AppendEscaped(text, login.password);
  return text;
}

CTqzSavedLogin ParseSavedLoginText(UStringView text) {
  const bool escaped = !text.empty() && text.front() == kEscapedFormMark;
  if (escaped) text.remove_prefix(1);
  std::vector<UString> parts = SplitParts(text, escaped);
  parts.resize(std::max<size_t>(parts.size(), kPartCount));
  return CTqzSavedLogin{parts[0], parts[1], parts[2]};
}
