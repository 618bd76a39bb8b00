// A POSIX file descriptor closed when its owner goes out of scope, and
// writing a whole buffer to one.
#pragma once

#include <unistd.h>

#include <cstddef>

namespace platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it; -1 when none was held.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Writes all `size` bytes to `fd`, continuing after partial writes and
// interrupted calls. False when the descriptor stops taking bytes.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace platform
