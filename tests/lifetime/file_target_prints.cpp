// An outside program that prints a template to the engine's file target
// (KVZOutputDocumentEx with KVZ_TARGET_FILE: the desktop's OutFile.txt)
// through the public header, as any program on the same desktop may while
// someone else prints to a file there.
//
// Usage: file_target_prints TEMPLATE COUNT (--once | --again | --read-back FILE
//                                           | --read-back-untold FILE) [VARIABLE=VALUE ...]
//
// --once prints once; --again prints again and again until the program is
// killed. It writes "printed N" after its N-th print. --read-back prints
// once as korvane.h tells a program that reads OutFile.txt back: the
// desktop's lock taken around the print and the read, the engine told of
// it (KVZSetDesktopTurn); OutFile.txt is then copied to FILE.
// --read-back-untold does the same without telling the engine, as programs
// written before KVZSetDesktopTurn do. Exit status 0 after the one print of
// --once or --read-back, 1 on a usage error, 2 when a print fails: it
// then writes "print failed with result R: REASON", the engine's print
// error.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "korvane.h"

namespace {

constexpr int kPrintFailed = 2;
// How long the desktop's turn is waited for while other programs hold it:
// a margin for a loaded machine, as the tests wait for such a program.
constexpr std::chrono::seconds kTurnWait{120};

// The UTF-8 form of the engine's UTF-16 text, as far as it is ASCII (what
// a test compares); other characters as "?".
std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The engine's desktop folder (korvane.h).
std::string Desktop() {
  if (const char* home = std::getenv("MIROVAD_HOME"); home != nullptr && *home != '\0')
    return std::string(home) + "/desktop";
  if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop != nullptr && desktop[0] == '/')
    return desktop;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "/tmp") + "/Desktop";
}

// Takes the desktop's lock on the open folder `turn`, waiting while other
// programs hold it, up to kTurnWait; false when it was not taken.
bool TakeTurn(int turn) {
  const auto deadline = std::chrono::steady_clock::now() + kTurnWait;
  for (;;) {
    if (flock(turn, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Copies the file `from` to `to` whole; false when either fails.
bool Copy(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  bool copied = out != nullptr;
  char buffer[65536];
  for (std::size_t got = 0; copied && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    copied = std::fwrite(buffer, 1, got, out) == got;
  copied = copied && !std::ferror(in);
  std::fclose(in);
  if (out != nullptr && std::fclose(out) != 0) copied = false;
  return copied;
}

}  // namespace

int main(int argc, char** argv) {
  const bool read_back = argc >= 5 && (std::strcmp(argv[3], "--read-back") == 0 ||
                                       std::strcmp(argv[3], "--read-back-untold") == 0);
  if (argc < 4 ||
      (!read_back && std::strcmp(argv[3], "--once") != 0 && std::strcmp(argv[3], "--again") != 0)) {
    std::fprintf(stderr,
                 "usage: %s TEMPLATE COUNT (--once | --again | --read-back FILE | --read-back-untold FILE) "
                 "[VARIABLE=VALUE ...]\n",
                 argv[0]);
    return 1;
  }
  const bool again = std::strcmp(argv[3], "--again") == 0;
  const bool tell = std::strcmp(argv[3], "--read-back") == 0;
  const int first_value = read_back ? 5 : 4;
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
  for (int i = first_value; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr ||
        KVZSetNamedVariableA(document, std::string(argv[i], static_cast<std::size_t>(eq - argv[i])).c_str(),
                             eq + 1) != KVZ_OK) {
      std::fprintf(stderr, "cannot set %s\n", argv[i]);
      return 1;
    }
  }
  // The desktop's turn, around the print and the read.
  int turn = -1;
  if (read_back) {
    turn = open(Desktop().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (turn < 0 || !TakeTurn(turn) || (tell && KVZSetDesktopTurn(turn) != KVZ_OK)) {
      std::fprintf(stderr, "cannot take the desktop's turn (waited up to %lld s for other programs)\n",
                   static_cast<long long>(kTurnWait.count()));
      return kPrintFailed;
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
    if (read_back && !Copy(Desktop() + "/OutFile.txt", argv[4])) {
      std::printf("cannot copy OutFile.txt to %s\n", argv[4]);
      return kPrintFailed;
    }
    std::printf("printed %d\n", printed);
    std::fflush(stdout);
    if (!again) break;
  }
  if (tell) KVZSetDesktopTurn(-1);
  if (turn >= 0) close(turn);
  KVZCloseDocument(document);
  return 0;
}
