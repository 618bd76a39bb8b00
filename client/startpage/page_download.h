// Downloads of the start page's files (the page template, the top frame,
// member pictures) from the maker's web site, only when the site's copy
// differs from the local one by length or Last-Modified time.
//
// A local file is only ever replaced by a complete copy: the body goes to
// a temporary file beside it, and that is renamed over the old file only
// when the server answered 200, announced the length and sent all of it.
// An error page (404 and the like), a cut connection or an address that is
// not http(s) leave the old file as it was.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Brings the local file up to date with the web address: true when it
// already matched (same length and time) or was replaced by a complete
// download, whose file times then carry the server's Last-Modified time;
// false otherwise (the local file untouched).
bool DownloadIfNewer(const std::string& url, const std::string& local_path);

// The time of an HTTP date in the form of RFC 1123 ("Sun, 06 Nov 1994
// 08:49:37 GMT"), read as UTC; nothing for a text of another form (the old
// asctime form has no comma) or with a field out of range.
std::optional<std::time_t> ParseHttpDate(std::string_view text);
