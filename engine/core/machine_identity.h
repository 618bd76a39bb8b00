// The machine's identity and a one-line description of its operating system:
// the engine sends the machine id to the web service and the print client
// reports the system line in its installation log.
//
// On Linux the firmware's product UUID (/sys/class/dmi/id/product_uuid,
// readable by root only on most systems) stands for the machine UUID, and
// /etc/machine-id for the machine-wide fallback id. Every source is a setting
// of MachineIdentitySources so tests can point them at their own files.
#pragma once

#include <string>
#include <vector>

#include "platform/text/ustring.h"

struct MachineIdentitySources {
  std::string product_uuid_path = "/sys/class/dmi/id/product_uuid";
  std::string machine_id_path = "/etc/machine-id";
  // os-release(5): the first file that can be read counts.
  std::vector<std::string> os_release_paths = {"/etc/os-release", "/usr/lib/os-release"};
  // The system locale files (LANG=...); the first one naming a locale counts,
  // then the LC_ALL and LANG environment variables.
  std::vector<std::string> locale_paths = {"/etc/default/locale", "/etc/locale.conf"};
  // The kernel as uname(2) reports it; empty fields are taken from uname.
  std::string kernel_release;  // "6.1.0-18-amd64"
  std::string kernel_version;  // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"
  std::string kernel_machine;  // "x86_64"
};

// Replaces the sources of the functions below (tests do; the defaults are
// the system's own files).
void SetMachineIdentitySources(const MachineIdentitySources& sources);
// The sources in use.
MachineIdentitySources GetMachineIdentitySources();

// The machine's product UUID in upper case ("XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX"), or the empty text when it cannot be read or is not a UUID.
platform::UString QueryMachineUuid();

// True when the text is one of the placeholder UUIDs some firmware reports
// (exact, case-sensitive comparison). The empty text is not a placeholder.
bool IsInvalidMachineUuid(platform::UStringView uuid);

// A new random GUID as 36 lower-case characters (8-4-4-4-12 hex digits).
platform::UString NewGuidString();

// True when this is a 32-bit process on a 64-bit kernel.
bool IsWow64();

// One line that names the system: "<name>, <bits>-bit Linux <release>
// (build <n>) <language id>", where the name comes from os-release, n is the
// kernel's build count ("#n" of its version) and the language id is the
// Windows language number of the system locale (2052 for zh_CN, 1033 for
// en_US and the C locale, 0 for a language we have no number for).
platform::UString GetOsDescription();

// The machine-wide id that stands in for a broken UUID: an id derived from
// /etc/machine-id (a name-based UUID in lower-case text, so the machine id
// itself, which must stay private to the machine, never leaves it), or the
// empty text when there is no machine id.
platform::UString GetMachineWideId();

// The machine id to use when the UUID is empty or a placeholder: the
// machine-wide id, else the per-user profile's "settings" / "mid", else a new
// GUID text that is stored there so later runs return the same id.
platform::UString GetFallbackMachineId();
