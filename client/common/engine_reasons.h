// The engine's reasons in the client's words. The engine explains a failed
// data-file import or export, a data connection that did not load, a print
// that did not print from the record chosen, and a field value a print
// language refused, in English for every program that
// hosts it; the client shows each reason it knows in Chinese, details
// (record numbers, file names, limits, the language) kept.
#pragma once

#include <QString>

#include "platform/text/ustring.h"

// The reason in Chinese; empty for an empty reason and for one the client
// has no words for (the caller's own text then stands alone rather than
// carrying English).
QString ChineseEngineReason(platform::UStringView reason);

// A print's reason in Chinese when it is one of the engine's data reasons
// (ChineseEngineReason: the record chosen is not there); otherwise with each
// print language's refusal of a field value in it ("EPL2: a field value
// ...; the job is not sent ...") put into Chinese and the rest of the reason
// as it is. A refusal whose detail the client has no words for still reads
// in Chinese, naming its language.
QString ChinesePrintReason(const QString& reason);
