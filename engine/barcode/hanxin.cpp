#include "engine/barcode/hanxin.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/linear_renderer.h"
#include "engine/barcode/symbol_ops.h"
#include "hsencode/hsencode.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/module_loader.h"
#include "platform/folders/folders.h"

namespace {

// The binding: the library and its three entry points, all set or all null.
struct HanXinBinding {
  platform::SharedLibrary library;
  HSEncodeEncodeFn encode = nullptr;
  HSEncodeFreeFn release = nullptr;
  HSEncodeDimsFn dims = nullptr;
};

HanXinBinding& Binding() {
  static HanXinBinding binding;
  return binding;
}

// Held by each symbol's session from binding to release: one thread's
// release would otherwise unload the library under another's encoding, and
// two writers would race on the file in the temporary folder.
std::mutex g_sessionMutex;

// True when the folder is a real folder of ours that nobody else can write
// into (or read from); a folder of ours with a looser mode is tightened.
bool IsPrivateFolder(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

// Opens the file without following a link and checks that it is a regular
// file of ours holding exactly the carried image. Returns the open
// descriptor, or -1.
int OpenVerifiedImage(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  platform::FileDescriptor guard(fd);
  struct stat st {};
  const std::size_t size = HanXinEncoderImageSize();
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      static_cast<std::size_t>(st.st_size) != size)
    return -1;
  std::vector<std::uint8_t> bytes(size);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  if (std::memcmp(bytes.data(), HanXinEncoderImage(), size) != 0) return -1;
  return dup(fd);  // the guard closes the original
}

}  // namespace

std::string HanXinEncoderPath() {
  std::string folder = platform::EnsureSpecialFolder(platform::SpecialFolder::kTemp);
  if (folder.empty() || !IsPrivateFolder(folder)) return {};
  return folder + "/HSEncode.so";
}

bool WriteHanXinEncoderFile(const std::string& path) {
  if (path.empty()) return false;
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  {
    platform::FileDescriptor guard(fd);
    ok = platform::WriteAll(fd, HanXinEncoderImage(), HanXinEncoderImageSize()) && fchmod(fd, 0700) == 0 &&
         fsync(fd) == 0;
  }
  // rename replaces whatever was there, a link included, in one step.
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

int LoadHanXinEncoder() {
  HanXinBinding& binding = Binding();
  if (binding.library.IsOpen()) return 1;
  const std::string path = HanXinEncoderPath();
  if (path.empty()) return 0;
  int fd = OpenVerifiedImage(path);
  if (fd < 0) {
    if (!WriteHanXinEncoderFile(path)) return 0;
    fd = OpenVerifiedImage(path);
    if (fd < 0) return 0;
  }
  platform::FileDescriptor guard(fd);
  // Loading through the checked descriptor: what is loaded is what was checked.
  const std::string loaded = "/proc/self/fd/" + std::to_string(fd);
  platform::SharedLibrary library(loaded);
  auto encode = library.Find<HSEncodeEncodeFn>("Encode");
  auto release = library.Find<HSEncodeFreeFn>("EncodeFree");
  auto dims = library.Find<HSEncodeDimsFn>("getDimsByVersion");
  if (!encode || !release || !dims) return 0;
  binding = {std::move(library), encode, release, dims};
  return 1;
}

void UnloadHanXinEncoder() {
  Binding() = {};
}

bool IsHanXinEncoderLoaded() {
  std::lock_guard lock(g_sessionMutex);
  return Binding().library.IsOpen();
}

namespace {

// The library stays bound for one symbol only, and one symbol at a time is
// drawn with it: the lock is released after the library.
class HanXinSession {
 public:
  HanXinSession() = default;
  ~HanXinSession() { UnloadHanXinEncoder(); }
  HanXinSession(const HanXinSession&) = delete;
  HanXinSession& operator=(const HanXinSession&) = delete;

 private:
  std::lock_guard<std::mutex> m_lock{g_sessionMutex};
};

// A grid from Encode, released through the library.
struct HanXinGrid {
  unsigned char* cells = nullptr;
  ~HanXinGrid() {
    if (cells && Binding().release) Binding().release(cells);
  }
};

// Encodes with the bound library: 0 and the side on success, else an error code.
std::int32_t EncodeWithLibrary(const unsigned char* data, int length, int level, int encryption,
                               const char* key, int key_length, int version, HanXinGrid* grid, int* side) {
  if (level < 1 || level > 4) return kBarcodeErrLevel;
  if (!data || length <= 0) return kBarcodeErrLength;
  int used_level = level, used_version = version;
  int result =
      Binding().encode(data, length, 0, &used_level, 0, encryption,
                       reinterpret_cast<const unsigned char*>(key), key_length, &grid->cells, &used_version);
  if (result != 0 || !grid->cells) return result == 4 ? kBarcodeErrMemory : kBarcodeErrLength;
  *side = Binding().dims(used_version);
  return *side > 0 ? 0 : kBarcodeErrLength;
}

// The message of an encoding failure code.
std::string_view HanXinFailureText(std::int32_t code) {
  return code == kBarcodeErrLevel ? std::string_view(barcode_text::kQrLevel) : BarcodeErrorText(code);
}

// The key of a W twin in the ANSI code page; key_length is kept within it.
std::string HanXinKeyFromWide(const char16_t* key, int* key_length) {
  std::string narrow = EncoderTextFromWide(key, kWideTwinBufferLarge);
  if (*key_length > static_cast<int>(narrow.size())) *key_length = static_cast<int>(narrow.size());
  return narrow;
}

// The renderer behind EncodeHanXin: bind, encode, draw the grid, release,
// reduce, then rotate and mirror.
HSYMBOLBITMAP RenderHanXinSymbol(const unsigned char* data, int length, int level, int encryption,
                                 const char* key, int key_length, int version, int module_width, int rotation,
                                 int mirror_mode, int reduction, BarcodeReport& report) {
  report.SetCaptionSuffix(barcode_caption::kHanXin);
  if (module_width < 1) return report.Fail(kBarcodeErrModuleWidth, barcode_text::kModuleWidth);
  HanXinSession session;
  if (!LoadHanXinEncoder()) return report.Fail(kBarcodeErrUnsupported, barcode_text::kUnsupported);
  platform::MonoBitmap image;
  {
    HanXinGrid grid;
    int side = 0;
    std::int32_t code =
        EncodeWithLibrary(data, length, level, encryption, key, key_length, version, &grid, &side);
    if (code != 0) return report.Fail(code, HanXinFailureText(code));
    if (static_cast<long long>(side) * module_width > 20000)
      return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
    image = platform::MonoBitmap(side * module_width, side * module_width);
    if (image.empty()) return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if (grid.cells[static_cast<size_t>(y) * side + x])
          image.FillRect(x * module_width, y * module_width, (x + 1) * module_width, (y + 1) * module_width,
                         true);
  }
  UnloadHanXinEncoder();
  ReduceBarWidths(image, module_width, module_width, reduction, false);
  return FinishSymbolBitmap(std::move(image), rotation, mirror_mode, report);
}

// The size query behind GetHanXinSize: module width times the side.
int CalcHanXinSize(SymbolSize* size, const unsigned char* data, int length, int level, int encryption,
                   const char* key, int key_length, int version, int module_width) {
  if (size) *size = {};
  if (!size || module_width < 1) return 0;
  HanXinSession session;
  if (!LoadHanXinEncoder()) return 0;
  HanXinGrid grid;
  int side = 0;
  if (EncodeWithLibrary(data, length, level, encryption, key, key_length, version, &grid, &side) != 0)
    return 0;
  size->cx = size->cy = side * module_width;
  return 1;
}

}  // namespace

HSYMBOLBITMAP EncodeHanXin(const unsigned char* data, int length, const char* key, int key_length,
                           const SymbolOptions& options, std::int32_t* error_word) {
  BarcodeReport report(error_word);
  const HanXinSettings& h = options.hanxin;
  return report.Deliver(RenderHanXinSymbol(data, length, h.level, h.encryption, key, key_length, h.version,
                                           options.module_width, options.rotation, options.mirror_mode,
                                           options.reduction, report));
}

HSYMBOLBITMAP EncodeHanXinW(const unsigned char* data, int length, const char16_t* key, int key_length,
                            const SymbolOptions& options, std::int32_t* error_word) {
  std::string narrow = HanXinKeyFromWide(key, &key_length);
  return EncodeHanXin(data, length, key ? narrow.c_str() : nullptr, key_length, options, error_word);
}

int GetHanXinSize(SymbolSize* size, const unsigned char* data, int length, const char* key, int key_length,
                  const SymbolOptions& options) {
  const HanXinSettings& h = options.hanxin;
  return CalcHanXinSize(size, data, length, h.level, h.encryption, key, key_length, h.version,
                        options.module_width);
}

int GetHanXinSizeW(SymbolSize* size, const unsigned char* data, int length, const char16_t* key,
                   int key_length, const SymbolOptions& options) {
  std::string narrow = HanXinKeyFromWide(key, &key_length);
  return GetHanXinSize(size, data, length, key ? narrow.c_str() : nullptr, key_length, options);
}
