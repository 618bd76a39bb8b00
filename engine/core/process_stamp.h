// Numbers that name a state of something for the whole process: kept
// answers are tagged with the stamp of what they were read from and served
// only while it still has that stamp.
#pragma once

#include <cstdint>

// A number never given before in this process, and never 0 (which a kept
// answer may use for "none"). One counter serves every user, so two states
// never share a stamp, even of two owners made one after the other at the
// same address.
std::uint64_t NextProcessStamp();
