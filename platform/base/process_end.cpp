#include "platform/base/process_end.h"

#include <pthread.h>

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
//
// A forked child has only the thread that forked: the prints of the
// parent's other threads are not its own, and its exit must not wait for
// them. The registry is held across the fork, so the child gets it whole
// (never a list half changed), and the child starts it anew with its one
// thread.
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
  Prints() { pthread_atfork(&HoldForFork, &ReleaseAfterFork, &StartInChild); }

  static void HoldForFork() { Instance().m_mutex.lock(); }
  static void ReleaseAfterFork() { Instance().m_mutex.unlock(); }
  // In the child: the mutex is held by the forking thread (HoldForFork),
  // and the condition variable may count waiters of the parent's, which
  // the child does not have; both are made anew (the old ones are left as
  // they are: destroying them is undefined). Of the prints only the
  // forking thread's own stays.
  static void StartInChild() {
    Prints& prints = Instance();
    new (&prints.m_mutex) std::mutex();
    new (&prints.m_left) std::condition_variable();
    const std::thread::id self = std::this_thread::get_id();
    std::erase_if(prints.m_threads, [&](auto id) { return id != self; });
  }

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
