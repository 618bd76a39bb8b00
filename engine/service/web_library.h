// libcurl, and with it the TLS, HTTP/2 and name libraries it brings, is
// reached through a module of its own (libkorvane-web.so, beside the
// platform library), opened on the first exchange with a web service: a
// program that never talks to the service never maps them.
#pragma once

#include <curl/curl.h>

#include <string>

// The libcurl calls of the web-service client, named as libcurl names them
// without the "curl_" prefix.
struct WebCalls {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

inline constexpr char kWebModule[] = "libkorvane-web.so";
inline constexpr char kWebCallsEntry[] = "KvzWebCalls";

// The calls, the module loaded on the first use; null, with the reason in
// *error when given, when it cannot be loaded.
const WebCalls* WebLibrary(std::string* error = nullptr);
