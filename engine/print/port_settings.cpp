#include "engine/print/port_settings.h"

#include <cstdio>
#include <limits>

namespace {

constexpr std::uint32_t kPortNumberMask = 0xFFFF;

// A network address is four bytes, which templates keep as a signed or an
// unsigned decimal number ("3232235796" and "-1062731500" are both
// 192.168.1.20): an unsigned one past the int range keeps its bits rather
// than being clipped to the int limit.
std::int32_t ParseAddress(platform::UStringView text) {
  constexpr long long kLargestAddress = 0xFFFFFFFFLL;
  const long long value = platform::Wtoi64(text);
  if (value > std::numeric_limits<std::int32_t>::max() && value <= kLargestAddress)
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return platform::Wtoi(text);
}

}  // namespace

int PortSettings::Parse(platform::UStringView text) {
  values.fill(0);
  std::size_t start = 0;
  for (int item = 0; item < kItemCount && start <= text.size(); ++item) {
    std::size_t end = text.find(u',', start);
    if (end == platform::UStringView::npos) end = text.size();
    const platform::UStringView piece = text.substr(start, end - start);
    values[static_cast<std::size_t>(item)] = item == kAddress ? ParseAddress(piece) : platform::Wtoi(piece);
    if (end == text.size()) break;
    start = end + 1;
  }
  return 1;
}

platform::UString PortSettings::FormatPortName(std::int32_t port_id) const {
  const std::uint32_t id = static_cast<std::uint32_t>(port_id);
  const unsigned number = (id & kPortNumberMask) + 1;
  char name[32] = {};
  switch (static_cast<int>(id >> 16)) {
    case kParallel:
      std::snprintf(name, sizeof(name), "LPT%u", number);
      break;
    case kSerial:
      std::snprintf(name, sizeof(name), "COM%u", number);
      break;
    case kUsb:
      std::snprintf(name, sizeof(name), "USB%04u", number);
      break;
    case kNetwork: {
      const std::uint32_t address = static_cast<std::uint32_t>(values[kAddress]);
      std::snprintf(name, sizeof(name), "IP_%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                    (address >> 8) & 0xFF, address & 0xFF);
      break;
    }
    default:
      break;
  }
  return platform::FromUtf8(name);
}
