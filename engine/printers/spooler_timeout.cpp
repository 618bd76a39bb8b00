#include "engine/printers/spooler_timeout.h"

#include <algorithm>

#include "platform/print/spooler.h"
#include "platform/profile/profile.h"

std::chrono::milliseconds ConfiguredSpoolerTimeout() {
  const auto fallback = static_cast<int>(platform::kDefaultSpoolerTimeout.count());
  const int seconds =
      platform::Profile::User().GetInt(kSpoolerTimeoutSection, kSpoolerTimeoutValue, fallback);
  if (seconds <= 0) return platform::kDefaultSpoolerTimeout;
  return std::min(std::chrono::seconds(seconds), kMaxSpoolerTimeout);
}
