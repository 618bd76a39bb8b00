// How long the engine waits for the print spooler (CUPS) to answer one
// call: listing the printers, looking one up, creating a job, taking a piece
// of its data. Set in the user's profile (<config folder>/Mirovad/
// profile.ini) as
//
//   [Printing]
//   SpoolerTimeout=30
//
// in whole seconds; missing, zero, negative or unreadable values give the
// default of 30 seconds, and values above ten minutes count as ten
// minutes: a print waits for a spooler that does not answer at most one
// time-out in all.
#pragma once

#include <chrono>

// The profile's section and value of the time-out.
inline constexpr char16_t kSpoolerTimeoutSection[] = u"Printing";
inline constexpr char16_t kSpoolerTimeoutValue[] = u"SpoolerTimeout";
// The longest time-out the setting may ask for.
inline constexpr std::chrono::seconds kMaxSpoolerTimeout{600};

// The time-out of one spooler call, read from the profile each time so a
// changed setting counts from the next call.
std::chrono::milliseconds ConfiguredSpoolerTimeout();
