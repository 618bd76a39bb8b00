// Integers written in decimal exactly as "%d" writes them (a minus sign for
// negative numbers, no leading zeros), without printf: a saved template or
// a list of links is mostly numbers, and formatting them through vsnprintf
// took over a third of a save (195 of 516 M instructions for 4,096 objects).
#pragma once

#include <charconv>
#include <cstddef>

#include "platform/text/ustring.h"

namespace platform {

// Room for any int in decimal: a sign and ten digits.
inline constexpr std::size_t kIntDecimalRoom = 11;

// Appends `value` in decimal to `text`.
inline void AppendDecimal(UString& text, int value) {
  char digits[kIntDecimalRoom];
  const char* end = std::to_chars(digits, digits + kIntDecimalRoom, value).ptr;
  text.append(static_cast<const char*>(digits), end);
}

}  // namespace platform
