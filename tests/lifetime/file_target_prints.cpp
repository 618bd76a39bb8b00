// An outside program that prints a template to the engine's file target
// (KVZOutputDocumentEx with KVZ_TARGET_FILE: the desktop's OutFile.txt)
// through the public header, as any program on the same desktop may while
// someone else prints to a file there.
//
// Usage: file_target_prints TEMPLATE COUNT (--once | --again) [VARIABLE=VALUE ...]
//
// --once prints once; --again prints again and again until the program is
// killed. It writes "printed N" after its N-th print. Exit status 0 after
// the one print of --once, 1 on a usage error, 2 when a print fails: it
// then writes "print failed with result R: REASON", the engine's print
// error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korvane.h"

namespace {

constexpr int kPrintFailed = 2;

// The UTF-8 form of the engine's UTF-16 text, as far as it is ASCII (what
// a test compares); other characters as "?".
std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[3], "--once") != 0 && std::strcmp(argv[3], "--again") != 0)) {
    std::fprintf(stderr, "usage: %s TEMPLATE COUNT (--once | --again) [VARIABLE=VALUE ...]\n", argv[0]);
    return 1;
  }
  const bool again = std::strcmp(argv[3], "--again") == 0;
  const int count = std::atoi(argv[2]);
  // The output file needs no spooler.
  const int init = KVZInitLibrary();
  if (init != KVZ_OK && init != KVZ_ERR_SPOOLER_NOT_ANSWERING) {
    std::fprintf(stderr, "KVZInitLibrary failed with result %d\n", init);
    return kPrintFailed;
  }
  int document = 0;
  if (KVZOpenDocumentA(argv[1], &document) != KVZ_OK) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return kPrintFailed;
  }
  for (int i = 4; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr ||
        KVZSetNamedVariableA(document, std::string(argv[i], static_cast<std::size_t>(eq - argv[i])).c_str(),
                             eq + 1) != KVZ_OK) {
      std::fprintf(stderr, "cannot set %s\n", argv[i]);
      return 1;
    }
  }
  for (int printed = 1;; ++printed) {
    int labels = 0;
    int language = 0;
    const int result = KVZOutputDocumentEx(document, count, 1, KVZ_TARGET_FILE, &labels, &language);
    if (result != KVZ_OK) {
      std::u16string reason;
      KVZGetPrintErrorCPPW(document, reason);
      std::printf("print failed with result %d: %s\n", result, Ascii(reason).c_str());
      std::fflush(stdout);
      return kPrintFailed;
    }
    std::printf("printed %d\n", printed);
    std::fflush(stdout);
    if (!again) break;
  }
  KVZCloseDocument(document);
  return 0;
}
