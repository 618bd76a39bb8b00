#include "client/core/provider_lock.h"

#include <utility>

namespace {

// The provider mutex the thread holds; a thread holds at most one (the
// mutex is not recursive).
thread_local const std::mutex* t_heldMutex = nullptr;

}  // namespace

// Lets the thread's provider lock go for its lifetime and takes it back
// when it goes, also when the exchange throws.
class CTqzProviderLockRelease {
 public:
  explicit CTqzProviderLockRelease(std::mutex& mutex) : m_mutex(mutex) {
    t_heldMutex = nullptr;
    m_mutex.unlock();
  }
  ~CTqzProviderLockRelease() {
    m_mutex.lock();
    t_heldMutex = &m_mutex;
  }
  CTqzProviderLockRelease(const CTqzProviderLockRelease&) = delete;
  CTqzProviderLockRelease& operator=(const CTqzProviderLockRelease&) = delete;

 private:
  std::mutex& m_mutex;
};

CTqzProviderLock::CTqzProviderLock(std::mutex& mutex) : m_lock(mutex) {
  t_heldMutex = &mutex;
}

CTqzProviderLock::CTqzProviderLock(CTqzProviderLock&& other) noexcept : m_lock(std::move(other.m_lock)) {}

CTqzProviderLock& CTqzProviderLock::operator=(CTqzProviderLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_lock = std::move(other.m_lock);
  }
  return *this;
}

CTqzProviderLock::~CTqzProviderLock() {
  Release();
}

void CTqzProviderLock::Release() {
  if (!m_lock.owns_lock()) return;
  if (t_heldMutex == m_lock.mutex()) t_heldMutex = nullptr;
  m_lock.unlock();
}

bool CTqzProviderLock::HeldByThisThread(const std::mutex& mutex) {
  return t_heldMutex == &mutex;
}

bool CTqzRestClient::Exchange(bool post, platform::UStringView path, const std::vector<RestQueryParam>& query,
                              const std::string& body, std::string& reply) const {
  // Logins and logouts are exchanged by GET, procedure calls by POST.
  if (!post || !CTqzProviderLock::HeldByThisThread(m_providerMutex))
    return CMVHttpRestBase::Exchange(post, path, query, body, reply);
  const CTqzProviderLockRelease released(m_providerMutex);
  return CMVHttpRestBase::Exchange(post, path, query, body, reply);
}
