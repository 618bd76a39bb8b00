#include "platform/base/process_end.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

extern "C" int __real___cxa_atexit(void (*destructor)(void*), void* object, void* library);

namespace platform {

namespace {

// The prints in flight, by the thread each runs on. Never destroyed: the
// destructors that wait here run while the statics go.
class Prints {
 public:
  static Prints& Instance() {
    static Prints* prints = new Prints();
    return *prints;
  }

  bool ending() const { return m_ending.load(std::memory_order_acquire); }

  bool Enter() {
    const std::lock_guard lock(m_mutex);
    if (ending()) return false;
    m_threads.push_back(std::this_thread::get_id());
    return true;
  }

  void Leave() {
    {
      const std::lock_guard lock(m_mutex);
      const auto found = std::find(m_threads.begin(), m_threads.end(), std::this_thread::get_id());
      if (found != m_threads.end()) m_threads.erase(found);
    }
    m_left.notify_all();
  }

  void Admit() {
    const std::lock_guard lock(m_mutex);
    m_ending.store(false, std::memory_order_release);
  }

  // Each print stops at its next write or release and is cancelled then;
  // every spooler call it makes on the way is bounded by the spooler's
  // time-out, so the wait is too.
  void Stop() {
    std::unique_lock lock(m_mutex);
    m_ending.store(true, std::memory_order_release);
    const std::thread::id self = std::this_thread::get_id();
    m_left.wait(lock, [&] {
      return std::all_of(m_threads.begin(), m_threads.end(), [&](auto id) { return id == self; });
    });
  }

 private:
  Prints() = default;

  std::mutex m_mutex;
  std::condition_variable m_left;
  std::vector<std::thread::id> m_threads;
  std::atomic<bool> m_ending{false};
};

// A static destructor as it was registered.
struct Destructor {
  void (*run)(void*);
  void* object;
};

void RunAfterPrintsStop(void* registered) {
  const Destructor destructor = *static_cast<Destructor*>(registered);
  delete static_cast<Destructor*>(registered);
  StopPrintsInFlight();
  destructor.run(destructor.object);
}

}  // namespace

bool ProcessEnding() {
  return Prints::Instance().ending();
}

PrintInFlight::PrintInFlight() : m_admitted(Prints::Instance().Enter()) {}

PrintInFlight::~PrintInFlight() {
  if (m_admitted) Prints::Instance().Leave();
}

void StopPrintsInFlight() {
  Prints::Instance().Stop();
}

void AdmitPrints() {
  Prints::Instance().Admit();
}

}  // namespace platform

extern "C" int __wrap___cxa_atexit(void (*destructor)(void*), void* object, void* library) {
  // Without memory for the record the destructor is registered as it is:
  // it then runs without waiting, as it would have anyway.
  auto* registered = new (std::nothrow) platform::Destructor{destructor, object};
  if (registered == nullptr) return __real___cxa_atexit(destructor, object, library);
  const int result = __real___cxa_atexit(&platform::RunAfterPrintsStop, registered, library);
  if (result != 0) delete registered;
  return result;
}
