#include "platform/base/process_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/base/file_descriptor.h"

namespace platform {

const ProcessFiles& ProcessFiles::System() {
  static const ProcessFiles* const files = new ProcessFiles();
  return *files;
}

std::optional<std::string> ProcessFiles::Read(const std::string& path) const noexcept {
  try {
    const std::string whole = Root() + "/" + path;
    const FileDescriptor fd(open(whole.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return std::nullopt;
    Opened(path);
    // A /proc file has no size beforehand; it is read to its end.
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  } catch (...) {
    // Out of memory for a path or the text: nothing is known.
    return std::nullopt;
  }
}

std::vector<std::string> ProcessFiles::List(const std::string& path) const noexcept {
  std::vector<std::string> names;
  try {
    const std::string whole = Root() + "/" + path;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(whole.c_str()), closedir);
    if (!folder) return names;
    while (const dirent* entry = readdir(folder.get())) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
  } catch (...) {
    names.clear();
  }
  return names;
}

bool ProcessFiles::Stat(const std::string& path, struct stat* info) const noexcept {
  try {
    const std::string whole = Root() + "/" + path;
    return stat(whole.c_str(), info) == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace platform
