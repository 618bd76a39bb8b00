// An outside program that loads the engine library at run time, opens label
// documents through its exports, draws each one, and unloads the library
// with every document still open: the library closes them while it unloads.
// Usage: unload_with_documents LIBRARY COUNT TEMPLATE...  (exit 0 when every
// call succeeded and the library is really gone afterwards)
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "tests/lifetime/open_documents.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LIBRARY COUNT TEMPLATE...\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto open = reinterpret_cast<OpenDocumentFn>(dlsym(library, "KVZOpenDocumentW"));
  auto thumbnail = reinterpret_cast<ThumbnailTextFn>(dlsym(library, "KVZGetThumbnailXMLW"));
  const bool used = open != nullptr && thumbnail != nullptr &&
                    OpenAndDrawDocuments(open, thumbnail, std::atoi(argv[2]), argc - 3, argv + 3);
  if (dlclose(library) != 0) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  if (!used) return 1;
  // A library still loaded would have closed nothing, so the run would
  // show nothing.
  if (dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != nullptr) {
    std::fprintf(stderr, "the library stayed loaded after dlclose\n");
    return 1;
  }
  return 0;
}
