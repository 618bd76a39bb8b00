// The module that links libcurl for the web-service client (see
// web_library.h).
#include "engine/service/web_library.h"
#include "platform/base/module_calls_entry.h"

namespace {

const WebCalls kCalls = {
    .global_init = curl_global_init,
    .easy_init = curl_easy_init,
    .easy_cleanup = curl_easy_cleanup,
    .easy_setopt = curl_easy_setopt,
    .easy_perform = curl_easy_perform,
    .easy_getinfo = curl_easy_getinfo,
    .slist_append = curl_slist_append,
    .slist_free_all = curl_slist_free_all,
};

}  // namespace

KVZ_MODULE_CALLS_ENTRY(KvzWebCalls, kCalls)
