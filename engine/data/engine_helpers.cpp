#include "engine/data/engine_helpers.h"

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

platform::UString GetKeyValue(platform::UStringView text, platform::UStringView key) {
  const size_t at = text.find(key);
  if (at == platform::UStringView::npos) return {};
  const platform::UStringView rest = text.substr(at + key.size());
  return platform::UString(rest.substr(0, rest.find(u';')));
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
