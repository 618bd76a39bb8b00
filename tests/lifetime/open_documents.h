// What both outside programs do before they end with documents open: open
// documents from the templates named on the command line and draw each one,
// through the export functions they were handed (linked, or looked up in a
// loaded library).
#pragma once

#include <string>

using OpenDocumentFn = int (*)(const char16_t*, int*);
using ThumbnailTextFn = int (*)(int, int, int, std::u16string&);

// Opens `count` documents from the templates in turn and draws each one as
// a thumbnail; false (with the reason on stderr) at the first that fails.
bool OpenAndDrawDocuments(OpenDocumentFn open, ThumbnailTextFn thumbnail, int count, int templates,
                          char** paths);
