// Text that goes into the start page. Everything the page shows that comes
// from the web service or from a member's templates (titles, news, user
// names and figures) is written through EscapeHtml, so that it stays text:
// a title holding "<script>" shows those characters and starts nothing.
#pragma once

#include "platform/text/ustring.h"

// The text with '&', '<', '>', '"' and '\'' written as character
// references; fit for element content and for quoted attribute values.
platform::UString EscapeHtml(platform::UStringView text);
