#include "engine/service/exchange_give_up.h"

#include <atomic>

#include "engine/service/web_library.h"

namespace {

// How many holders give exchanges up: nested quits each end their own.
std::atomic<int> g_givenUp{0};

int StopIfGivenUp(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return ServiceExchangesGivenUp() ? 1 : 0;  // non-zero makes libcurl abort the transfer
}

}  // namespace

void GiveUpServiceExchanges(bool give_up) {
  if (give_up) {
    g_givenUp.fetch_add(1);
    return;
  }
  int held = g_givenUp.load();
  while (held > 0 && !g_givenUp.compare_exchange_weak(held, held - 1)) {
  }
}

bool ServiceExchangesGivenUp() {
  return g_givenUp.load() > 0;
}

void StopWhenServiceExchangesGivenUp(CURL* handle) {
  // A handle comes only from a loaded web module.
  const WebCalls& curl = *WebLibrary();
  curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, StopIfGivenUp);
  curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}
