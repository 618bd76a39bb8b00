// A full disk without root tricks: the process's file size limit
// (RLIMIT_FSIZE) is lowered for a scope, so that every write that would
// make a file larger fails with EFBIG, as writes on a full disk fail with
// ENOSPC. SIGXFSZ, which the kernel sends with the failure, is ignored
// meanwhile so that the program sees the error instead of dying. Both are
// restored when the scope ends. The limit holds for every thread of the
// test program, so keep the scope around the write under test only.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace kvztest {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::size_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  // False when the limit could not be set (the scope then limits nothing).
  bool active() const { return m_active; }

 private:
  struct rlimit m_previous {};
  struct sigaction m_previous_action {};
  bool m_active = false;
};

}  // namespace kvztest
