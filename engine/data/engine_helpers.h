// Small free functions that several parts of the engine and the print client
// share: JSON member text, key lookup in ";"-separated text, splitting, local
// time text, amounts in hundredths, and whole text files. They keep no state.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <vector>

#include "engine/core/json_member_text.h"
#include "platform/text/ustring.h"

// JsonValueToText of the member "strValue".
platform::UString JsonGetStrValue(const Json::Value& record);

// The member's value when it is an integer that fits an int, else 0.
int JsonGetInt(const Json::Value& record, const char* name);

// One entry of a ";"-separated "key=value" text: the key without the
// white space around it, and the value as written (a braced value with its
// braces).
struct KeyValueEntry {
  platform::UStringView key;
  platform::UStringView value;
  bool assigned = false;  // the entry has its "=" (the value may be empty)
};

// The entries of a ";"-separated "key=value" text (an ODBC connection text),
// read as ODBC reads one: a value that begins with "{" runs to its closing
// "}", a doubled "}}" inside standing for one, so that it may hold ";" and
// "="; an opened brace that never closes runs to the end. An entry without
// "=" has an empty value; entries of nothing but white space are left out.
std::vector<KeyValueEntry> SplitKeyValues(platform::UStringView text);

// The value, as written, of the first entry whose key is `key` (given with
// or without its "="), ASCII letters compared in either case as ODBC
// compares keys; empty when no entry has that key. GetKeyValue(
// u"DSN=Labels;PWD={a;b}", u"pwd=") is u"{a;b}".
platform::UString GetKeyValue(platform::UStringView text, platform::UStringView key);

// Replaces the array's contents with the pieces of text between separators,
// empty pieces included (the empty text is one empty piece). Returns the
// number of pieces.
int SplitToStringArray(platform::UStringView text, std::vector<platform::UString>& pieces,
                       char16_t separator);

// The current local time as "YYYY-MM-DD hh:mm:ss".
platform::UString GetNowText();

// A time (seconds since 1970) in local time as "YYYY-MM-DD hh:mm:ss"; when it
// cannot be converted the date fields are 0 and the time fields -1.
platform::UString FormatTimeText(std::int64_t time);

// An amount in hundredths as short text: the amount / 100 in single
// precision as "%.2f" without trailing zeros and point (150 gives "1.5",
// 100 gives "1", -205 gives "-2.05").
platform::UString FormatCentsAmount(int cents);

// Creates or replaces the file as UTF-8 with a byte-order mark: the text,
// then "\r\n". True when the file was written completely.
bool WriteTextFileUtf8(platform::UStringView path, platform::UStringView text);

// Empties text, then appends every line of the file (encoding by its
// byte-order mark, else the ANSI code page) without its line break and with
// nothing between lines. True when the file could be opened.
bool ReadTextFileLines(platform::UStringView path, platform::UString& text);
