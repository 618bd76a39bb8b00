// Cost of building and signing web-service requests: 10,000 procedure
// requests (parameters to their JSON text, the seven signed texts sorted
// and digested, the body written) beside OpenSSL's MD5 (EVP_Digest) of the
// same signature inputs, in the same run, so the digest's share of a
// request shows.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/service/http_rest.h"

namespace {

constexpr int kRequests = 10000;

CSqlProcParamArray Params(int i) {
  CSqlProcParamArray params;
  params.AddInt(u"@UID", i);
  params.AddString(u"@TID", u"模板-" + platform::FromUtf8(std::to_string(i)));
  params.AddString(u"@TIME", u"2026-05-01 10:00:00");
  return params;
}

// The texts a request signs, as the client forms them.
std::vector<platform::UString> SignTexts(const CMVHttpRestBase& client, const JsonSql& request) {
  std::vector<platform::UString> list;
  client.AddSignParam(list, u"executetype", request.m_executetype);
  client.AddSignParam(list, u"returntype", request.m_returntype);
  client.AddSignParam(list, u"time", request.m_time);
  client.AddSignParam(list, u"sql", request.m_sql);
  client.AddSignParam(list, u"proc", request.m_proc);
  client.AddSignParam(list, u"procparams", request.m_procparams);
  client.AddSignParam(list, u"token", request.m_token);
  return list;
}

JsonSql Request(int i) {
  JsonSql request;
  request.m_executetype = u"1";
  request.m_returntype = u"2";
  request.m_proc = u"Mirovad_Lib_Template_Get1Proc";
  request.m_procparams = SqlProcParamsToJsonText(Params(i));
  request.m_time = u"2026-05-01 10:00:00";
  request.m_token = u"T1&#+% 令";
  return request;
}

void BM_BuildAndSignRequests(benchmark::State& state) {
  CMVHttpRest client;
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      JsonSql request = Request(i);
      std::vector<platform::UString> list = SignTexts(client, request);
      request.m_sign = client.Sign(list);
      Json::Value body;
      request.ToJson(body);
      benchmark::DoNotOptimize(JsonWriteCompact(body));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_BuildAndSignRequests)->Unit(benchmark::kMillisecond);

void BM_OpenSslMd5OfSameBytes(benchmark::State& state) {
  CMVHttpRest client;
  // The exact bytes the client digests: sorted texts, "&", the key.
  std::vector<std::string> inputs;
  for (int i = 0; i < kRequests; ++i) {
    std::vector<platform::UString> list = SignTexts(client, Request(i));
    std::sort(list.begin(), list.end());
    platform::UString joined;
    for (size_t k = 0; k < list.size(); ++k) joined += (k > 0 ? u"&" : u"") + list[k];
    inputs.push_back(platform::ToUtf8(joined + client.app_key()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    for (const std::string& bytes : inputs) {
      EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
      benchmark::DoNotOptimize(digest);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_OpenSslMd5OfSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
