/*
 * Reads the data limits and the database timeout from the user's profile, keeping each within its
 * default and largest value. It turns them into byte counts, tests a field's text or a file's size
 * against them, and writes the reasons shown when something is refused. Each reason names the
 * profile setting that allows more.
 */
#include "engine/data/data_size_limits.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/profile/profile.h"

using platform::UString;
using platform::UStringView;

namespace {

// A profile value that is zero or negative falls back, and one above `largest` is cut to it. For
// example, MaxFileMiB=5000 gives 2047.
int ProfileLimit(const char16_t* name, int fallback, int largest) {
  const int value = platform::Profile::User().GetInt(kDataLimitsSection, name, fallback);
  if (value <= 0) return fallback;
  return std::min(value, largest);
}

UString Number(std::size_t value) {
  return platform::FromUtf8(std::to_string(value));
}

}  // namespace

UString DataSizeLimits::FileTooLarge(UStringView what) const {
  // The bytes are shifted back to whole MiB, so the default 268435456 bytes reads as "256".
  return UString(what) + u" is larger than " + Number(fileBytes >> 20) + u" MiB (the profile's [" +
         kDataLimitsSection + u"] " + kMaxFileMiBValue + u")";
}

UString DataSizeLimits::FieldTooLarge(UStringView what) const {
  return UString(what) + u": a field holds more than " + Number(fieldBytes >> 10) + u" KiB (the profile's [" +
         kDataLimitsSection + u"] " + kMaxFieldKiBValue + u")";
}

bool DataSizeLimits::FieldFits(UStringView text) const {
  // Nearly every field is too short to reach the limit in any characters.
  if (platform::MaxUtf8Bytes(text.size()) <= fieldBytes) return true;
  // Only long texts get here. Their exact UTF-8 size is summed code point by code point, and the
  // loop stops as soon as the sum passes the limit.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 0;
    const char32_t c = platform::CodePointAt(text, i, units);
    i += units;
    // UTF-8 takes one byte below U+0080, two below U+0800, three below
    // U+10000 (an unpaired surrogate is written as U+FFFD) and four above.
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (bytes > fieldBytes) return false;
  }
  return true;
}

UString DataSizeLimits::RecordsTooLarge(UStringView what) const {
  return UString(what) +
         u" holds too many records or fields: apart from their text they would take more than " +
         Number(fileBytes >> 20) + u" MiB of memory (the profile's [" + kDataLimitsSection + u"] " +
         kMaxFileMiBValue + u")";
}

DataSizeLimits ConfiguredDataSizeLimits() {
  DataSizeLimits limits;
  // The shift by 20 turns MiB into bytes in size_t: the default 256 gives 268435456, and the field
  // limit shifts KiB by 10.
  limits.fileBytes =
      static_cast<std::size_t>(ProfileLimit(kMaxFileMiBValue, kDefaultMaxFileMiB, kLargestMaxFileMiB)) << 20;
  limits.fieldBytes =
      static_cast<std::size_t>(ProfileLimit(kMaxFieldKiBValue, kDefaultMaxFieldKiB, kLargestMaxFieldKiB))
      << 10;
  return limits;
}

int ConfiguredDatabaseTimeout() {
  return ProfileLimit(kDatabaseTimeoutValue, kDefaultDatabaseTimeout, kLargestDatabaseTimeout);
}

UString DatabaseTimeoutReason(int seconds) {
  return u"the database did not answer within " + Number(static_cast<std::size_t>(seconds)) +
         u" s (the profile's [" + kDataLimitsSection + u"] " + kDatabaseTimeoutValue + u")";
}

bool CheckDataFileSize(const std::string& path, UStringView shown, const DataSizeLimits& limits,
                       UString& reason) {
  struct stat st {};
  // A size that cannot be read passes, since opening the file reports its own reason. A negative
  // size is excluded before the unsigned comparison.
  if (stat(path.c_str(), &st) != 0 || st.st_size < 0) return true;
  if (static_cast<unsigned long long>(st.st_size) <= limits.fileBytes) return true;
  reason = limits.FileTooLarge(u"the data file \"" + UString(shown) + u"\"");
  return false;
}
