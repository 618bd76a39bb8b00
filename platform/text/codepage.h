// The ANSI code page: the narrow encoding of resources, data files without a
// byte-order mark, printer-font text and the A forms of the exported
// functions. It is a setting (default CP936, i.e. GBK) and is never taken
// from the process locale.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/ustring.h"

namespace platform {

// The current ANSI code page name as iconv knows it ("CP936" by default).
std::string AnsiCodePage();
// Changes the ANSI code page; false (and no change) when iconv does not know
// the name.
bool SetAnsiCodePage(const std::string& name);

// Wide text to a named code page. A character the code page cannot hold
// becomes '?', the default character of the code pages we use.
std::string WideToCodePage(UStringView text, const std::string& code_page);
// A named code page to wide text. A byte sequence that is not valid in the
// code page becomes U+FFFD and decoding goes on after it.
UString CodePageToWide(std::string_view bytes, const std::string& code_page);
// A named code page to wide text where nothing may be guessed: false (and
// `text` empty) when a byte sequence is not valid in the code page, is cut
// off at the end, or iconv does not know the code page.
bool CodePageToWideExact(std::string_view bytes, const std::string& code_page, UString& text);

// The same two conversions with the ANSI code page.
std::string WideToAnsi(UStringView text);
// WideToAnsi into `out`, whose room is reused: a caller converting a text
// per label keeps one buffer instead of making a string each time.
void WideToAnsi(UStringView text, std::string& out);
UString AnsiToWide(std::string_view bytes);
// The UTF-8 form of AnsiToWide's text, decoded at once (a text bound for a
// UTF-8 parser goes through no UTF-16 form).
std::string AnsiToUtf8(std::string_view bytes);

}  // namespace platform
