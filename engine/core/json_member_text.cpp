/*
 * Turns one member of a JSON record into text according to its JSON type. Integers are printed
 * through a stack buffer, reals through a two-decimal format, and strings are decoded from UTF-8;
 * a string that opens with an ISO date-time is cut to its date and time.
 */
#include "engine/core/json_member_text.h"

#include <cstdio>
#include <string_view>

namespace {

// "2024-05-01T08:30:00..." and longer: date, time, maybe fractions or a zone.
bool IsIsoDateTime(platform::UStringView text) {
  // Only the separator positions are checked, not the digits. The length test comes first, so the
  // indexing stays inside the text.
  return text.size() >= 19 && text[4] == u'-' && text[10] == u'T' && text[16] == u':';
}

}  // namespace

platform::UString JsonValueToText(const Json::Value& record, const char* name) {
  if (!record.isObject() || name == nullptr || !record.isMember(name)) return {};
  const Json::Value& member = record[name];
  char buffer[64];
  switch (member.type()) {
    case Json::intValue:
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(member.asLargestInt()));
      return platform::FromAscii(buffer);
    case Json::uintValue:
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(member.asLargestUInt()));
      return platform::FromAscii(buffer);
    case Json::realValue:
      return platform::Format(u"%.02f", member.asDouble());
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      member.getString(&begin, &end);
      platform::UString text = platform::FromUtf8(std::string_view(begin, static_cast<size_t>(end - begin)));
      if (IsIsoDateTime(text)) {
        // "2024-05-01T08:30:00.123Z" becomes "2024-05-01 08:30:00": fractions and zone are
        // dropped.
        text.resize(19);
        text[10] = u' ';
      }
      return text;
    }
    default:
      return {};
  }
}
