#include "tests/support/hang_guard.h"

#include <cstdio>
#include <cstdlib>

namespace kvztest {

HangGuard::HangGuard(std::string what, std::chrono::seconds bound) {
  m_thread = std::thread([this, what = std::move(what), bound] {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done_changed.wait_for(lock, bound, [this] { return m_done; })) return;
    std::fprintf(stderr, "HANG: %s has not returned after %lld s\n", what.c_str(),
                 static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  });
}

HangGuard::~HangGuard() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
  }
  m_done_changed.notify_all();
  m_thread.join();
}

}  // namespace kvztest
