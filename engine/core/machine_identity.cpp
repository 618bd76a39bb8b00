/*
 * Reads the machine's identity and describes its system from files, the environment and uname. All
 * paths and kernel facts come from one shared MachineIdentitySources. Each public function takes a
 * copy of it under a mutex, so a SetMachineIdentitySources call made meanwhile cannot change the
 * sources in the middle of a reading. The product UUID is checked and put in upper case. The
 * machine-wide id is a name-based UUID made from /etc/machine-id, so that file's text is never
 * returned. The fallback id is that id, else one kept in the user profile, else a new GUID stored
 * there.
 */
#include "engine/core/machine_identity.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

#include "engine/core/digest.h"
#include "platform/guid/guid.h"
#include "platform/profile/profile.h"

namespace {

// Guards both the replacement and the copying of the sources.
std::mutex g_sources_mutex;

// A function-local static, built with its default paths on first use.
MachineIdentitySources& Sources() {
  static MachineIdentitySources sources;
  return sources;
}

// Placeholder UUIDs that firmware without a real one reports.
constexpr std::u16string_view kPlaceholderUuids[] = {
    u"03000200-0400-0500-0006-000700080009", u"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
    u"FEFEFEFE-FEFE-FEFE-FEFE-FEFEFEFEFEFE", u"00000000-0000-0000-0000-000000000000",
    u"88888888-8788-8888-8888-878888888888", u"01010101-0101-0101-0101-010101010101",
    u"11111111-1111-1111-1111-111111111111",
};

// Our namespace for the name-based machine-wide id, so the id we send is
// ours alone and cannot be matched with the machine id other programs see.
constexpr unsigned char kMachineIdNamespace[16] = {0x5c, 0x1e, 0x8a, 0x47, 0x93, 0x2d, 0x4f, 0x61,
                                                   0xb0, 0x7e, 0x3a, 0xd2, 0x19, 0xc4, 0x66, 0x08};

// Windows language numbers of the locales we know, by "ll_CC" and then "ll".
constexpr struct {
  std::string_view locale;
  int language_id;
} kLanguageIds[] = {
    {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"zh_MO", 5124}, {"zh", 2052},
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en", 1033},    {"ja", 1041},
    {"ko", 1042},    {"de", 1031},    {"fr", 1036},    {"es", 3082},    {"it", 1040},    {"pt_BR", 1046},
    {"pt", 2070},    {"ru", 1049},    {"nl", 1043},    {"pl", 1045},    {"tr", 1055},    {"vi", 1066},
    {"th", 1054},    {"ar", 1025},    {"he", 1037},    {"id", 1057},    {"ms", 1086},    {"uk", 1058},
};

// The first line of a small file, or false when it cannot be read.
bool ReadFirstLine(const std::string& path, std::string& line) {
  // False for a missing or unreadable file and for an empty one.
  std::ifstream in(path);
  return static_cast<bool>(std::getline(in, line));
}

// Text of white space only gives the empty string.
std::string TrimAscii(std::string_view s) {
  const size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const size_t end = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(begin, end - begin + 1));
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True for 8-4-4-4-12 hex digits.
bool IsUuidText(std::string_view s) {
  // Example: "4C4C4544-0042-3510-8051-B4C04F4A3232" passes; a 32-digit form without dashes fails
  // on its length.
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !IsHexDigit(s[i])) return false;
  }
  return true;
}

// The value of KEY=value, KEY="value" or KEY='value' in a shell-style
// assignment file (os-release, locale files); empty when absent.
std::string AssignedValue(const std::string& path, std::string_view key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::string text = TrimAscii(line);
    // A line matches only when the key is followed directly by "=". A search for "NAME" therefore
    // skips "PRETTY_NAME=..." and "NAME =x", and a commented "#LANG=..." line never matches. The
    // first matching line wins.
    if (text.size() <= key.size() || text.compare(0, key.size(), key) != 0 || text[key.size()] != '=')
      continue;
    std::string_view value = std::string_view(text).substr(key.size() + 1);
    // Quotes are stripped only when both ends carry the same one. "'x\"" stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
      // A backslash at the very end has no character after it and is kept.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;  // \" \\ \$ \` stand for the character
      out.push_back(value[i]);
    }
    return out;
  }
  return {};
}

// The name of the system from os-release.
std::string OsName(const MachineIdentitySources& sources) {
  for (const auto& path : sources.os_release_paths) {
    std::ifstream probe(path);
    if (!probe) continue;
    // PRETTY_NAME comes first, else NAME plus " " plus VERSION_ID when both are set, else NAME
    // alone. A file that opens but yields no name passes on to the next path, and "Linux" is given
    // when no path gives a name.
    std::string name = AssignedValue(path, "PRETTY_NAME");
    if (name.empty()) {
      name = AssignedValue(path, "NAME");
      const std::string version = AssignedValue(path, "VERSION_ID");
      if (!name.empty() && !version.empty()) name += " " + version;
    }
    if (!name.empty()) return name;
  }
  return "Linux";
}

// The Windows language number of the system locale.
int SystemLanguageId(const MachineIdentitySources& sources) {
  std::string locale;
  for (const auto& path : sources.locale_paths) {
    locale = AssignedValue(path, "LANG");
    if (!locale.empty()) break;
  }
  // The environment is read only when no locale file named a locale, and LC_ALL is tried before
  // LANG.
  for (const char* var : {"LC_ALL", "LANG"}) {
    if (!locale.empty()) break;
    if (const char* value = std::getenv(var)) locale = value;
  }
  // "zh_CN.UTF-8@modifier" -> "zh_CN"
  locale = locale.substr(0, locale.find_first_of(".@"));
  // 1033 is answered for no locale and for the C and POSIX locales.
  if (locale.empty() || locale == "C" || locale == "POSIX") return 1033;
  // An exact "ll_CC" entry is tried first, then the language alone. "pt_BR" gives 1046, "pt_PT"
  // falls to "pt" and 2070, "fr_CA" falls to "fr" and 1036, and "xx_YY" matches neither and gives
  // 0.
  for (const auto& entry : kLanguageIds) {
    if (entry.locale == locale) return entry.language_id;
  }
  const std::string language = locale.substr(0, locale.find('_'));
  for (const auto& entry : kLanguageIds) {
    if (entry.locale == language) return entry.language_id;
  }
  return 0;
}

// The kernel facts, with uname filling what the sources leave empty.
void KernelFacts(const MachineIdentitySources& sources, std::string& release, std::string& version,
                 std::string& machine) {
  release = sources.kernel_release;
  version = sources.kernel_version;
  machine = sources.kernel_machine;
  utsname info{};
  // If uname fails, the fields keep the sources' values, which may be empty.
  if (uname(&info) != 0) return;
  if (release.empty()) release = info.release;
  if (version.empty()) version = info.version;
  if (machine.empty()) machine = info.machine;
}

// Machine names of 64-bit kernels. "i686" and "armv7l" are not among them and give false.
bool Is64BitMachine(std::string_view machine) {
  for (std::string_view m : {"x86_64", "aarch64", "arm64", "ppc64", "ppc64le", "s390x", "riscv64", "mips64",
                             "loongarch64", "sparc64", "alpha", "ia64"}) {
    if (machine == m) return true;
  }
  return false;
}

}  // namespace

void SetMachineIdentitySources(const MachineIdentitySources& sources) {
  std::lock_guard lock(g_sources_mutex);
  Sources() = sources;
}

MachineIdentitySources GetMachineIdentitySources() {
  std::lock_guard lock(g_sources_mutex);
  return Sources();
}

platform::UString QueryMachineUuid() {
  std::string line;
  // The firmware file is often readable only by root, and failing to read it gives the empty text.
  if (!ReadFirstLine(GetMachineIdentitySources().product_uuid_path, line)) return {};
  line = TrimAscii(line);
  if (!IsUuidText(line)) return {};
  // Upper case matters because IsInvalidMachineUuid compares exactly against upper-case
  // placeholders.
  return platform::ToUpper(platform::FromAscii(line));
}

bool IsInvalidMachineUuid(platform::UStringView uuid) {
  for (const auto placeholder : kPlaceholderUuids) {
    if (uuid == placeholder) return true;
  }
  return false;
}

platform::UString NewGuidString() {
  return platform::ToLower(platform::GuidToString(platform::NewGuid()));
}

bool IsWow64() {
  // A 64-bit process answers false without reading the kernel facts.
  if constexpr (sizeof(void*) >= 8) return false;
  std::string release, version, machine;
  KernelFacts(GetMachineIdentitySources(), release, version, machine);
  return Is64BitMachine(machine);
}

platform::UString GetOsDescription() {
  const MachineIdentitySources sources = GetMachineIdentitySources();
  std::string release, version, machine;
  KernelFacts(sources, release, version, machine);
  // A 64-bit process always reports 64-bit. A 32-bit process goes by the kernel's machine name.
  const bool is64 = sizeof(void*) >= 8 || Is64BitMachine(machine);
  // The kernel's build count: the number after "#" at the start of its version.
  int build = 0;
  // atoi stops at the first non-digit, so "#1 SMP ..." gives 1. A version without a leading "#"
  // gives 0.
  if (!version.empty() && version[0] == '#') build = std::atoi(version.c_str() + 1);
  std::string line = OsName(sources) + (is64 ? ", 64-bit" : ", 32-bit");
  if (!release.empty()) line += " Linux " + release;
  line += " (build " + std::to_string(build) + ") " + std::to_string(SystemLanguageId(sources));
  return platform::FromUtf8(line);
}

platform::UString GetMachineWideId() {
  std::string id;
  if (!ReadFirstLine(GetMachineIdentitySources().machine_id_path, id)) return {};
  id = TrimAscii(id);
  // The file holds 32 hex digits. Anything else, a dashed UUID included, gives the empty text.
  if (id.size() != 32) return {};
  for (char c : id) {
    if (!IsHexDigit(c)) return {};
  }
  // A name-based (MD5, version 3) UUID of the machine id in our namespace.
  CMD5Encode md5;
  // The namespace bytes go in first, then the id text as read, letter case kept. The same file
  // therefore always gives the same id.
  md5.Update(kMachineIdNamespace, sizeof kMachineIdNamespace);
  md5.Update(id.data(), id.size());
  platform::Guid guid;
  md5.Final(guid.data());
  // These two lines set the version nibble to 3 and the variant bits to binary 10, as RFC 4122
  // lays down for name-based UUIDs.
  guid[6] = static_cast<unsigned char>((guid[6] & 0x0F) | 0x30);
  guid[8] = static_cast<unsigned char>((guid[8] & 0x3F) | 0x80);
  return platform::ToLower(platform::GuidToString(guid));
}

platform::UString GetFallbackMachineId() {
  platform::UString id = GetMachineWideId();
  if (!id.empty()) return id;
  // Only reached when there is no usable machine id.
  platform::Profile& profile = platform::Profile::User();
  id = profile.GetString(u"settings", u"mid");
  if (!id.empty()) return id;
  // The new GUID is stored, so the next run reads it back from the profile. A machine id that
  // appears later still takes precedence.
  id = NewGuidString();
  profile.WriteString(u"settings", u"mid", id);
  return id;
}
