// The engine's reasons in the client's words. The engine explains a failed
// data-file import or export, and a data connection that did not load, in
// English for every program that hosts it; the client shows each reason it
// knows in Chinese, details (record numbers, file names, limits) kept.
#pragma once

#include <QString>

#include "platform/text/ustring.h"

// The reason in Chinese; empty for an empty reason and for one the client
// has no words for (the caller's own text then stands alone rather than
// carrying English).
QString ChineseEngineReason(platform::UStringView reason);
