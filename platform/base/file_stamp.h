// A file as stat sees it, to tell cheaply whether it changed since: its
// size, its modification time to the nanosecond and its inode (a file
// replaced by a rename is another inode).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A file or folder as stat saw it; a path that was missing is recorded as
// missing, so that its appearing counts as a change.
struct FileStamp {
  std::string path;
  bool exists = false;
  std::int64_t mtimeNs = 0;
  std::int64_t size = 0;
  std::uint64_t inode = 0;

  static FileStamp Of(const std::string& path);
  bool operator==(const FileStamp&) const = default;
};

}  // namespace platform
