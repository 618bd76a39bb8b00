#include "platform/text/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

std::mutex g_code_page_mutex;
std::string g_code_page = "CP936";
// Counts the changes of the setting, so that a thread can keep its own copy
// of the name and take the lock only after a change.
std::atomic<unsigned> g_code_page_changes{0};
// Whether the ANSI code page keeps ASCII, worked out once per setting (not
// per thread or call): the one question the all-ASCII fields of a print job
// ask. kUnknown after every change of the setting.
enum AsciiAnswer { kUnknown, kKeeps, kConverts };
std::atomic<int> g_ansi_ascii{kUnknown};

// The ANSI code page name as this thread last saw it, renewed after every
// change of the setting: every printer field converts through here, and a
// lock and a copy per conversion would cost more than converting a short
// ASCII text.
const std::string& ThreadAnsiCodePage() {
  thread_local unsigned seen = ~0u;
  thread_local std::string name;
  const unsigned changes = g_code_page_changes.load(std::memory_order_acquire);
  if (changes != seen) {
    std::lock_guard lock(g_code_page_mutex);
    name = g_code_page;
    seen = changes;
  }
  return name;
}

// One iconv conversion descriptor for the calling thread, opened on first
// use for a pair of encodings and kept until the thread ends: opening one
// costs far more than converting a short text, and every line of a data
// file or field of a label passes through here. Handed out reset to its
// initial state.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(Acquire(to, from)) {}
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != kFailed; }
  iconv_t get() const { return cd_; }

 private:
  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);

  struct Entry {
    std::string to;
    std::string from;
    iconv_t cd;
  };

  // The thread's open descriptors, closed when the thread ends. A failed
  // open is not kept, so a code page that is not known is asked again.
  struct Cache {
    std::vector<Entry> entries;
    ~Cache() {
      for (Entry& e : entries) iconv_close(e.cd);
    }
  };

  static iconv_t Acquire(const char* to, const char* from) {
    thread_local Cache cache;
    for (Entry& e : cache.entries) {
      if (e.to == to && e.from == from) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == kFailed) return cd;
    // A few pairs are in use at any time; an unbounded list would only
    // grow with code pages tried once.
    constexpr size_t kMaxEntries = 16;
    if (cache.entries.size() == kMaxEntries) {
      iconv_close(cache.entries.front().cd);
      cache.entries.erase(cache.entries.begin());
    }
    cache.entries.push_back({to, from, cd});
    return cd;
  }

  iconv_t cd_;
};

// True when the code page writes the 128 ASCII characters as the same
// single bytes (every code page used for label printers but a few EBCDIC
// and UTF-16 ones). The answer for the last code page asked is kept per
// thread, since the probe opens a conversion.
bool KeepsAscii(const std::string& code_page) {
  thread_local std::string cached_name;
  thread_local bool cached_answer = false;
  if (!cached_name.empty() && cached_name == code_page) return cached_answer;
  bool same = false;
  Iconv cd(code_page.c_str(), "UTF-16LE");
  if (cd.ok()) {
    unsigned char raw[256];
    for (int c = 0; c < 128; ++c) {
      raw[2 * c] = static_cast<unsigned char>(c);
      raw[2 * c + 1] = 0;
    }
    char buf[512];
    char* in = reinterpret_cast<char*>(raw);
    size_t in_left = sizeof raw;
    char* o = buf;
    size_t out_left = sizeof buf;
    const size_t r = iconv(cd.get(), &in, &in_left, &o, &out_left);
    if (r != static_cast<size_t>(-1) && in_left == 0) iconv(cd.get(), nullptr, nullptr, &o, &out_left);
    same = r != static_cast<size_t>(-1) && in_left == 0 && o - buf == 128;
    for (int c = 0; same && c < 128; ++c) same = static_cast<unsigned char>(buf[c]) == c;
  }
  cached_name = code_page;
  cached_answer = same;
  return same;
}

}  // namespace

std::string AnsiCodePage() {
  std::lock_guard lock(g_code_page_mutex);
  return g_code_page;
}

bool SetAnsiCodePage(const std::string& name) {
  Iconv probe(name.c_str(), "UTF-16LE");
  if (!probe.ok()) return false;
  std::lock_guard lock(g_code_page_mutex);
  g_code_page = name;
  g_ansi_ascii.store(kUnknown, std::memory_order_release);
  g_code_page_changes.fetch_add(1, std::memory_order_release);
  return true;
}

namespace {

// Appends one code point of `text` at `i` (`units` UTF-16 units) in the
// code page of `cd`, or '?' when the code page lacks it. Each code point is
// converted from the initial state and flushed, so that a character the code
// page lacks turns into '?' without losing its neighbours.
void AppendCodePoint(iconv_t cd, UStringView text, size_t i, size_t units, std::string& out) {
  unsigned char raw[4];
  for (size_t k = 0; k < units; ++k) {
    raw[2 * k] = static_cast<unsigned char>(text[i + k] & 0xFF);
    raw[2 * k + 1] = static_cast<unsigned char>(text[i + k] >> 8);
  }
  char buf[16];
  char* in = reinterpret_cast<char*>(raw);
  size_t in_left = units * 2;
  char* o = buf;
  size_t out_left = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const size_t r = iconv(cd, &in, &in_left, &o, &out_left);
  if (r == static_cast<size_t>(-1) || in_left != 0) {
    out.push_back('?');
    return;
  }
  // Flush any shift state of stateful code pages.
  iconv(cd, nullptr, nullptr, &o, &out_left);
  out.append(buf, o);
}

bool IsAscii(char16_t c) {
  return c < 0x80;
}

// Copies the leading ASCII characters of `text` into `out` as single bytes,
// in one pass that stops at the first other character; their count.
size_t CopyAsciiPrefix(UStringView text, std::string& out) {
  out.resize(text.size());
  size_t i = 0;
  for (; i < text.size() && IsAscii(text[i]); ++i) out[i] = static_cast<char>(text[i]);
  out.resize(i);
  return i;
}

// The rest of `text` from `i` in the code page, appended to `out`: ASCII
// copied when the code page keeps it, every other code point through iconv.
// False (and `out` left as it is) when the code page cannot be opened.
bool AppendConverted(UStringView text, size_t i, const std::string& code_page, bool keeps_ascii,
                     std::string& out) {
  Iconv cd(code_page.c_str(), "UTF-16LE");
  if (!cd.ok()) return false;
  out.reserve(text.size());
  while (i < text.size()) {
    if (keeps_ascii && IsAscii(text[i])) {
      out.push_back(static_cast<char>(text[i]));
      ++i;
      continue;
    }
    size_t units = 1;
    CodePointAt(text, i, units);
    AppendCodePoint(cd.get(), text, i, units, out);
    i += units;
  }
  return true;
}

bool AnsiKeepsAscii() {
  const int answer = g_ansi_ascii.load(std::memory_order_acquire);
  if (answer != kUnknown) return answer == kKeeps;
  std::lock_guard lock(g_code_page_mutex);
  const bool keeps = KeepsAscii(g_code_page);
  g_ansi_ascii.store(keeps ? kKeeps : kConverts, std::memory_order_release);
  return keeps;
}

}  // namespace

std::string WideToCodePage(UStringView text, const std::string& code_page) {
  std::string out;
  if (text.empty()) return out;
  // Printer data is nearly all ASCII: in the code pages that write ASCII as
  // the same single bytes, those characters are copied straight through and
  // only the others go through iconv.
  const bool keeps_ascii = KeepsAscii(code_page);
  const size_t copied = keeps_ascii ? CopyAsciiPrefix(text, out) : 0;
  if (copied == text.size()) return out;
  if (!AppendConverted(text, copied, code_page, keeps_ascii, out)) out.clear();
  return out;
}

namespace {

// U+FFFD in the two Unicode forms a code page is decoded to.
constexpr std::string_view kReplacementUtf16Le = "\xFD\xFF";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Bytes of a code page decoded by iconv into `to` (a Unicode form) in
// `result`: a byte sequence that is not valid in the code page (or is cut
// off at the end) becomes `replacement` (U+FFFD) and decoding goes on after
// its first byte; with no replacement it ends the decoding, false. False
// (and `result` empty) too when iconv does not know the code page and there
// are bytes to decode.
bool DecodeCodePage(std::string_view bytes, const std::string& code_page, const char* to,
                    std::string_view replacement, std::string& result) {
  result.clear();
  if (bytes.empty()) return true;
  Iconv cd(to, code_page.c_str());
  if (!cd.ok()) return false;
  // A byte of any code page we use becomes at most four bytes of UTF-16 or
  // three of UTF-8.
  result.assign(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* o = result.data();
  size_t out_left = result.size();
  while (in_left > 0) {
    size_t r = iconv(cd.get(), &in, &in_left, &o, &out_left);
    if (r != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;  // E2BIG cannot happen with the size reserved above.
    if (replacement.empty()) {
      result.clear();
      return false;
    }
    // Invalid or truncated sequence: replacement character, skip one byte.
    if (out_left < replacement.size()) break;
    o = std::copy(replacement.begin(), replacement.end(), o);
    out_left -= replacement.size();
    ++in;
    --in_left;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  result.resize(static_cast<size_t>(o - result.data()));
  return true;
}

// UTF-16LE bytes as wide text.
UString FromUtf16Le(const std::string& bytes) {
  UString out;
  out.reserve(bytes.size() / 2);
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                        (static_cast<unsigned char>(bytes[k + 1]) << 8)));
  }
  return out;
}

}  // namespace

UString CodePageToWide(std::string_view bytes, const std::string& code_page) {
  std::string result;
  DecodeCodePage(bytes, code_page, "UTF-16LE", kReplacementUtf16Le, result);
  return FromUtf16Le(result);
}

bool CodePageToWideExact(std::string_view bytes, const std::string& code_page, UString& text) {
  std::string result;
  const bool decoded = DecodeCodePage(bytes, code_page, "UTF-16LE", {}, result);
  text = FromUtf16Le(result);
  return decoded;
}

std::string WideToAnsi(UStringView text) {
  std::string out;
  WideToAnsi(text, out);
  return out;
}

void WideToAnsi(UStringView text, std::string& out) {
  out.clear();
  if (text.empty()) return;
  // The common case without a lock or thread-local look-up: ASCII text in a
  // code page that keeps ASCII.
  if (CopyAsciiPrefix(text, out) == text.size() && AnsiKeepsAscii()) return;
  out = WideToCodePage(text, ThreadAnsiCodePage());
}

UString AnsiToWide(std::string_view bytes) {
  return CodePageToWide(bytes, ThreadAnsiCodePage());
}

std::string AnsiToUtf8(std::string_view bytes) {
  // ASCII text in a code page that keeps ASCII is its own UTF-8.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
      AnsiKeepsAscii())
    return std::string(bytes);
  std::string utf8;
  DecodeCodePage(bytes, ThreadAnsiCodePage(), "UTF-8", kReplacementUtf8, utf8);
  return utf8;
}

}  // namespace platform
