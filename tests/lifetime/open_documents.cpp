#include "tests/lifetime/open_documents.h"

#include <cstdio>

namespace {

constexpr int kThumbnailSize = 120;
// KVZGetThumbnailXMLW's answer for an open document.
constexpr int kThumbnailMade = 1;

// The template path as the W exports take it (the tests' paths are ASCII).
std::u16string Wide(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

}  // namespace

bool OpenAndDrawDocuments(OpenDocumentFn open, ThumbnailTextFn thumbnail, int count, int templates,
                          char** paths) {
  for (int i = 0; i < count; ++i) {
    const char* path = paths[i % templates];
    int handle = 0;
    if (open(Wide(path).c_str(), &handle) != 0) {
      std::fprintf(stderr, "cannot open %s\n", path);
      return false;
    }
    std::u16string png;
    if (thumbnail(handle, kThumbnailSize, kThumbnailSize, png) != kThumbnailMade || png.empty()) {
      std::fprintf(stderr, "no thumbnail of %s\n", path);
      return false;
    }
  }
  return true;
}
