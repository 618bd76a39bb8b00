// A folder of a fuzz run's own in the temporary folder, removed when the
// fuzzer exits, so that a run writes nothing anywhere else.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kvzfuzz {

class PrivateFolder {
 public:
  // prefix names the run ("kvz-data-file-fuzz", say).
  explicit PrivateFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace kvzfuzz
