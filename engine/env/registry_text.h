// Registry values of the engine as profile files: the current user's keys
// live in the per-user profile, the machine's keys in a machine-wide profile
// file in the common application-data folder. A key path ("SOFTWARE\a\b") is
// the section name; names compare without regard to case, as in a registry.
#pragma once

#include <string>

#include "platform/text/ustring.h"

enum class RegistryRoot {
  kCurrentUser,   // HKEY_CURRENT_USER
  kLocalMachine,  // HKEY_LOCAL_MACHINE
};

// Path of the machine-wide profile file: <common app data>/Mirovad/machine.ini.
std::string MachineProfilePath();

// The text of a value, up to its first zero character; empty when the key or
// the value does not exist or the profile cannot be read.
platform::UString RegReadString(RegistryRoot root, platform::UStringView subkey,
                                platform::UStringView value_name);
