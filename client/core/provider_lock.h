// The lock of the client's active provider and the REST client that lets it
// go while a procedure call waits for the service.
//
// Every call on the active provider, from any thread, runs under the
// provider lock: the REST client's login state (the token, the saved
// credentials, the automatic login when a token expired) is shared by the
// windows' calls and the log threads. The wait for a procedure call's
// answer reads none of that state, so the lock is let go for it and taken
// back before the answer is read: a call that stalls (one left behind by a
// window that closed, say) then holds up no later call, logout included.
// Logins and logouts keep the lock for their whole exchange, so no call
// ever sees half of a login.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/service/http_rest.h"

// Holds a provider mutex, as std::unique_lock does, and remembers for the
// REST client that this thread holds it.
class CTqzProviderLock {
 public:
  CTqzProviderLock() = default;
  explicit CTqzProviderLock(std::mutex& mutex);
  CTqzProviderLock(CTqzProviderLock&& other) noexcept;
  CTqzProviderLock& operator=(CTqzProviderLock&& other) noexcept;
  CTqzProviderLock(const CTqzProviderLock&) = delete;
  CTqzProviderLock& operator=(const CTqzProviderLock&) = delete;
  ~CTqzProviderLock();

  bool owns_lock() const { return m_lock.owns_lock(); }

  // Whether the calling thread holds mutex through a CTqzProviderLock.
  static bool HeldByThisThread(const std::mutex& mutex);

 private:
  void Release();

  std::unique_lock<std::mutex> m_lock;
};

// The client's REST client: a procedure call's exchange made under the
// provider lock runs with the lock let go.
class CTqzRestClient : public CMVHttpRestBase {
 public:
  explicit CTqzRestClient(std::mutex& provider_mutex) : m_providerMutex(provider_mutex) {}

 protected:
  bool Exchange(bool post, platform::UStringView path, const std::vector<RestQueryParam>& query,
                const std::string& body, std::string& reply) const override;

 private:
  std::mutex& m_providerMutex;
};
