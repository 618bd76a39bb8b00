/*
 * Turns a FontSnapshot into bytes and back, and names and stores the file that holds it. Serialize
 * writes a payload and puts a header in front of it. The payload holds the fingerprint, the listed
 * faces, the face-name matches, the fallback faces and the described faces. The header holds the
 * kind, the version, the payload length and an FNV-1a checksum. Parse checks that header, then
 * reads the payload in the same order with a Reader whose failure sticks. It rejects duplicate
 * keys and leftover bytes. Read caps the file size before parsing, Write creates the folder and
 * replaces the file atomically, and PathFor names the file from the process's fingerprint.
 */
#include "platform/fonts/font_snapshot.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <type_traits>

#include "platform/base/atomic_file.h"
#include "platform/folders/folders.h"

namespace platform {

namespace {

// The file starts with its kind and format version; a file of another
// version is not read (it is replaced by the next write). Version 2: the
// fingerprint stamps the places fontconfig looked for configuration files
// that were missing (a version 1 file would hold while a user's first
// fonts.conf is ignored).
constexpr char kMagic[8] = {'M', 'V', 'F', 'O', 'N', 'T', 'S', '\n'};
// Parse rejects any other value, so a change to the byte layout of Serialize and Parse that keeps
// this number would let older files be misread.
constexpr std::uint32_t kFormatVersion = 2;
// Kind, version, payload length, checksum.
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4 + 8 + 8;
// No snapshot is anywhere near this; a larger file is not read.
constexpr std::uint64_t kMaxFileSize = 64u << 20;

// FNV-1a over the payload.
std::uint64_t Checksum(std::string_view bytes) {
  // These are the 64-bit FNV-1a offset basis and prime; an empty payload hashes to the offset
  // basis.
  constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = kOffsetBasis;
  // Each byte is XORed in and then multiplied, with the product wrapping modulo 2^64.
  for (unsigned char c : bytes) hash = (hash ^ c) * kPrime;
  return hash;
}

// Little-endian numbers and length-prefixed strings.
class Writer {
 public:
  void U64(std::uint64_t v) {
    // The least significant byte comes first: 0x0102 is written as 02 01 followed by six zero
    // bytes.
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
  }
  // Signed values are written as their two's-complement bits, so -1 becomes eight 0xFF bytes and
  // Reader::Int reads it back as -1.
  void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
  void Int(int v) { I64(v); }
  // A 32-bit value also takes 8 bytes, which is why kPageSize counts 8 bytes per bit word.
  void U32(std::uint32_t v) { U64(v); }
  // A bool takes one byte, 0 or 1; Reader::Bool fails on any other byte.
  void Bool(bool v) { out_.push_back(v ? 1 : 0); }
  void Str(const std::string& s) {
    U64(s.size());
    out_.append(s);
  }
  // The prefix counts UTF-16 units, not bytes: u"ab" is written as 8 bytes of length 2, then 'a' 0
  // 'b' 0.
  void U16(const std::u16string& s) {
    U64(s.size());
    for (char16_t c : s) {
      out_.push_back(static_cast<char>(c & 0xFF));
      out_.push_back(static_cast<char>(c >> 8));
    }
  }
  // Any field of a design.
  template <class T>
  void operator()(const T& v) {
    // A bool field of a design takes one byte and every other field takes 8. Reader's operator()
    // reads uint32_t fields with U32 and all others with Int, so a design field of another type
    // must fit in an int.
    if constexpr (std::is_same_v<T, bool>)
      Bool(v);
    else
      I64(static_cast<std::int64_t>(v));
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// Reads what Writer wrote; once anything is out of bounds or out of range,
// ok() is false and every later read gives zeros.
class Reader {
 public:
  // The reader only views the bytes, so they must outlive it.
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == in_.size(); }
  void Fail() { ok_ = false; }

  std::uint64_t U64() {
    if (!Need(8)) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
    pos_ += 8;
    return v;
  }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  int Int() {
    const std::int64_t v = I64();
    // A value outside the int range fails the read instead of being truncated.
    if (v < INT32_MIN || v > INT32_MAX) ok_ = false;
    return ok_ ? static_cast<int>(v) : 0;
  }
  std::uint32_t U32() {
    const std::uint64_t v = U64();
    if (v > UINT32_MAX) ok_ = false;
    return ok_ ? static_cast<std::uint32_t>(v) : 0;
  }
  bool Bool() {
    if (!Need(1)) return false;
    const char c = in_[pos_++];
    if (c != 0 && c != 1) ok_ = false;
    return ok_ && c == 1;
  }
  std::string Str() {
    const std::uint64_t n = U64();
    // A corrupt length larger than the bytes left fails here, before any allocation.
    if (!Need(n)) return {};
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  std::u16string U16() {
    const std::uint64_t n = U64();
    // Comparing n with half the input first keeps n * 2 from wrapping around: for n = 2^63, n * 2
    // would wrap to 0 and pass Need.
    if (n > in_.size() / 2 || !Need(n * 2)) {
      ok_ = false;
      return {};
    }
    std::u16string s;
    s.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i, pos_ += 2)
      s.push_back(static_cast<char16_t>(static_cast<unsigned char>(in_[pos_]) |
                                        static_cast<unsigned char>(in_[pos_ + 1]) << 8));
    return s;
  }
  // A count of records that each take at least minSize bytes: never more
  // than the bytes left could hold.
  std::uint64_t Count(std::size_t minSize) {
    const std::uint64_t n = U64();
    // This bounds the vector sizes that callers resize to. With 100 bytes left and minSize 8, a
    // count above 12 fails. minSize must not be zero.
    if (ok_ && n > (in_.size() - pos_) / minSize) ok_ = false;
    return ok_ ? n : 0;
  }
  template <class T>
  void operator()(T& v) {
    if constexpr (std::is_same_v<T, bool>)
      v = Bool();
    else if constexpr (std::is_same_v<T, std::uint32_t>)
      v = U32();
    else
      v = Int();
  }

 private:
  bool Need(std::uint64_t n) {
    // pos_ only moves past bytes already checked here, so in_.size() - pos_ cannot underflow.
    if (ok_ && n <= in_.size() - pos_) return true;
    ok_ = false;
    return false;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The smallest record sizes, for Reader::Count.
constexpr std::size_t kMinString = 8;
constexpr std::size_t kPageSize = 8 + 8 * 8;

void WriteCharacters(Writer& w, const CharacterSet& set) {
  // Each page is its first value followed by its bit words, all written as 8-byte numbers.
  w.U64(set.pages().size());
  for (const CharacterSet::Page& page : set.pages()) {
    w.U32(page.first);
    for (std::uint32_t bits : page.bits) w.U32(bits);
  }
}

CharacterSet ReadCharacters(Reader& r) {
  std::vector<CharacterSet::Page> pages(r.Count(kPageSize));
  for (CharacterSet::Page& page : pages) {
    page.first = r.U32();
    for (std::uint32_t& bits : page.bits) bits = r.U32();
  }
  CharacterSet set;
  // Pages that CharacterSet::FromPages rejects fail the whole read, like any other malformed
  // field.
  if (r.ok() && !CharacterSet::FromPages(std::move(pages), set)) r.Fail();
  return set;
}

// The field order here must match ReadFingerprint exactly.
void WriteFingerprint(Writer& w, const FontFingerprint& f) {
  w.Int(f.fontconfigVersion);
  w.Int(f.freetypeVersion);
  w.U64(f.environment.size());
  for (const std::string& e : f.environment) w.Str(e);
  w.Str(f.aliasFile);
  w.U64(f.files.size());
  for (const FileStamp& s : f.files) {
    w.Str(s.path);
    w.Bool(s.exists);
    w.I64(s.mtimeNs);
    w.I64(s.size);
    w.U64(s.inode);
  }
}

FontFingerprint ReadFingerprint(Reader& r) {
  FontFingerprint f;
  f.fontconfigVersion = r.Int();
  f.freetypeVersion = r.Int();
  f.environment.resize(r.Count(kMinString));
  for (std::string& e : f.environment) e = r.Str();
  f.aliasFile = r.Str();
  // The smallest file stamp is 33 bytes: an 8-byte path length, a 1-byte bool and three 8-byte
  // numbers.
  f.files.resize(r.Count(kMinString + 1 + 3 * 8));
  for (FileStamp& s : f.files) {
    s.path = r.Str();
    s.exists = r.Bool();
    s.mtimeNs = r.I64();
    s.size = r.I64();
    s.inode = r.U64();
  }
  return f;
}

}  // namespace

// Every section is written in the order Parse reads it, and each list is preceded by its count.
std::string FontSnapshot::Serialize() const {
  Writer w;
  WriteFingerprint(w, fingerprint);
  w.Bool(hasListed);
  w.U64(listed.size());
  for (const ListedFace& f : listed) {
    w.Str(f.file);
    w.Int(f.index);
    w.Str(f.format);
    w.U16(f.family);
    w.U16(f.style);
    w.U16(f.fullName);
    w.Int(f.weightClass);
    w.Bool(f.italic);
  }
  w.U64(matches.size());
  for (const auto& [key, m] : matches) {
    w.U16(std::get<0>(key));
    w.Bool(std::get<1>(key));
    w.Bool(std::get<2>(key));
    w.Bool(m.found);
    w.Str(m.file);
    w.Int(m.index);
  }
  w.Bool(hasFallbacks);
  w.U64(fallbacks.size());
  for (const FallbackFace& f : fallbacks) {
    w.Str(f.file);
    w.Int(f.index);
    WriteCharacters(w, f.characters);
  }
  w.U64(faces.size());
  for (const auto& [key, f] : faces) {
    w.Str(key.first);
    w.Int(key.second);
    w.Bool(f.readable);
    VisitDesign(f.design, w);
    w.Bool(f.described);
    w.Bool(f.hasCharacters);
    WriteCharacters(w, f.characters);
    w.U16(f.familyName);
  }
  // The payload is built first because the header holds its length and checksum.
  const std::string payload = std::move(w.out());
  Writer head;
  head.out().append(kMagic, sizeof(kMagic));
  // The version is written as four bytes, least significant first, which is the order of the loop
  // in Parse.
  head.out().push_back(static_cast<char>(kFormatVersion & 0xFF));
  head.out().push_back(static_cast<char>(kFormatVersion >> 8 & 0xFF));
  head.out().push_back(static_cast<char>(kFormatVersion >> 16 & 0xFF));
  head.out().push_back(static_cast<char>(kFormatVersion >> 24 & 0xFF));
  head.U64(payload.size());
  head.U64(Checksum(payload));
  // The result is the 28 header bytes (kHeaderSize) followed by the payload.
  return head.out() + payload;
}

std::optional<FontSnapshot> FontSnapshot::Parse(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
    return std::nullopt;
  std::uint32_t version = 0;
  for (int i = 0; i < 4; ++i)
    version |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[sizeof(kMagic) + i])) << (8 * i);
  if (version != kFormatVersion) return std::nullopt;
  // This reader sees only the 16 length and checksum bytes that follow the version.
  Reader head(bytes.substr(sizeof(kMagic) + 4, 16));
  const std::uint64_t length = head.U64();
  const std::uint64_t checksum = head.U64();
  const std::string_view payload = bytes.substr(kHeaderSize);
  // The length must equal the rest of the input exactly, and the checksum must match, so truncated
  // or altered files are rejected before any field is read.
  if (!head.ok() || length != payload.size() || checksum != Checksum(payload)) return std::nullopt;

  Reader r(payload);
  FontSnapshot s;
  s.fingerprint = ReadFingerprint(r);
  s.hasListed = r.Bool();
  s.listed.resize(r.Count(3 * kMinString));
  for (ListedFace& f : s.listed) {
    f.file = r.Str();
    f.index = r.Int();
    f.format = r.Str();
    f.family = r.U16();
    f.style = r.U16();
    f.fullName = r.U16();
    f.weightClass = r.Int();
    f.italic = r.Bool();
  }
  // The loop stops as soon as the reader fails; the checks after the fallback list then reject the
  // snapshot.
  for (std::uint64_t n = r.Count(kMinString); r.ok() && n > 0; --n) {
    std::u16string name = r.U16();
    const bool bold = r.Bool(), italic = r.Bool();
    Match m;
    m.found = r.Bool();
    m.file = r.Str();
    m.index = r.Int();
    // A repeated name, weight and slant rejects the whole snapshot rather than keeping either
    // entry.
    if (!s.matches.emplace(MatchKey{std::move(name), bold, italic}, std::move(m)).second) return std::nullopt;
  }
  s.hasFallbacks = r.Bool();
  s.fallbacks.resize(r.Count(2 * kMinString));
  for (FallbackFace& f : s.fallbacks) {
    f.file = r.Str();
    f.index = r.Int();
    f.characters = ReadCharacters(r);
  }
  for (std::uint64_t n = r.Count(2 * kMinString); r.ok() && n > 0; --n) {
    FaceKey key;
    key.first = r.Str();
    key.second = r.Int();
    Face f;
    f.readable = r.Bool();
    VisitDesign(f.design, r);
    f.described = r.Bool();
    f.hasCharacters = r.Bool();
    f.characters = ReadCharacters(r);
    f.familyName = r.U16();
    // Text layout divides by the em of a readable face.
    if (f.readable && f.design.unitsPerEm <= 0) return std::nullopt;
    if (!s.faces.emplace(std::move(key), std::move(f)).second) return std::nullopt;
  }
  // Leftover bytes after the last face mean the layout does not match, so the snapshot is
  // rejected.
  if (!r.ok() || !r.AtEnd()) return std::nullopt;
  return s;
}

std::optional<FontSnapshot> FontSnapshot::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives no snapshot.
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  // The last partial chunk fails the read but leaves gcount above zero, so it is still appended.
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    // The cap is checked after each chunk, so at most one chunk beyond kMaxFileSize is ever held.
    if (bytes.size() > kMaxFileSize) return std::nullopt;
  }
  return Parse(bytes);
}

bool FontSnapshot::Write(const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  // The parent folder is created first. A path without a slash, or with its only slash at the
  // start, skips this step.
  if (slash != std::string::npos && slash > 0 && !CreateFolders(path.substr(0, slash))) return false;
  const std::string bytes = Serialize();
  return WriteFileAtomically(path, bytes.data(), bytes.size());
}

std::string FontSnapshot::PathFor(const FontFingerprint& process) {
  Writer w;
  // The file stamps are left out of the hash, so font files changing keeps the same path. Another
  // fontconfig or FreeType version, environment or alias file gives another path.
  WriteFingerprint(
      w, FontFingerprint{
             process.fontconfigVersion, process.freetypeVersion, process.environment, process.aliasFile, {}});
  char name[32];
  // The name is "fonts-", 16 hex digits and ".snapshot", which is 31 characters plus the
  // terminator, filling the 32-byte buffer.
  std::snprintf(name, sizeof(name), "fonts-%016llx.snapshot",
                static_cast<unsigned long long>(Checksum(w.out())));
  return GetSpecialFolder(SpecialFolder::kCache) + "/mirovad/" + name;
}

}  // namespace platform
