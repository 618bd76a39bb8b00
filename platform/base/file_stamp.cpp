/*
 * Records a path's stat result as size, nanosecond modification time and inode, or only its
 * absence when stat fails.
 */
#include "platform/base/file_stamp.h"

#include <sys/stat.h>

namespace platform {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp stamp;
  stamp.path = path;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  // Seconds and nanoseconds are joined: 2 s plus 500 ns gives 2000000500.
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNanosecondsPerSecond + st.st_mtim.tv_nsec;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  return stamp;
}

}  // namespace platform
