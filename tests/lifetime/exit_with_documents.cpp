// An outside program that opens label documents through the public header,
// draws each one, and returns from main with every document still open: the
// engine closes them while the process ends, whatever order the process
// destroys its statics in.
// Usage: exit_with_documents COUNT TEMPLATE...  (exit 0 when every open and
// drawing succeeded; the documents are opened from the templates in turn)
#include <cstdio>
#include <cstdlib>

#include "korvane.h"
#include "tests/lifetime/open_documents.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s COUNT TEMPLATE...\n", argv[0]);
    return 2;
  }
  return OpenAndDrawDocuments(&KVZOpenDocumentW, &KVZGetThumbnailXMLW, std::atoi(argv[1]), argc - 2, argv + 2)
             ? 0
             : 1;
}
