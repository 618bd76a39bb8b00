#include "engine/data/engine_helpers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/data/text_data_file.h"

platform::UString JsonGetStrValue(const Json::Value& record) {
  return JsonValueToText(record, "strValue");
}

int JsonGetInt(const Json::Value& record, const char* name) {
  if (!record.isObject() || name == nullptr || !record.isMember(name)) return 0;
  const Json::Value& member = record[name];
  // A real such as 3.0 is not an integer member, even though its value is.
  const bool integer = member.type() == Json::intValue || member.type() == Json::uintValue;
  return integer && member.isInt() ? member.asInt() : 0;
}

namespace {

// The text without the white space Trim removes at either end.
platform::UStringView TrimmedView(platform::UStringView text) {
  while (!text.empty() && platform::IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && platform::IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<KeyValueEntry> SplitKeyValues(platform::UStringView text) {
  std::vector<KeyValueEntry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t equals = text.find_first_of(u"=;", at);
    if (equals == platform::UStringView::npos || text[equals] == u';') {
      // No "=" before the entry ends: a key without a value.
      const std::size_t end = equals == platform::UStringView::npos ? text.size() : equals;
      const platform::UStringView key = TrimmedView(text.substr(at, end - at));
      if (!key.empty()) entries.push_back({key, {}, false});
      at = end + 1;
      continue;
    }
    std::size_t end = equals + 1;
    if (end < text.size() && text[end] == u'{') {
      // A braced value ends at a "}" that is not doubled; what may follow
      // it up to the ";" belongs to the value too.
      for (++end; end < text.size(); ++end) {
        if (text[end] != u'}') continue;
        if (end + 1 < text.size() && text[end + 1] == u'}') {
          ++end;
          continue;
        }
        break;
      }
    }
    end = std::min(text.find(u';', std::min(end, text.size())), text.size());
    const platform::UStringView key = TrimmedView(text.substr(at, equals - at));
    entries.push_back({key, text.substr(equals + 1, end - equals - 1), true});
    at = end + 1;
  }
  return entries;
}

platform::UString GetKeyValue(platform::UStringView text, platform::UStringView key) {
  if (!key.empty() && key.back() == u'=') key.remove_suffix(1);
  for (const KeyValueEntry& entry : SplitKeyValues(text)) {
    if (platform::EqualsNoCase(entry.key, key)) return platform::UString(entry.value);
  }
  return {};
}

int SplitToStringArray(platform::UStringView text, std::vector<platform::UString>& pieces,
                       char16_t separator) {
  pieces.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    pieces.emplace_back(
        text.substr(start, end == platform::UStringView::npos ? platform::UStringView::npos : end - start));
    if (end == platform::UStringView::npos) break;
    start = end + 1;
  }
  return static_cast<int>(pieces.size());
}

platform::UString GetNowText() {
  return FormatTimeText(static_cast<std::int64_t>(std::time(nullptr)));
}

platform::UString FormatTimeText(std::int64_t time) {
  std::tm local{};
  const std::time_t t = static_cast<std::time_t>(time);
  if (static_cast<std::int64_t>(t) != time || localtime_r(&t, &local) == nullptr) {
    return platform::Format(u"%04d-%02d-%02d %02d:%02d:%02d", 0, 0, 0, -1, -1, -1);
  }
  return platform::Format(u"%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

platform::UString FormatCentsAmount(int cents) {
  const float amount = static_cast<float>(cents) / 100.0f;
  platform::UString text = platform::Format(u"%.2f", static_cast<double>(amount));
  while (!text.empty() && text.back() == u'0') text.pop_back();
  if (!text.empty() && text.back() == u'.') text.pop_back();
  return text;
}

bool WriteTextFileUtf8(platform::UStringView path, platform::UStringView text) {
  CTextDataFile file;
  file.SetFileName(path);
  file.SetCodePage(65001);
  if (!file.OpenWrite()) return false;
  const bool written = file.WriteLine(text);
  return file.Close() && written;
}

bool ReadTextFileLines(platform::UStringView path, platform::UString& text) {
  text.clear();
  CTextDataFile file;
  file.SetFileName(path);
  if (!file.OpenRead()) return false;
  platform::UString line;
  while (file.ReadLine(line)) text += line;
  return true;
}
