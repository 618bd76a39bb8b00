/*
 * Keeps an INI-style profile file of bracketed sections holding name=value lines, with section and
 * value names matched without regard to case. Every public call takes the profile's mutex and
 * first calls LoadIfChanged, which rereads the file only when its modification time or size
 * differs from what was last read or written, so edits by other processes are seen. Each write
 * changes the in-memory copy, then Save writes the whole file to a temporary and renames it over
 * the old one. If saving fails, the copy taken before the change is put back. User() hands out one
 * long-lived profile per user profile path.
 */
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/base/file_descriptor.h"
#include "platform/folders/folders.h"

namespace platform {
namespace {

// Values may hold any character; line breaks and backslashes are escaped so
// one value stays on one line.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Only the escapes Escape writes are read as escapes; any other backslash
// is kept, so a key written by hand as "Software\Mirovad\Mirovad" reads
// as it stands.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // At the last character `next` is '\0', which is not an escape letter, so a trailing lone
    // backslash is kept as it stands.
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (s[i] != '\\' || (next != '\\' && next != 'n' && next != 'r' && next != '0')) {
      out.push_back(s[i]);
      continue;
    }
    // Skips the escape letter, so backslash followed by n yields one newline character, while
    // backslash followed by q falls through above and stays two characters.
    ++i;
    out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == '0' ? '\0' : next);
  }
  return out;
}

}  // namespace

Profile::Profile(std::string path) : path_(std::move(path)) {}

std::string Profile::UserProfilePath() {
  return GetSpecialFolder(SpecialFolder::kConfig) + "/Mirovad/profile.ini";
}

Profile& Profile::User() {
  // Keyed by path so a test that relocates the home gets a fresh profile.
  static std::mutex mutex;
  // Held by unique_ptr so references already returned stay valid when the vector grows; entries
  // are never removed.
  static std::vector<std::unique_ptr<Profile>> profiles;
  std::lock_guard lock(mutex);
  std::string path = UserProfilePath();
  for (auto& p : profiles)
    if (p->path() == path) return *p;
  profiles.push_back(std::make_unique<Profile>(path));
  return *profiles.back();
}

void Profile::LoadIfChanged() const {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) {
    // A missing file reads as empty; -2, which no real size equals, marks that state, so a file
    // created later is loaded on the next call.
    if (loaded_size_ != -2) sections_.clear();
    loaded_size_ = -2;
    return;
  }
  // Nanoseconds since the epoch, e.g. tv_sec 5 and tv_nsec 7 give 5000000007.
  long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  if (mtime == loaded_mtime_ns_ && st.st_size == loaded_size_) return;
  std::ifstream in(path_, std::ios::binary);
  // An unreadable file keeps the old copy and the old stamp, so the next call tries again.
  if (!in) return;
  sections_.clear();
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    // Lets files with CRLF line endings parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A repeated section header merges into the section first met.
    if (line.front() == '[' && line.back() == ']') {
      UString name = FromUtf8(Unescape(line.substr(1, line.size() - 2)));
      current = FindSection(name);
      if (!current) {
        sections_.push_back({name, {}});
        current = &sections_.back();
      }
      continue;
    }
    size_t eq = line.find('=');
    // Lines before any section or without '=' are skipped; only the first '=' splits, so a value
    // may contain '='.
    if (!current || eq == std::string::npos) continue;
    UString name = FromUtf8(Unescape(line.substr(0, eq)));
    UString value = FromUtf8(Unescape(line.substr(eq + 1)));
    bool replaced = false;
    for (auto& e : current->entries)
      if (EqualsNoCase(e.name, name)) e.value = value, replaced = true;
    if (!replaced) current->entries.push_back({name, value});
  }
  // The stamp is set only after a full read, so a read that stops early is not taken for the
  // current file.
  loaded_mtime_ns_ = mtime;
  loaded_size_ = st.st_size;
}

Profile::Section* Profile::FindSection(UStringView name) const {
  for (auto& s : sections_)
    if (EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

bool Profile::Save() const {
  std::string text;
  for (const auto& s : sections_) {
    text.append("[").append(Escape(ToUtf8(s.name))).append("]\n");
    for (const auto& e : s.entries) {
      // '=' cannot appear in a name on disk; names come from our own code.
      text.append(Escape(ToUtf8(e.name))).append("=").append(Escape(ToUtf8(e.value))).append("\n");
    }
  }
  size_t slash = path_.rfind('/');
  // Missing parent folders are created readable by the owner only.
  if (slash != std::string::npos && !CreateFolders(path_.substr(0, slash), 0700)) return false;
  // The process id keeps two processes from writing the same temporary; the rename then replaces
  // the profile in one step.
  std::string temp = path_ + ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // fsync makes the data durable before the rename makes it the profile.
  bool ok = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
  // close runs even after a failed write, so the descriptor is never leaked.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path_.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  struct stat st {};
  // Recording the saved file's stamp stops the next read from reloading what was just written; if
  // stat fails, the next read reloads.
  if (stat(path_.c_str(), &st) == 0) {
    loaded_mtime_ns_ = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    loaded_size_ = st.st_size;
  }
  return true;
}

std::optional<UString> Profile::Find(UStringView section, UStringView name) const {
  std::lock_guard lock(mutex_);
  LoadIfChanged();
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries)
      if (EqualsNoCase(e.name, name)) return e.value;
  return std::nullopt;
}

UString Profile::GetString(UStringView section, UStringView name, UStringView default_value) const {
  auto v = Find(section, name);
  return v ? *v : UString(default_value);
}

int Profile::GetInt(UStringView section, UStringView name, int default_value) const {
  auto v = Find(section, name);
  return v ? Wtoi(*v) : default_value;
}

bool Profile::WriteString(UStringView section, UStringView name, UStringView value) {
  std::lock_guard lock(mutex_);
  LoadIfChanged();
  // Copy taken so a failed save leaves memory matching the file.
  auto saved = sections_;
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back({UString(section), {}});
    s = &sections_.back();
  }
  bool found = false;
  for (auto& e : s->entries)
    if (EqualsNoCase(e.name, name)) e.value = UString(value), found = true;
  if (!found) s->entries.push_back({UString(name), UString(value)});
  if (Save()) return true;
  sections_ = std::move(saved);
  return false;
}

bool Profile::WriteInt(UStringView section, UStringView name, int value) {
  return WriteString(section, name, Format(u"%d", value));
}

bool Profile::Remove(UStringView section, UStringView name) {
  std::lock_guard lock(mutex_);
  LoadIfChanged();
  auto saved = sections_;
  // An empty name removes every section with that name, entries included.
  if (name.empty()) {
    std::erase_if(sections_, [&](const Section& s) { return EqualsNoCase(s.name, section); });
  } else if (Section* s = FindSection(section)) {
    std::erase_if(s->entries, [&](const Entry& e) { return EqualsNoCase(e.name, name); });
  }
  if (Save()) return true;
  sections_ = std::move(saved);
  return false;
}

std::vector<UString> Profile::ValueNames(UStringView section) const {
  std::lock_guard lock(mutex_);
  LoadIfChanged();
  std::vector<UString> names;
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries) names.push_back(e.name);
  return names;
}

}  // namespace platform
