#include "platform/base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/base/process_stamp.h"

namespace platform {
namespace {

// Links followed before the path counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;
// Names tried for the temporary file before giving up; a name is taken only
// by a writer of this process or a leftover of a crashed one.
constexpr int kMaxTempNameAttempts = 100;
// Bytes gathered before they are written: a print job writes many small
// pieces, which should not each cost a system call.
constexpr std::size_t kBufferBytes = 64 * 1024;
// Longest link text read.
constexpr std::size_t kMaxLinkText = 4096;

// What a temporary file's name adds to its target's: ".tmp", the writer's
// process id, "-" and a number.
constexpr char kTempInfix[] = ".tmp";

// A name for the temporary file beside the target that no other writer of
// this process uses at the same time.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + kTempInfix + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// The process id a temporary name of the target carries, or 0 when the
// name is none of the target's temporary names.
pid_t TemporaryNameWriter(std::string_view name, std::string_view target_name) {
  if (!name.starts_with(target_name)) return 0;
  name.remove_prefix(target_name.size());
  if (!name.starts_with(kTempInfix)) return 0;
  name.remove_prefix(std::strlen(kTempInfix));
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return 0;
  long pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0 || pid > INT_MAX) return 0;
  unsigned long number = 0;
  const char* rest = name.data() + dash + 1;
  auto [rest_end, rest_error] = std::from_chars(rest, name.data() + name.size(), number);
  if (rest_error != std::errc() || rest_end != name.data() + name.size()) return 0;
  return static_cast<pid_t>(pid);
}

// The folder a target lies in, where its temporary files lie.
std::string FolderOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

// Removes the temporary files of the target that writers which have ended
// left behind: a file of a writer killed before it committed (one of an
// older version, or one that lost its name in the moment between its link
// and its rename). Files of writers that still run are theirs.
void RemoveStaleTemporaries(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string target_name = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* dir = opendir(FolderOf(target).c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const pid_t writer = TemporaryNameWriter(entry->d_name, target_name);
    if (writer == 0 || writer == getpid() || ProcessRunning(writer)) continue;
    struct stat st {};
    // Only plain files of this user: never a folder, a link or another's file.
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// A file without a name in the target's folder (O_TMPFILE): it vanishes
// with the process unless it is linked. -1 where the file system cannot
// make one, or the name could not be given later through /proc.
int OpenUnnamed(const std::string& target, mode_t mode) {
  if (access("/proc/self/fd", X_OK) != 0) return -1;
  return open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

}  // namespace

std::string FollowFileLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat st {};
    // Anything that is not a readable link (a file, a folder, a name that
    // does not exist yet) ends the walk; opening it reports the rest.
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> text(kMaxLinkText);
    ssize_t n = readlink(current.c_str(), text.data(), text.size());
    if (n < 0) return {};
    if (n == 0 || static_cast<std::size_t>(n) == text.size()) {
      errno = n == 0 ? ENOENT : ENAMETOOLONG;
      return {};
    }
    std::string next(text.data(), static_cast<std::size_t>(n));
    if (next[0] != '/') {
      // A relative link is read from the folder the link lies in.
      std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = std::move(next);
  }
  errno = ELOOP;
  return {};
}

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Fail(const std::string& what, int error_number) {
  m_failed = true;
  m_error = what + ": " + std::strerror(error_number);
}

bool AtomicFile::Open(const std::string& path, mode_t mode) {
  Discard();
  m_failed = false;
  m_error.clear();
  m_target.clear();
  if (path.empty()) {
    Fail("no file name", ENOENT);
    return false;
  }
  m_target = FollowFileLinks(path);
  if (m_target.empty()) {
    Fail("cannot follow the links of " + path, errno);
    return false;
  }
  struct stat st {};
  const bool replacing = stat(m_target.c_str(), &st) == 0;
  if (replacing && S_ISDIR(st.st_mode)) {
    // The rename would fail at the end; say so before any work is done.
    Fail("cannot replace " + m_target, EISDIR);
    return false;
  }
  if (replacing && !S_ISREG(st.st_mode)) {
    // A pipe, a socket or a device is not a file a save may take the place
    // of: the rename would succeed and the node be gone.
    Fail("cannot replace " + m_target + ", which is not a regular file", EINVAL);
    return false;
  }
  RemoveStaleTemporaries(m_target);
  // The bytes go to a file without a name, so a writer that is killed
  // leaves nothing behind; it is named only when whole. A file system that
  // cannot make one gets a named temporary file, which the next writer
  // removes should this process end before it commits.
  m_fd.reset(OpenUnnamed(m_target, replacing ? 0600 : mode));
  for (int attempt = 0; attempt < kMaxTempNameAttempts && !m_fd.valid(); ++attempt) {
    std::string temp = TemporaryName(m_target);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : mode);
    if (fd >= 0) {
      m_fd.reset(fd);
      m_temp = std::move(temp);
    } else if (errno != EEXIST) {
      Fail("cannot create a file beside " + m_target, errno);
      return false;
    }
  }
  if (!m_fd.valid()) {
    Fail("cannot create a file beside " + m_target, EEXIST);
    return false;
  }
  // The file that takes the target's place keeps the target's permissions.
  if (replacing && fchmod(m_fd.get(), st.st_mode & 07777) != 0) {
    const int error_number = errno;
    Discard();
    Fail("cannot set the permissions of " + m_target, error_number);
    return false;
  }
  return true;
}

bool AtomicFile::Flush() {
  if (m_buffer.empty()) return true;
  errno = 0;
  if (!WriteAll(m_fd.get(), m_buffer.data(), m_buffer.size())) {
    Fail("writing " + m_target + " failed", errno != 0 ? errno : EIO);
    return false;
  }
  m_buffer.clear();
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (!is_open() || m_failed) return false;
  if (size == 0) return true;
  if (data == nullptr) return false;
  m_buffer.append(static_cast<const char*>(data), size);
  return m_buffer.size() < kBufferBytes || Flush();
}

bool AtomicFile::Commit() {
  if (!is_open()) {
    if (!m_failed) Fail("no file is open", EBADF);
    return false;
  }
  bool ok = !m_failed && Flush();
  if (ok && fsync(m_fd.get()) != 0) {
    Fail("flushing " + m_target + " failed", errno);
    ok = false;
  }
  if (ok && m_temp.empty()) ok = LinkUnnamed();
  if (close(m_fd.release()) != 0 && ok) {
    Fail("closing " + m_target + " failed", errno);
    ok = false;
  }
  if (ok && rename(m_temp.c_str(), m_target.c_str()) != 0) {
    Fail("cannot replace " + m_target, errno);
    ok = false;
  }
  if (!ok && !m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
  m_buffer.clear();
  return ok;
}

bool AtomicFile::LinkUnnamed() {
  // A name beside the target, then the rename onto it: a link cannot
  // replace a file.
  const std::string descriptor = "/proc/self/fd/" + std::to_string(m_fd.get());
  for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt) {
    std::string temp = TemporaryName(m_target);
    if (linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      m_temp = std::move(temp);
      return true;
    }
    if (errno != EEXIST) {
      Fail("cannot name the new " + m_target, errno);
      return false;
    }
  }
  Fail("cannot name the new " + m_target, EEXIST);
  return false;
}

void AtomicFile::Discard() {
  m_fd.reset();
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
  m_buffer.clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode,
                         std::string* error) {
  AtomicFile file;
  const bool ok = file.Open(path, mode) && file.Write(data, size) && file.Commit();
  if (!ok && error != nullptr) *error = file.error();
  return ok;
}

}  // namespace platform
