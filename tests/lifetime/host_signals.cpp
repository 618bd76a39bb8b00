// An outside program that opens and prints a template with a picture (so
// the picture decoder and GraphicsMagick start in it) and then finds every
// signal disposition it had before as it was: a library leaves its host's
// signals alone, whether the host set its own handlers or kept the
// defaults.
//
// Usage: host_signals (own|defaults) TEMPLATE PICTURE
// (run with MIROVAD_HOME set to a folder of its own; the picture lies
// beside the template there; exit 0 when nothing changed)
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "korvane.h"
#include "tests/lifetime/process_maps.h"

namespace {

struct Watched {
  int number;
  const char* name;
};
// The signals a picture library is known to take over for its own clean-up.
constexpr Watched kSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGABRT, "SIGABRT"},
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}};
constexpr int kWatched = static_cast<int>(std::size(kSignals));

void HostHandler(int) {}
void HostInfoHandler(int, siginfo_t*, void*) {}

// The program's own dispositions, of each kind a program sets: a plain
// handler, an information handler with flags of its own, and ignoring.
void SetOwnDispositions() {
  for (int i = 0; i < kWatched; ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    switch (i % 3) {
      case 0:
        action.sa_handler = HostHandler;
        action.sa_flags = SA_RESTART;
        break;
      case 1:
        action.sa_sigaction = HostInfoHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaddset(&action.sa_mask, SIGUSR2);
        break;
      default:
        action.sa_handler = SIG_IGN;
        break;
    }
    sigaction(kSignals[i].number, &action, nullptr);
  }
}

bool SameDisposition(const struct sigaction& a, const struct sigaction& b) {
  const int flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK | SA_NODEFER | SA_RESETHAND;
  if ((a.sa_flags & flags) != (b.sa_flags & flags)) return false;
  const bool info = (a.sa_flags & SA_SIGINFO) != 0;
  if (info ? a.sa_sigaction != b.sa_sigaction : a.sa_handler != b.sa_handler) return false;
  for (const Watched& other : kSignals) {
    if (sigismember(&a.sa_mask, other.number) != sigismember(&b.sa_mask, other.number)) return false;
  }
  return sigismember(&a.sa_mask, SIGUSR2) == sigismember(&b.sa_mask, SIGUSR2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "own") != 0 && std::strcmp(argv[1], "defaults") != 0)) {
    std::fprintf(stderr, "usage: %s (own|defaults) TEMPLATE PICTURE\n", argv[0]);
    return 2;
  }
  const char* home = std::getenv("MIROVAD_HOME");
  if (home == nullptr) return Fail("MIROVAD_HOME is not set");
  if (std::strcmp(argv[1], "own") == 0) SetOwnDispositions();
  struct sigaction before[kWatched];
  for (int i = 0; i < kWatched; ++i) sigaction(kSignals[i].number, nullptr, &before[i]);

  // The picture lies beside its template.
  const std::filesystem::path staged = std::filesystem::path(home) / "staged";
  std::filesystem::create_directories(staged);
  const std::filesystem::path picture_template = staged / std::filesystem::path(argv[2]).filename();
  std::filesystem::copy_file(argv[2], picture_template, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(argv[3], staged / std::filesystem::path(argv[3]).filename(),
                             std::filesystem::copy_options::overwrite_existing);

  const int init = KVZInitLibrary();
  if (init != KVZ_OK && init != KVZ_ERR_SPOOLER_NOT_ANSWERING) return Fail("KVZInitLibrary failed");
  int document = 0;
  if (KVZOpenDocumentA(picture_template.c_str(), &document) != KVZ_OK)
    return Fail("cannot open the template");
  int labels = 0;
  int language = 0;
  if (KVZOutputDocumentEx(document, 1, 1, KVZ_TARGET_FILE, &labels, &language) != KVZ_OK || labels != 1)
    return Fail("cannot print the template to the output file");
  KVZCloseDocument(document);
  // Else the picture went some other way and this proves nothing.
  if (!Mapped("libGraphicsMagick")) return Fail("the print did not start GraphicsMagick");

  int changed = 0;
  for (int i = 0; i < kWatched; ++i) {
    struct sigaction after {};
    sigaction(kSignals[i].number, nullptr, &after);
    if (!SameDisposition(before[i], after)) {
      std::fprintf(stderr, "%s no longer has the disposition the program %s\n", kSignals[i].name,
                   std::strcmp(argv[1], "own") == 0 ? "set" : "started with");
      ++changed;
    }
  }
  return changed == 0 ? 0 : 1;
}
