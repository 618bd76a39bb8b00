#include "tests/support/file_size_limit.h"

namespace kvztest {

ScopedFileSizeLimit::ScopedFileSizeLimit(std::size_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (sigaction(SIGXFSZ, &ignore, &m_previous_action) != 0) return;
  struct rlimit lowered = m_previous;
  lowered.rlim_cur = static_cast<rlim_t>(bytes);
  if (lowered.rlim_max != RLIM_INFINITY && lowered.rlim_cur > lowered.rlim_max)
    lowered.rlim_cur = lowered.rlim_max;
  if (setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
    sigaction(SIGXFSZ, &m_previous_action, nullptr);
    return;
  }
  m_active = true;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!m_active) return;
  setrlimit(RLIMIT_FSIZE, &m_previous);
  sigaction(SIGXFSZ, &m_previous_action, nullptr);
}

}  // namespace kvztest
