// The HTTP exchange of the web-service client on libcurl: one easy handle
// per exchange, nothing kept between calls. libcurl is the web module's
// (web_library.h), loaded on the first exchange.
#include <memory>
#include <mutex>

#include "engine/service/exchange_give_up.h"
#include "engine/service/http_rest.h"
#include "engine/service/web_library.h"
#include "platform/base/module_loader.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr long kHttpOk = 200;
constexpr long kMillisecondsPerSecond = 1000;
// Below this many bytes a second an exchange counts as stalled.
constexpr long kStalledBytesPerSecond = 1;
// A reply larger than this is no reply of the service (templates with
// pictures stay far below it); the exchange stops instead of filling memory.
constexpr size_t kMaxReplyBytes = 64u * 1024u * 1024u;

// libcurl's calls once the module is loaded: handles exist only then.
const WebCalls& Curl() {
  return *WebLibrary();
}

struct CurlDeleter {
  void operator()(CURL* handle) const { Curl().easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};

// libcurl's global set-up is not thread-safe; it runs once per process.
void InitCurlOnce(const WebCalls& curl) {
  static std::once_flag once;
  std::call_once(once, [&curl] { curl.global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendReply(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<std::string*>(user);
  size_t bytes = size * count;
  if (reply->size() + bytes > kMaxReplyBytes) return 0;  // makes curl fail the exchange
  reply->append(data, bytes);
  return bytes;
}

std::string BuildQuery(const std::vector<RestQueryParam>& query) {
  std::string text;
  for (const RestQueryParam& param : query) {
    text += text.empty() ? '?' : '&';
    text += UrlEncodeUtf8(param.first);
    text += '=';
    text += UrlEncodeUtf8(param.second);
  }
  return text;
}

}  // namespace

const WebCalls* WebLibrary(std::string* error) {
  static platform::ModuleCalls<WebCalls> module(kWebModule, kWebCallsEntry);
  return module.Get(error);
}

bool CMVHttpRestBase::HttpPost(UStringView path, const std::vector<RestQueryParam>& query,
                               const std::string& body, std::string& reply) const {
  return Exchange(true, path, query, body, reply);
}

bool CMVHttpRestBase::HttpGet(UStringView path, const std::vector<RestQueryParam>& query,
                              std::string& reply) const {
  return Exchange(false, path, query, std::string(), reply);
}

bool CMVHttpRestBase::Exchange(bool post, UStringView path, const std::vector<RestQueryParam>& query,
                               const std::string& body, std::string& reply) const {
  reply.clear();
  if (m_server.empty() || ServiceExchangesGivenUp()) return false;
  const WebCalls* web = WebLibrary(&reply);
  if (web == nullptr) return false;
  InitCurlOnce(*web);
  std::unique_ptr<CURL, CurlDeleter> curl(web->easy_init());
  if (!curl) return false;
  // The path is ours (base path and endpoint, plain ASCII); only the query
  // values come from outside and are encoded one by one.
  std::string url = platform::ToUtf8(m_server) + platform::ToUtf8(m_basePath) +
                    platform::ToUtf8(UString(path)) + BuildQuery(query);
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      web->slist_append(nullptr, "Content-Type: application/json"));
  std::string ca_file = platform::ToUtf8(m_caFile);
  CURL* h = curl.get();
  web->easy_setopt(h, CURLOPT_URL, url.c_str());
  web->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // The engine lives inside other programs: no signals for time-outs.
  web->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  web->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_connectTimeout * kMillisecondsPerSecond);
  web->easy_setopt(h, CURLOPT_TIMEOUT_MS, m_totalTimeout * kMillisecondsPerSecond);
  // A reply that stops coming (a service that stalls after its headers, a
  // huge length announced and then silence) is given up once no byte has
  // arrived for the stall time, not held for the whole total time-out.
  web->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kStalledBytesPerSecond);
  web->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_stallTimeout);
  web->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  web->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) web->easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
  web->easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  web->easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendReply);
  web->easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  StopWhenServiceExchangesGivenUp(h);
  if (post) {
    web->easy_setopt(h, CURLOPT_POST, 1L);
    web->easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    web->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else {
    web->easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  CURLcode code = web->easy_perform(h);
  if (code != CURLE_OK) {
    reply.clear();
    return false;
  }
  long status = 0;
  web->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status != kHttpOk) reply.clear();
  return true;
}
