// A file replaced as a whole. The bytes go to a new temporary file beside
// the target, which takes the target's name only once every byte is written
// and flushed to the disk. The temporary file has no name until then
// (O_TMPFILE), so a writer that is killed leaves nothing behind; where the
// file system cannot make such a file it is named, and the next writer of
// the target removes those of writers that have ended. Until then the target is untouched: a write that
// fails (full disk, file size limit, I/O error) or a writer dropped without
// committing removes the temporary file and leaves any earlier file exactly
// as it was, never a truncated one.
//
// A target reached through symbolic links is written where the links lead:
// the temporary file is made beside the final target and renamed onto it,
// so the links stay links and the rename stays inside one folder (and one
// file system).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/base/file_descriptor.h"

namespace platform {

class AtomicFile {
 public:
  AtomicFile() = default;
  // Discards a file that was not committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary file for `path`. A new file gets `mode` (less the
  // process's umask); a file that is replaced keeps its own permissions.
  // False, with error() saying why, when the links cannot be followed, the
  // target is a folder, or the temporary file cannot be made there.
  bool Open(const std::string& path, mode_t mode = kDefaultMode);
  // Appends bytes; false once any write has failed (the file will then not
  // be committed). Bytes are buffered, so a failure may show only at a
  // later write or at Commit.
  bool Write(const void* data, std::size_t size);
  // Writes what is buffered, flushes the file to the disk and renames it
  // onto the target. False when anything failed or nothing is open; the
  // temporary file is then removed and the target left as it was.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

  bool is_open() const { return m_fd.valid(); }
  bool failed() const { return m_failed; }
  // Why the last Open, Write or Commit failed.
  const std::string& error() const { return m_error; }
  // The file that is replaced: the path with its symbolic links followed.
  const std::string& target() const { return m_target; }

  // rw-rw-rw- less the umask, as a program's new files usually get.
  static constexpr mode_t kDefaultMode = 0666;

 private:
  bool Flush();
  void Fail(const std::string& what, int error_number);
  // Gives the unnamed temporary file a temporary name beside the target.
  bool LinkUnnamed();

  FileDescriptor m_fd;
  std::string m_target;
  // The temporary file's name; empty while it has none (O_TMPFILE).
  std::string m_temp;
  std::string m_buffer;
  bool m_failed = false;
  std::string m_error;
};

// The path with its symbolic links followed to the file they finally name
// (which need not exist: a dangling link names where its file would be).
// Only the last part of the path is followed; the folders above it are
// reached by the kernel. Empty, with errno set, for a loop of links or a
// link that cannot be read.
std::string FollowFileLinks(const std::string& path);

// Writes a whole file through an AtomicFile; false (error set when given)
// when it could not be written, the target then being unchanged.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         mode_t mode = AtomicFile::kDefaultMode, std::string* error = nullptr);

}  // namespace platform
