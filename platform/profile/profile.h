// The per-user profile: sections of named values kept in one INI-like UTF-8
// file. Section and value names are compared without regard to case
// ("Settings" and "settings" are one section); the spelling first written is
// the one kept in the file. Every write replaces the file atomically (a new
// file beside it, flushed, then renamed over it), so a crash mid-write leaves
// the previous file intact.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/ustring.h"

namespace platform {

class Profile {
 public:
  // A profile kept in the given file. Nothing is read until first use.
  explicit Profile(std::string path);

  // The per-user profile of the product: <config folder>/Mirovad/profile.ini.
  static Profile& User();
  // Path of the per-user profile file.
  static std::string UserProfilePath();

  const std::string& path() const { return path_; }

  // The value, or the default when the section or the value is missing.
  UString GetString(UStringView section, UStringView name, UStringView default_value = u"") const;
  // The value read as a decimal integer, or the default when missing.
  int GetInt(UStringView section, UStringView name, int default_value) const;
  std::optional<UString> Find(UStringView section, UStringView name) const;

  // Sets a value and saves the file; false when the file cannot be written
  // (the stored file is then unchanged).
  bool WriteString(UStringView section, UStringView name, UStringView value);
  bool WriteInt(UStringView section, UStringView name, int value);
  // Removes a value, or a whole section when name is empty; saves the file.
  bool Remove(UStringView section, UStringView name = u"");

  // The value names of a section, in file order.
  std::vector<UString> ValueNames(UStringView section) const;

 private:
  struct Entry {
    UString name;
    UString value;
  };
  struct Section {
    UString name;
    std::vector<Entry> entries;
  };

  void LoadIfChanged() const;
  bool Save() const;
  Section* FindSection(UStringView name) const;

  std::string path_;
  mutable std::recursive_mutex mutex_;
  mutable std::vector<Section> sections_;
  mutable long long loaded_mtime_ns_ = -1;
  mutable long long loaded_size_ = -1;
};

}  // namespace platform
