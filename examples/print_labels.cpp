// Prints labels from a template through the public engine interface:
// opens the template, sets its named variables, and sends a number of
// labels to a named CUPS printer or writes the job to a file, in the
// template's printer language or the one named by --language (zpl, tspl,
// gpr, tpcl, epl2, pplb).
//
//   korvane_print_example TEMPLATE COUNT --printer NAME [VAR=VALUE ...]
//   korvane_print_example TEMPLATE COUNT --output FILE [--language NAME] [VAR=VALUE ...]
//
// It reports the labels the job held (a template bound to a data file
// prints its records, each as many labels as its quantity field says when
// the template has such a rule) and the language the job was written in,
// or that it went as PDF pages (through the queue's driver, or into the
// file for a printer driver), and what the engine tells of a print to a
// queue: the paper a driver job's labels went onto when it is not theirs
// (the queue's sheets, a larger paper), a stopped queue that holds them.
//
// A print to a file is whole or nothing: the job is written completely
// before it takes the file's name, so a print that fails or is killed
// leaves an earlier file of that name as it was. The engine writes a file
// job as the desktop's OutFile.txt in the desktop's turn (a lock on the
// desktop folder); the example holds that turn around its print and its
// copy of OutFile.txt, and tells the engine that the turn is its own
// (KVZSetDesktopTurn), so the copy is its own job whatever other programs
// print there, also where /proc shows little or nothing (a service, a
// container). A print that waits for the turn says whose it is, and gives
// up when one program has held it for a minute.
//
// Exit status 0 when the labels were printed, 1 on a usage error, 2 when
// the engine refused or the print failed (its result code is shown with
// the reason it gives: the label object or printer setting that cannot
// print, why the data file did not load, what the spooler or the file
// system said; a release whose answer was lost names the job, whose labels
// may print) or the file could not be written.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "korvane.h"

namespace {

// The UTF-16 form of a UTF-8 text (a command-line argument); false when
// the text is not UTF-8. The engine's W functions take UTF-16 in the
// machine's byte order.
bool ToUtf16(const std::string& text, std::u16string& out) {
  const char* target = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  iconv_t converter = iconv_open(target, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // UTF-8 never needs more UTF-16 units than it has bytes.
  out.assign(text.size(), u'\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* written = reinterpret_cast<char*>(out.data());
  size_t out_left = out.size() * sizeof(char16_t);
  const size_t result = iconv(converter, &in, &in_left, &written, &out_left);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return false;
  out.resize(out.size() - out_left / sizeof(char16_t));
  return true;
}

// The UTF-16 form of an argument ParseArguments has found to be UTF-8.
std::u16string Utf16(const std::string& text) {
  std::u16string out;
  ToUtf16(text, out);
  return out;
}

// The UTF-8 form of a UTF-16 text the engine gave; what converts of it
// when part of it is not text.
std::string Utf8(const std::u16string& text) {
  const char* source = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  iconv_t converter = iconv_open("UTF-8", source);
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  // A UTF-16 unit never needs more than three UTF-8 bytes.
  std::string out(text.size() * 3, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t in_left = text.size() * sizeof(char16_t);
  char* written = out.data();
  size_t out_left = out.size();
  iconv(converter, &in, &in_left, &written, &out_left);
  iconv_close(converter);
  out.resize(out.size() - out_left);
  return out;
}

// A variable of the environment, empty when it is not set.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The folder the engine writes its output file OutFile.txt to (see
// korvane.h): $MIROVAD_HOME/desktop, else $XDG_DESKTOP_DIR when it is an
// absolute path, else the Desktop folder of the home folder.
std::string DesktopFolder() {
  if (const std::string home = Environment("MIROVAD_HOME"); !home.empty()) return home + "/desktop";
  if (const std::string desktop = Environment("XDG_DESKTOP_DIR"); !desktop.empty() && desktop[0] == '/')
    return desktop;
  std::string home = Environment("HOME");
  if (home.empty()) {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/tmp";
  }
  return home + "/Desktop";
}

struct Options {
  std::string template_path;
  int count = 0;
  std::string printer;
  std::string output;
  int language = 0;  // 0: the template's own
  std::vector<std::pair<std::string, std::string>> values;
};

void Usage() {
  std::fprintf(stderr,
               "usage: korvane_print_example TEMPLATE COUNT (--printer NAME | --output FILE "
               "[--language zpl|tspl|gpr|tpcl|epl2|pplb]) [VARIABLE=VALUE ...]\n");
}

// The printer languages by the engine's codes, with the name --language
// takes and the name a report gives. The catalogue's other codes are
// printers that speak one of them (Gprinter's ZPL models, Xprinter,
// Vudivod, ZMIN).
struct Language {
  const char* option;
  const char* shown;
  int code;
};
constexpr Language kLanguages[] = {{"zpl", "ZPL II", 1},  {"tspl", "TSPL", 3},   {"gpr", "GPR", 20},
                                   {"tpcl", "TPCL", 10},  {"epl2", "EPL2", 11},  {"pplb", "PPLB", 15},
                                   {nullptr, "TSPL", 21}, {nullptr, "EPL2", 22}, {nullptr, "ZPL II", 23},
                                   {nullptr, "TSPL", 24}};

// The engine's code of a printer language name; 0 for an unknown name.
int LanguageCode(const std::string& name) {
  for (const Language& language : kLanguages) {
    if (language.option != nullptr && name == language.option) return language.code;
  }
  return 0;
}

// How a job of that language went, for the report: a job without a label
// language is PDF pages, for the queue's driver or, in a file, for a
// printer driver to print.
std::string JobKind(int code, bool to_file) {
  if (code == 0) return to_file ? "PDF pages for a printer driver" : "PDF through the queue's driver";
  for (const Language& language : kLanguages) {
    if (language.code == code) return language.shown;
  }
  return "printer language " + std::to_string(code);
}

// Reads the command line; false (after a message) when it is not usable.
bool ParseArguments(int argc, char** argv, Options& options) {
  if (argc < 5) return false;
  for (int i = 1; i < argc; ++i) {
    std::u16string ignored;
    if (!ToUtf16(argv[i], ignored)) {
      std::fprintf(stderr, "argument %d is not UTF-8 text\n", i);
      return false;
    }
  }
  options.template_path = argv[1];
  char* end = nullptr;
  errno = 0;
  const long count = std::strtol(argv[2], &end, 10);
  if (errno != 0 || end == argv[2] || *end != '\0' || count < 1 || count > 1000000) {
    std::fprintf(stderr, "COUNT must be a number from 1 to 1000000\n");
    return false;
  }
  options.count = static_cast<int>(count);
  const std::string where = argv[3];
  if (where == "--printer") {
    options.printer = argv[4];
  } else if (where == "--output") {
    options.output = argv[4];
  } else {
    return false;
  }
  if (options.printer.empty() && options.output.empty()) return false;
  int first_value = 5;
  if (argc > 5 && std::string(argv[5]) == "--language" && options.output.empty()) {
    std::fprintf(stderr,
                 "--language goes with --output only: a queue prints in the language its option "
                 "mirovad-language or its driver names\n");
    return false;
  }
  if (argc > 6 && std::string(argv[5]) == "--language") {
    options.language = LanguageCode(argv[6]);
    if (options.language == 0) {
      std::fprintf(stderr, "unknown printer language: %s\n", argv[6]);
      return false;
    }
    first_value = 7;
  }
  for (int i = first_value; i < argc; ++i) {
    const std::string item = argv[i];
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "not a VARIABLE=VALUE pair: %s\n", item.c_str());
      return false;
    }
    options.values.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return true;
}

// Closes a document handle when it goes out of scope.
class DocumentHandle {
 public:
  ~DocumentHandle() {
    if (handle_ != 0) KVZCloseDocument(handle_);
  }
  int* out() { return &handle_; }
  int get() const { return handle_; }

 private:
  int handle_ = 0;
};

// What a result code of the engine means (korvane.h).
const char* ResultMeaning(int code) {
  switch (code) {
    case KVZ_ERR_NO_DOCUMENT:
      return "no open document has the handle";
    case KVZ_ERR_OPEN:
      return "the template cannot be opened or read";
    case KVZ_ERR_PRINT:
      return "printing failed";
    case KVZ_ERR_NO_VARIABLE:
      return "the template has no such variable";
    case KVZ_ERR_NO_PRINTER:
      return "no printer has that name";
    case KVZ_ERR_SPOOLER_NOT_ANSWERING:
      return "the print spooler (CUPS) does not answer";
    default:
      return "failed";
  }
}

int Fail(const char* what, int code, const std::string& reason = {}) {
  std::fprintf(stderr, "%s failed with result %d (%s)%s%s\n", what, code, ResultMeaning(code),
               reason.empty() ? "" : ": ", reason.c_str());
  return 2;
}

// A character reference ("&#10;", "&#x9;") at `at` as UTF-8, and its length
// in `length`; empty when none stands there. The engine writes line breaks
// and tabs in an attribute so (a database driver's message may have both).
std::string CharacterReference(const std::string& xml, size_t at, size_t& length) {
  if (xml.compare(at, 2, "&#") != 0) return {};
  const bool hex = at + 2 < xml.size() && (xml[at + 2] == 'x' || xml[at + 2] == 'X');
  const size_t digits = at + (hex ? 3 : 2);
  const size_t end = xml.find(';', digits);
  if (end == std::string::npos || end == digits || end - digits > 6) return {};
  char* stop = nullptr;
  const unsigned long code = std::strtoul(xml.c_str() + digits, &stop, hex ? 16 : 10);
  if (stop != xml.c_str() + end || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return {};
  length = end + 1 - at;
  std::string utf8;
  if (code < 0x80) {
    utf8 += static_cast<char>(code);
  } else if (code < 0x800) {
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (code >> 12));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (code >> 18));
    utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
  return utf8;
}

// The value of an attribute in the engine's XML text, its entities and
// character references read; empty when it has none.
std::string XmlAttribute(const std::string& xml, const std::string& name) {
  const std::string opening = " " + name + "=\"";
  const size_t start = xml.find(opening);
  if (start == std::string::npos) return {};
  const size_t from = start + opening.size();
  const size_t end = xml.find('"', from);
  if (end == std::string::npos) return {};
  static constexpr std::pair<const char*, char> kEntities[] = {
      {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  std::string value;
  for (size_t at = from; at < end;) {
    bool replaced = false;
    for (const auto& [entity, character] : kEntities) {
      if (xml.compare(at, std::strlen(entity), entity) == 0) {
        value += character;
        at += std::strlen(entity);
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    size_t length = 0;
    const std::string character = CharacterReference(xml, at, length);
    if (length > 0) {
      value += character;
      at += length;
    } else {
      value += xml[at++];
    }
  }
  return value;
}

// Why the print failed, in the engine's words: why its data did not load
// (such a print never reaches the printer), else the object or printer
// setting it refused, or what the spooler or the output file said; empty
// when it tells nothing more.
std::string PrintFailure(int document) {
  std::u16string data;
  if (KVZGetDatabaseInfoW(document, data) == KVZ_TRUE) {
    const std::string load_error = XmlAttribute(Utf8(data), "loaderror");
    if (!load_error.empty()) return "the data file did not load: " + load_error;
  }
  std::u16string reason;
  if (KVZGetPrintErrorCPPW(document, reason) == KVZ_OK && !reason.empty()) return Utf8(reason);
  return {};
}

// What the engine tells of a print that printed, after the report: the
// paper a driver job's labels went onto (a queue's sheets, a paper larger
// than the label) and a stopped queue that holds them.
std::string PrintNotice(int document) {
  std::u16string notice;
  if (KVZGetPrintNoticeCPPW(document, notice) != KVZ_OK || notice.empty()) return {};
  return ", " + Utf8(notice);
}

// Why a template does not open, as far as the file system tells.
// A file job carries the label settings (darkness, speed, media, offsets)
// of the document's printer: the template's own, or those of the queue
// chosen in place of a printer the template names and this machine lacks.
// The same command can so write other bytes on another machine; the report
// says whose settings the job took.
std::string SettingsSource(int document) {
  std::u16string name;
  if (KVZGetPrinterNameCPPW(document, name) != KVZ_OK || name.empty()) return {};
  return ", with the label settings of printer \"" + Utf8(name) + "\"";
}

std::string OpenRefusal(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0) return path + ": " + std::strerror(errno);
  return path + " is no template the engine reads";
}

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Copies the whole of `from` into `to` and flushes it to the disk; false
// (errno set) on a short write, a full disk or an I/O error.
bool CopyWhole(int from, int to) {
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      done += put;
    }
  }
  return fsync(to) == 0;
}

// A name in the folder beside the target's that no file has yet:
// ".NAME.PID.NUMBER".
std::string SiblingName(const std::string& folder, const std::string& target_name) {
  std::random_device random;
  return folder + "/." + target_name + "." + std::to_string(getpid()) + "." + std::to_string(random());
}

// True for a file name SiblingName gives for that target.
bool IsSiblingName(const std::string& name, const std::string& target_name) {
  const std::string prefix = "." + target_name + ".";
  if (!name.starts_with(prefix)) return false;
  const std::string rest = name.substr(prefix.size());
  const std::size_t dot = rest.find('.');
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  return dot != std::string::npos && digits(rest.substr(0, dot)) && digits(rest.substr(dot + 1));
}

// Removes the files a print to the target killed between naming its copy
// and giving it the target's name left in the folder. A print holds a lock
// on its copy until the copy has the target's name, so a copy whose lock
// can be taken belongs to a print that has ended.
void RemoveLeftCopies(const std::string& folder, const std::string& target_name) {
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
  if (!entries) return;
  while (const dirent* entry = readdir(entries.get())) {
    if (!IsSiblingName(entry->d_name, target_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const FileDescriptor left(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (left.get() < 0 || fstat(left.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (flock(left.get(), LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
  }
}

// A new file in the folder to write the target's bytes into, locked until
// it is closed: without a name (O_TMPFILE), or, on a file system that
// cannot make such files or where it could not be named later (a file
// without a name is named through /proc/self/fd, which a container may
// lack), under a new name given in `named`.
int OpenNewFile(const std::string& folder, const std::string& target_name, std::string& named) {
  constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
  const bool nameless = access("/proc/self/fd", X_OK) == 0;
  int fd = nameless ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode) : -1;
  if (fd < 0 && (!nameless || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    named = SiblingName(folder, target_name);
    fd = open(named.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kNewFileMode);
  }
  if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
    const int error = errno;
    close(fd);
    if (!named.empty()) unlink(named.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

// Puts a copy of the engine's output file `from` (written whole) in the
// place of `target`, whole or not at all; the engine's file stays. The
// bytes go into a new file in the target's own folder, which takes the
// target's name only once every byte is on the disk, so a full disk or a
// kill leaves an earlier target as it was; a copy a killed print had named
// but not yet moved is removed by the next print to that target.
bool PublishOutput(const std::string& from, const std::string& target) {
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "cannot write %s (%s): %s\n", target.c_str(), what, std::strerror(errno));
    return false;
  };
  const FileDescriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) return fail("open the job");
  const std::filesystem::path target_path(target);
  const std::string folder = target_path.has_parent_path() ? target_path.parent_path().string() : ".";
  const std::string name = target_path.filename().string();
  RemoveLeftCopies(folder, name);
  std::string temporary;
  const FileDescriptor copy(OpenNewFile(folder, name, temporary));
  if (copy.get() < 0) return fail("create a file in its folder");
  const auto discard = [&](const char* what) {
    const int error = errno;
    if (!temporary.empty()) unlink(temporary.c_str());
    errno = error;
    return fail(what);
  };
  if (!CopyWhole(source.get(), copy.get())) return discard("write");
  if (temporary.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(copy.get());
    const std::string linked = SiblingName(folder, name);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return discard("name the written file");
    temporary = linked;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) return discard("rename");
  return true;
}

// How long a file print waits for another program's turn at the desktop
// while one program holds it (as long as the engine waits for it).
constexpr int kTurnWaitSeconds = 60;

// The whole of a file below /proc, or nothing: a process read may end
// between the opening and the reading (the read then fails), and /proc may
// hide the file or be missing altogether.
bool ReadProcFile(const std::string& path, std::string& text) {
  text.clear();
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// A process holding the desktop's lock, as /proc tells: its id (0 when
// none can be named) and "process 1234 (NAME)", with ", stopped" when it is
// stopped.
struct Holder {
  long pid = 0;
  std::string text = "another program";
};

// A write flock in a line of /proc/locks, or after "lock:" in fdinfo, on
// one of the files `ids` ("1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0
// EOF"; a waiter has "->" after the number): the locking process's id
// (0 where this /proc cannot see it), -1 when the line is none such.
long WriteFlock(const std::string& line, const std::vector<std::string>& ids) {
  std::istringstream fields(line);
  std::string number, kind, advisory, mode, file;
  long pid = 0;
  if (!(fields >> number >> kind >> advisory >> mode >> pid >> file)) return -1;
  if (kind != "FLOCK" || mode != "WRITE" || std::find(ids.begin(), ids.end(), file) == ids.end()) return -1;
  return pid;
}

// True when process `pid` holds the lock through a descriptor that leads to
// this very folder (`folder`, as stat sees it): on btrfs, /proc/locks names
// every subvolume's files by the whole file system's device, and other
// users' desktops there may have the same inode.
bool HoldsThisFolder(long pid, const struct stat& folder, const std::vector<std::string>& ids) {
  const std::string process = "/proc/" + std::to_string(pid);
  const std::unique_ptr<DIR, int (*)(DIR*)> descriptors(opendir((process + "/fd").c_str()), closedir);
  if (!descriptors) return false;
  while (const dirent* entry = readdir(descriptors.get())) {
    const std::string name = entry->d_name;
    std::string info;
    if (name == "." || name == ".." || !ReadProcFile(process + "/fdinfo/" + name, info)) continue;
    bool locked = false;
    std::istringstream lines(info);
    for (std::string line; !locked && std::getline(lines, line);)
      locked = line.starts_with("lock:") && WriteFlock(line.substr(5), ids) >= 0;
    struct stat target {};
    if (locked && stat((process + "/fd/" + name).c_str(), &target) == 0 && S_ISDIR(target.st_mode) &&
        target.st_dev == folder.st_dev && target.st_ino == folder.st_ino) {
      return true;
    }
  }
  return false;
}

// Who holds the lock (flock) on the open folder: a process /proc/locks
// names for the folder and proven to hold this very one; "another program"
// when none can be.
Holder LockHolder(int folder) {
  struct stat folder_stat {};
  struct statx info {};
  if (fstat(folder, &folder_stat) != 0 ||
      statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0) {
    return {};
  }
  // /proc/locks names the folder by its file system's device, in hex: the
  // device stat gives, or on a btrfs subvolume its mount's (mountinfo's
  // "ID PARENT MAJOR:MINOR ...").
  const auto id = [&](unsigned major_number, unsigned minor_number) {
    char text[64];
    std::snprintf(text, sizeof text, "%02x:%02x:%llu", major_number, minor_number,
                  static_cast<unsigned long long>(info.stx_ino));
    return std::string(text);
  };
  std::vector<std::string> ids{id(info.stx_dev_major, info.stx_dev_minor)};
  std::string text;
  ReadProcFile("/proc/self/mountinfo", text);
  std::istringstream mounts(text);
  for (std::string line; (info.stx_mask & STATX_MNT_ID) != 0 && std::getline(mounts, line);) {
    unsigned long long mount = 0, parent = 0;
    unsigned major_number = 0, minor_number = 0;
    if (std::sscanf(line.c_str(), "%llu %llu %u:%u", &mount, &parent, &major_number, &minor_number) == 4 &&
        mount == info.stx_mnt_id) {
      ids.push_back(id(major_number, minor_number));
    }
  }
  ReadProcFile("/proc/locks", text);
  std::istringstream locks(text);
  for (std::string line; std::getline(locks, line);) {
    const long pid = WriteFlock(line, ids);
    if (pid <= 0 || !HoldsThisFolder(pid, folder_stat, ids)) continue;
    const std::string proc = "/proc/" + std::to_string(pid);
    // The program as its command line names it, without its folder, else
    // as the kernel names it; nothing of a process gone meanwhile.
    std::string name;
    ReadProcFile(proc + "/cmdline", name);
    name = name.substr(0, name.find('\0'));
    name = name.substr(name.rfind('/') + 1);
    if (name.empty()) {
      ReadProcFile(proc + "/comm", name);
      if (!name.empty() && name.back() == '\n') name.pop_back();
    }
    // "PID (NAME) STATE ...": T or t, stopped.
    std::string stat;
    ReadProcFile(proc + "/stat", stat);
    const std::size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && (stat[end + 2] == 'T' || stat[end + 2] == 't'))
      name += name.empty() ? "stopped" : ", stopped";
    return {pid, "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")")};
  }
  return {};
}

// The engine's output file as stat sees it: a job put in place is a new
// file (another inode) with its own time.
struct FileSeen {
  ino_t inode = 0;
  timespec changed{};
  bool operator==(const FileSeen& other) const {
    return inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};
FileSeen SeeFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, info.st_ctim};
}

// The desktop's turn, held (a lock on the desktop folder) while it lives:
// the engine's print in this program writes OutFile.txt within it, and no
// other program's job replaces the file before the example has copied it.
// The engine is told the lock is this program's (KVZSetDesktopTurn), which
// needs nothing of /proc. The lock goes with the process, however it ends.
class DesktopTurn {
 public:
  DesktopTurn() = default;
  ~DesktopTurn() {
    if (fd_ < 0) return;
    KVZSetDesktopTurn(-1);
    close(fd_);
  }
  DesktopTurn(const DesktopTurn&) = delete;
  DesktopTurn& operator=(const DesktopTurn&) = delete;

  // Takes the turn, the folder made when missing, waiting while another
  // program holds it (up to kTurnWaitSeconds for one holder, anew whenever
  // the turn passes on) and saying for whom; false, with the reason shown,
  // when the folder cannot be made or locked or the wait ran out. A folder
  // this user may write but not list cannot be locked by any program of
  // the user: the print then goes on without a turn, saying so.
  bool Take(const std::string& desktop) {
    std::error_code made;
    std::filesystem::create_directories(desktop, made);
    fd_ = open(desktop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      std::error_code ignored;
      if (!std::filesystem::is_directory(desktop, ignored)) {
        const std::string why = made ? made.message() : std::strerror(error);
        std::fprintf(stderr, "cannot make the desktop folder %s: %s\n", desktop.c_str(), why.c_str());
        return false;
      }
      if (error == EACCES) {
        std::fprintf(stderr,
                     "note: the desktop folder %s cannot be listed, so no program takes turns there: "
                     "another program's print may replace OutFile.txt before it is copied\n",
                     desktop.c_str());
        return true;
      }
      std::fprintf(stderr, "cannot open the desktop folder %s: %s\n", desktop.c_str(), std::strerror(error));
      return false;
    }
    const std::string file = desktop + "/OutFile.txt";
    const auto bound = std::chrono::seconds(kTurnWaitSeconds);
    auto deadline = std::chrono::steady_clock::now() + bound;
    long seen_holder = 0;
    FileSeen seen_file = SeeFile(file);
    std::string told;
    for (;;) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        std::fprintf(stderr, "cannot lock the desktop folder %s: %s\n", desktop.c_str(),
                     std::strerror(errno));
        return false;
      }
      // The bound is for one holder: while the turn passes on between
      // others, theirs end and this one comes. Where no holder can be
      // named, a job put in place shows that a turn ended.
      const Holder holder = LockHolder(fd_);
      const FileSeen file_now = SeeFile(file);
      const bool moved_on = holder.pid != 0 ? holder.pid != seen_holder : !(file_now == seen_file);
      if (holder.pid != 0) seen_holder = holder.pid;
      seen_file = file_now;
      const auto now = std::chrono::steady_clock::now();
      if (moved_on) deadline = now + bound;
      if (now >= deadline) {
        std::fprintf(stderr, "gave up after %d s waiting for the desktop folder %s, which %s still holds\n",
                     kTurnWaitSeconds, desktop.c_str(), holder.text.c_str());
        return false;
      }
      if (holder.text != told) {
        std::fprintf(stderr, "waiting up to %d s for the desktop folder %s, which %s holds\n",
                     kTurnWaitSeconds, desktop.c_str(), holder.text.c_str());
        told = holder.text;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (KVZSetDesktopTurn(fd_) != KVZ_OK) {
      std::fprintf(stderr, "the engine did not take the desktop folder %s as this program's turn\n",
                   desktop.c_str());
      return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
};

int Run(const Options& options) {
  int result = KVZInitLibrary();
  // Without an answering spooler the engine has no queues, but the output
  // file still works; a print to a queue fails on its own later.
  if (result == KVZ_ERR_SPOOLER_NOT_ANSWERING) {
    std::fprintf(stderr, "warning: the print spooler (CUPS) does not answer\n");
  } else if (result != KVZ_OK) {
    return Fail("KVZInitLibrary", result);
  }

  DocumentHandle document;
  const std::u16string path = Utf16(options.template_path);
  result = KVZOpenDocumentW(path.c_str(), document.out());
  if (result != KVZ_OK) return Fail("KVZOpenDocumentW", result, OpenRefusal(options.template_path));

  for (const auto& [name, value] : options.values) {
    const std::u16string wide_name = Utf16(name);
    const std::u16string wide_value = Utf16(value);
    result = KVZSetNamedVariableW(document.get(), wide_name.c_str(), wide_value.c_str());
    if (result != KVZ_OK) {
      std::fprintf(stderr, "the template has no variable named %s\n", name.c_str());
      return Fail("KVZSetNamedVariableW", result);
    }
  }

  int labels = 0;
  int language = 0;
  if (!options.printer.empty()) {
    const std::u16string printer = Utf16(options.printer);
    result = KVZSetPrinterNameW(document.get(), printer.c_str());
    if (result != KVZ_OK) return Fail("KVZSetPrinterNameW", result, PrintFailure(document.get()));
    result = KVZOutputDocumentEx(document.get(), options.count, 1, KVZ_TARGET_PRINTER, &labels, &language);
    if (result != KVZ_OK) return Fail("KVZOutputDocumentEx", result, PrintFailure(document.get()));
    std::printf("%d label(s) sent to %s: %s%s\n", labels, options.printer.c_str(),
                JobKind(language, false).c_str(), PrintNotice(document.get()).c_str());
    return 0;
  }

  if (options.language != 0) {
    result = KVZSetPrinterLanguage(document.get(), options.language);
    if (result != KVZ_OK) return Fail("KVZSetPrinterLanguage", result);
  }
  // The engine writes the file job into its output file, whole or not at
  // all, from where it is copied to the caller's path.
  const std::string desktop = DesktopFolder();
  DesktopTurn turn;
  if (!turn.Take(desktop)) return 2;
  result = KVZOutputDocumentEx(document.get(), options.count, 1, KVZ_TARGET_FILE, &labels, &language);
  if (result != KVZ_OK) return Fail("KVZOutputDocumentEx", result, PrintFailure(document.get()));
  if (!PublishOutput(desktop + "/OutFile.txt", options.output)) return 2;
  std::printf("%d label(s) written to %s: %s%s\n", labels, options.output.c_str(),
              JobKind(language, true).c_str(), SettingsSource(document.get()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArguments(argc, argv, options)) {
    Usage();
    return 1;
  }
  return Run(options);
}
