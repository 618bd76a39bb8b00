// Pictures through GraphicsMagick, a module of its own (see
// graphicsmagick_decoder.cpp) so that only a program that decodes such a
// picture maps GraphicsMagick and its coders. The file is handed over as a blob with
// its coder named, so GraphicsMagick never opens a path of the user's,
// never runs a delegate program and never picks a coder from the content;
// the access hook turns away any other file or address a coder would try to
// reach.
#include <fcntl.h>
#include <magick/api.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/base/file_descriptor.h"
#include "platform/base/module_calls_entry.h"
#include "platform/image/image_decoders_internal.h"
#include "platform/image/picture_reducer.h"

namespace platform::image_detail {

namespace {

// Our blobs need no file, program or address of the user's: GraphicsMagick
// may read its own configuration and the system's fonts below /usr (the
// metafile renderer needs them); every other access is refused.
MagickPassFail RefuseAccess(const ConfirmAccessMode mode, const char* path, ExceptionInfo* exception) {
  if (mode == FileReadConfirmAccessMode && path != nullptr && std::strncmp(path, "/usr/", 5) == 0 &&
      std::strstr(path, "/../") == nullptr) {
    return MagickPass;
  }
  ThrowException(exception, FileOpenError, "access refused", nullptr);
  return MagickFail;
}

void InitializeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Without its signal handlers: the program the engine lives in keeps
    // its own dispositions, its crash handlers and core dumps, and a
    // SIGTERM ends it as the program decided, never through an exit()
    // run from a handler in the middle of a print.
    ExceptionInfo exception;
    GetExceptionInfo(&exception);
    InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
    DestroyExceptionInfo(&exception);
    MagickSetConfirmAccessHandler(RefuseAccess);
    SetMagickResourceLimit(PixelsResource, kMaxDecodedPixels);
    SetMagickResourceLimit(WidthResource, 65535);
    SetMagickResourceLimit(HeightResource, 65535);
    // A bounded pixel cache in memory; no swapping to disk files.
    SetMagickResourceLimit(DiskResource, 0);
    SetMagickResourceLimit(MapResource, 0);
  });
}

struct ImageInfoDeleter {
  void operator()(ImageInfo* info) const { DestroyImageInfo(info); }
};
struct ImageListDeleter {
  void operator()(Image* image) const { DestroyImageList(image); }
};
// An exception record destroyed with its scope.
struct Exception {
  ExceptionInfo info;
  Exception() { GetExceptionInfo(&info); }
  ~Exception() { DestroyExceptionInfo(&info); }
  Exception(const Exception&) = delete;
  Exception& operator=(const Exception&) = delete;
};

int Channel8(Quantum q) {
  return ScaleQuantumToChar(q);
}

// Opacity 0 is opaque, MaxRGB transparent (GraphicsMagick's convention).
// The pixel laid over white at 8 bits per channel, rounded to nearest.
ColorRef OverWhite(const PixelPacket& p) {
  const int alpha = 255 - Channel8(p.opacity);
  auto mix = [alpha](Quantum c) { return (Channel8(c) * alpha + 255 * (255 - alpha) + 127) / 255; };
  return Rgb(mix(p.red), mix(p.green), mix(p.blue));
}

ColorRef Plain(const PixelPacket& p) {
  return Rgb(Channel8(p.red), Channel8(p.green), Channel8(p.blue));
}

// Pixels per metre from the picture's density; 0 when it has no unit.
int PelsPerMeter(double resolution, ResolutionType units) {
  if (!(resolution > 0) || resolution > 1e7) return 0;
  if (units == PixelsPerInchResolution) return static_cast<int>(std::lround(resolution * 10000.0 / 254.0));
  if (units == PixelsPerCentimeterResolution) return static_cast<int>(std::lround(resolution * 100.0));
  return 0;
}

// A palette picture from a colour-mapped image. An image whose palette has
// exactly one transparent entry (the others opaque) reports that entry;
// other transparency is laid over white in the palette. An image whose
// pixels carry an opacity of their own (grey with alpha) cannot be told by
// its palette: perPixelAlpha is set and the result is false.
bool FromPseudoClass(Image* image, DecodedImage& out, ExceptionInfo* ex, bool& perPixelAlpha) {
  const int colours = static_cast<int>(image->colors);
  if (colours <= 0 || colours > 256 || image->colormap == nullptr) return false;
  const int bits = PaletteBitsFor(colours);
  out.bitCount = bits;
  out.palette.assign(size_t{1} << bits, Rgb(0, 0, 0));
  int transparent = -1, partial = 0;
  for (int i = 0; i < colours; ++i) {
    const PixelPacket& c = image->colormap[i];
    if (image->matte && c.opacity == MaxRGB) {
      if (transparent < 0)
        transparent = i;
      else
        ++partial;
    } else if (image->matte && c.opacity != 0) {
      ++partial;
    }
  }
  const bool oneTransparent = image->matte && transparent >= 0 && partial == 0;
  for (int i = 0; i < colours; ++i) {
    const PixelPacket& c = image->colormap[i];
    out.palette[static_cast<size_t>(i)] = (image->matte && !oneTransparent) ? OverWhite(c) : Plain(c);
  }
  if (oneTransparent) {
    out.transparentIndex = transparent;
    out.transparentColor = out.palette[static_cast<size_t>(transparent)];
  }
  const long w = static_cast<long>(image->columns), h = static_cast<long>(image->rows);
  out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (long y = 0; y < h; ++y) {
    const PixelPacket* p = AcquireImagePixels(image, 0, y, static_cast<unsigned long>(w), 1, ex);
    if (p == nullptr) return false;
    const IndexPacket* idx = AccessImmutableIndexes(image);
    if (idx == nullptr) return false;
    std::uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (long x = 0; x < w; ++x) {
      const unsigned v = idx[x];
      if (v >= static_cast<unsigned>(colours)) return false;
      if (image->matte && p[x].opacity != image->colormap[v].opacity) {
        perPixelAlpha = true;
        return false;
      }
      row[x] = static_cast<std::uint8_t>(v);
    }
  }
  return true;
}

// A colour (or grey) picture from a direct-colour image. When the
// transparent pixels all share one colour that no opaque pixel has, that
// colour is reported and the pixels keep it; any other transparency is laid
// over white.
bool FromDirectClass(Image* image, DecodedImage& out, ExceptionInfo* ex) {
  const long w = static_cast<long>(image->columns), h = static_cast<long>(image->rows);
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  bool binary = true, haveKey = false, anyTransparent = false;
  ColorRef key = 0;
  if (image->matte) {
    for (long y = 0; y < h && binary; ++y) {
      const PixelPacket* p = AcquireImagePixels(image, 0, y, static_cast<unsigned long>(w), 1, ex);
      if (p == nullptr) return false;
      for (long x = 0; x < w; ++x) {
        if (p[x].opacity == MaxRGB) {
          anyTransparent = true;
          const ColorRef c = Plain(p[x]);
          if (!haveKey) {
            key = c;
            haveKey = true;
          } else if (c != key) {
            binary = false;
            break;
          }
        } else if (p[x].opacity != 0) {
          binary = false;
          break;
        }
      }
    }
    if (binary && haveKey) {
      // The key colour must belong to transparent pixels only.
      for (long y = 0; y < h && binary; ++y) {
        const PixelPacket* p = AcquireImagePixels(image, 0, y, static_cast<unsigned long>(w), 1, ex);
        if (p == nullptr) return false;
        for (long x = 0; x < w; ++x) {
          if (p[x].opacity == 0 && Plain(p[x]) == key) {
            binary = false;
            break;
          }
        }
      }
    }
  }
  const bool keyed = image->matte && binary && anyTransparent;
  const bool blend = image->matte && !keyed;
  const bool grey = !image->matte && IsGrayImage(image, ex);
  if (grey) {
    SetGreyPalette(out, 8);
    out.pixels.resize(count);
  } else {
    out.bitCount = 24;
    out.pixels.resize(count * 3);
  }
  for (long y = 0; y < h; ++y) {
    const PixelPacket* p = AcquireImagePixels(image, 0, y, static_cast<unsigned long>(w), 1, ex);
    if (p == nullptr) return false;
    for (long x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      if (grey) {
        out.pixels[i] = static_cast<std::uint8_t>(Channel8(p[x].red));
        continue;
      }
      const ColorRef c = blend ? OverWhite(p[x]) : Plain(p[x]);
      out.pixels[3 * i] = static_cast<std::uint8_t>(RedOf(c));
      out.pixels[3 * i + 1] = static_cast<std::uint8_t>(GreenOf(c));
      out.pixels[3 * i + 2] = static_cast<std::uint8_t>(BlueOf(c));
    }
  }
  if (keyed) out.transparentColor = key;
  return true;
}

// The colour of a PNG's tRNS chunk for grey and colour pictures (colour
// types 0 and 2), scaled to 8 bits; empty for any other PNG. GraphicsMagick
// does not always mark those pixels transparent, so we read the key
// ourselves.
std::optional<ColorRef> PngKeyColour(const std::uint8_t* d, size_t n) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n < 33 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
    return std::nullopt;
  const int depth = d[24], colourType = d[25];
  if (colourType != 0 && colourType != 2) return std::nullopt;
  size_t pos = 8;
  while (pos + 12 <= n) {
    const size_t length =
        (size_t{d[pos]} << 24) | (size_t{d[pos + 1]} << 16) | (size_t{d[pos + 2]} << 8) | d[pos + 3];
    const std::uint8_t* type = d + pos + 4;
    if (length > n - pos - 12) return std::nullopt;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
    if (std::memcmp(type, "tRNS", 4) == 0) {
      const std::uint8_t* v = d + pos + 8;
      const unsigned maxValue = depth >= 16 ? 65535u : (1u << depth) - 1;
      if (depth < 1 || depth > 16) return std::nullopt;
      auto sample = [&](int i) {
        const unsigned raw = (unsigned{v[2 * i]} << 8) | v[2 * i + 1];
        return static_cast<int>((std::min(raw, maxValue) * 255u + maxValue / 2) / maxValue);
      };
      if (colourType == 0 && length >= 2) return Rgb(sample(0), sample(0), sample(0));
      if (colourType == 2 && length >= 6) return Rgb(sample(0), sample(1), sample(2));
      return std::nullopt;
    }
    pos += 12 + length;
  }
  return std::nullopt;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Lays the transparent pixels of an icon's first (bitmap) entry over white:
// those with alpha in a 32-bit entry, else those its AND mask marks.
// GraphicsMagick reads the colours of an icon but neither its alpha nor its
// mask. An entry stored as PNG carries its own alpha and is left alone.
void ApplyIconMask(const std::uint8_t* d, size_t n, DecodedImage& image) {
  if (n < 6 + 16 || d[0] != 0 || d[1] != 0 || d[2] != 1 || d[3] != 0 || (d[4] | d[5]) == 0) return;
  const std::uint32_t size = Le32(d + 6 + 8), offset = Le32(d + 6 + 12);
  if (offset >= n || size > n - offset || size < 40) return;
  const std::uint8_t* bmp = d + offset;
  if (Le32(bmp) < 40 || Le32(bmp) > size) return;
  const long long w = static_cast<std::int32_t>(Le32(bmp + 4));
  const long long h2 = static_cast<std::int32_t>(Le32(bmp + 8));
  const int bits = bmp[14] | (bmp[15] << 8);
  if (w != image.width || h2 != 2LL * image.height || bits < 1 || bits > 32) return;
  long long colours = Le32(bmp + 32);
  if (bits <= 8 && (colours == 0 || colours > (1LL << bits))) colours = 1LL << bits;
  if (bits > 8) colours = 0;
  const long long h = image.height;
  const long long xorRow = ((w * bits + 31) / 32) * 4, andRow = ((w + 31) / 32) * 4;
  const long long xorAt = Le32(bmp) + colours * 4;
  if (bits == 32 && !image.IsPalette() && xorAt + xorRow * h <= static_cast<long long>(size)) {
    // A 32-bit entry keeps its alpha in the fourth byte of each pixel (all
    // zero means the entry has none and the mask decides).
    const std::uint8_t* px = bmp + xorAt;
    bool hasAlpha = false;
    for (long long y = 0; y < h && !hasAlpha; ++y) {
      for (long long x = 0; x < w; ++x) hasAlpha |= px[(h - 1 - y) * xorRow + 4 * x + 3] != 0;
    }
    if (hasAlpha) {
      for (long long y = 0; y < h; ++y) {
        for (long long x = 0; x < w; ++x) {
          const int a = px[(h - 1 - y) * xorRow + 4 * x + 3];
          std::uint8_t* p = image.pixels.data() + static_cast<size_t>(y * w + x) * 3;
          for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
        }
      }
      return;
    }
  }
  const long long maskAt = xorAt + xorRow * h;
  if (maskAt + andRow * h > static_cast<long long>(size)) return;
  const std::uint8_t* mask = bmp + maskAt;
  bool any = false;
  for (long long y = 0; y < h && !any; ++y) {
    for (long long x = 0; x < w; ++x) any |= (mask[(h - 1 - y) * andRow + x / 8] >> (7 - x % 8)) & 1;
  }
  if (!any) return;
  if (image.IsPalette()) {
    // Per-pixel whitening needs colour pixels.
    std::vector<std::uint8_t> rgb(image.pixels.size() * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      const ColorRef c = image.palette[image.pixels[i]];
      rgb[3 * i] = static_cast<std::uint8_t>(RedOf(c));
      rgb[3 * i + 1] = static_cast<std::uint8_t>(GreenOf(c));
      rgb[3 * i + 2] = static_cast<std::uint8_t>(BlueOf(c));
    }
    image.pixels = std::move(rgb);
    image.palette.clear();
    image.bitCount = 24;
    image.transparentIndex = -1;
    image.transparentColor.reset();
  }
  for (long long y = 0; y < h; ++y) {
    for (long long x = 0; x < w; ++x) {
      if ((mask[(h - 1 - y) * andRow + x / 8] >> (7 - x % 8)) & 1) {
        std::uint8_t* p = image.pixels.data() + (static_cast<size_t>(y * w + x)) * 3;
        p[0] = p[1] = p[2] = 255;
      }
    }
  }
}

std::optional<DecodedImage> DecodeInProcess(const char* magick, const std::uint8_t* data, size_t size,
                                            const PictureBound& bound, PictureFault& fault);

// The plain numbers of a decoded picture, as they cross the pipe from an
// isolated decoder.
struct WireHeader {
  int width, height, bitCount, xPelsPerMeter, yPelsPerMeter, transparentIndex, hasTransparentColor;
  ColorRef transparentColor;
  std::uint64_t paletteCount, pixelCount;
};

// Reads exactly n bytes unless the deadline passes or the writer stops.
bool ReadAll(int fd, void* p, size_t n, std::chrono::steady_clock::time_point deadline) {
  auto* b = static_cast<std::uint8_t*>(p);
  while (n > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t r = ::read(fd, b, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    b += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Runs the decoder in a child process. The metafile coder of GraphicsMagick
// aborts the process on some damaged files; in a child that costs only the
// picture. A child that takes longer than the time limit is killed.
std::optional<DecodedImage> DecodeIsolated(const char* magick, const std::uint8_t* data, size_t size) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The metafile library reports damaged files on the standard streams;
    // nobody reads them.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    int status = 1;
    try {
      PictureFault fault = PictureFault::kNone;
      std::optional<DecodedImage> image = DecodeInProcess(magick, data, size, PictureBound{}, fault);
      if (image) {
        WireHeader h{image->width,
                     image->height,
                     image->bitCount,
                     image->xPelsPerMeter,
                     image->yPelsPerMeter,
                     image->transparentIndex,
                     image->transparentColor.has_value() ? 1 : 0,
                     image->transparentColor.value_or(0),
                     image->palette.size(),
                     image->pixels.size()};
        if (WriteAll(fds[1], &h, sizeof h) &&
            WriteAll(fds[1], image->palette.data(), image->palette.size() * sizeof(ColorRef)) &&
            WriteAll(fds[1], image->pixels.data(), image->pixels.size())) {
          status = 0;
        }
      }
    } catch (...) {
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<DecodedImage> result;
  WireHeader h{};
  if (ReadAll(fds[0], &h, sizeof h, deadline) && SizeWithinLimits(h.width, h.height) &&
      (h.bitCount == 24 ? h.paletteCount == 0
                        : (h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8) &&
                              h.paletteCount == (1u << h.bitCount)) &&
      h.pixelCount == static_cast<std::uint64_t>(h.width) * h.height * (h.bitCount == 24 ? 3 : 1)) {
    DecodedImage image;
    image.width = h.width;
    image.height = h.height;
    image.bitCount = h.bitCount;
    image.xPelsPerMeter = h.xPelsPerMeter;
    image.yPelsPerMeter = h.yPelsPerMeter;
    image.transparentIndex = h.transparentIndex;
    if (h.hasTransparentColor) image.transparentColor = h.transparentColor;
    image.palette.resize(h.paletteCount);
    image.pixels.resize(h.pixelCount);
    if (ReadAll(fds[0], image.palette.data(), image.palette.size() * sizeof(ColorRef), deadline) &&
        ReadAll(fds[0], image.pixels.data(), image.pixels.size(), deadline)) {
      result = std::move(image);
    }
  }
  ::close(fds[0]);
  // The child exits right after its last write; give it until the deadline
  // to do so (a busy machine may take a moment) and only then kill it.
  int status = 0;
  pid_t reaped = 0;
  while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    ::usleep(1000);
  }
  if (reaped == 0) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (!result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

// The size a JPEG's header gives, read without decoding its pixels; false
// when the header does not read.
bool JpegSize(ImageInfo* info, const std::uint8_t* data, size_t size, long long& width, long long& height) {
  Exception ex;
  std::unique_ptr<Image, ImageListDeleter> header(PingBlob(info, data, size, &ex.info));
  if (!header || ex.info.severity >= ErrorException) return false;
  width = static_cast<long long>(header->columns);
  height = static_cast<long long>(header->rows);
  return true;
}

// The scaled size a JPEG of width x height is decoded at for a kept size:
// libjpeg's smallest scale of 1/2, 1/4 and 1/8 whose size still holds it.
KeptSize JpegScaledSize(long long width, long long height, const KeptSize& kept) {
  for (const long long denominator : {8, 4, 2}) {
    const long long w = (width + denominator - 1) / denominator, h = (height + denominator - 1) / denominator;
    if (w >= kept.width && h >= kept.height) return {static_cast<int>(w), static_cast<int>(h)};
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

std::optional<DecodedImage> DecodeInProcess(const char* magick, const std::uint8_t* data, size_t size,
                                            const PictureBound& bound, PictureFault& fault) {
  fault = PictureFault::kDamaged;
  // Every TIFF in a layout the row reader takes is read by rows: its
  // warnings of damaged pixels are heard, and one larger than the bound
  // never exists at its own size.
  std::optional<DecodedImage> rows;
  if (std::strcmp(magick, "TIFF") == 0 && DecodeTiffRows(data, size, bound, rows, fault)) return rows;
  fault = PictureFault::kDamaged;
  InitializeOnce();
  std::unique_ptr<ImageInfo, ImageInfoDeleter> info(CloneImageInfo(nullptr));
  if (!info) return std::nullopt;
  // The coder the file's signature named decides (picture_signature.cpp);
  // GraphicsMagick may not choose another one.
  std::snprintf(info->magick, sizeof info->magick, "%s", magick);
  std::snprintf(info->filename, sizeof info->filename, "%s:", magick);
  info->affirm = MagickTrue;
  info->subimage = 0;
  info->subrange = 1;
  // A JPEG larger than the bound is decoded at a smaller scale: libjpeg
  // takes the smallest of 1/2, 1/4 and 1/8 that still holds the size
  // asked for, so a photograph of 24 million pixels on a small label
  // never exists at its own size, and one of more pixels than a picture
  // decoded whole may have is read when its scaled size may.
  long long fileWidth = 0, fileHeight = 0;
  if (std::strcmp(magick, "JPEG") == 0 && bound.Bounds()) {
    if (!JpegSize(info.get(), data, size, fileWidth, fileHeight)) return std::nullopt;
    if (!SizeWithinStreamLimits(fileWidth, fileHeight)) {
      fault = PictureFault::kTooManyPixels;
      return std::nullopt;
    }
    const KeptSize kept = KeptPictureSize(static_cast<int>(fileWidth), static_cast<int>(fileHeight), bound);
    const KeptSize scaled = JpegScaledSize(fileWidth, fileHeight, kept);
    if (!SizeWithinLimits(scaled.width, scaled.height)) {
      fault = PictureFault::kTooManyPixels;
      return std::nullopt;
    }
    if (kept.width < fileWidth || kept.height < fileHeight) {
      char hint[64];
      std::snprintf(hint, sizeof hint, "%dx%d", kept.width, kept.height);
      CloneString(&info->size, hint);
    }
  }
  Exception ex;
  std::unique_ptr<Image, ImageListDeleter> image(BlobToImage(info.get(), data, size, &ex.info));
  if (ex.info.severity == ResourceLimitError) fault = PictureFault::kTooManyPixels;
  if (!image || ex.info.severity >= ErrorException) return std::nullopt;
  // A picture the coder could only partly read comes with a warning; what
  // it made of the rest (grey, or garbled) is no picture of the file. Of a
  // JPEG's warnings GraphicsMagick keeps the first alone, which may be a
  // harmless one before the one that tells of a cut: libjpeg itself judges
  // them all.
  if (std::strcmp(magick, "JPEG") == 0) {
    if (ex.info.severity >= WarningException && !JpegIsWhole(data, size)) return std::nullopt;
  } else if (ex.info.severity == CorruptImageWarning) {
    return std::nullopt;
  }
  Image* first = image.get();
  if (!SizeWithinLimits(static_cast<long long>(first->columns), static_cast<long long>(first->rows))) {
    fault = PictureFault::kTooManyPixels;
    return std::nullopt;
  }
  if (first->colorspace != RGBColorspace && first->colorspace != GRAYColorspace &&
      first->colorspace != TransparentColorspace) {
    if (!TransformColorspace(first, RGBColorspace)) return std::nullopt;
  }
  DecodedImage out;
  out.width = static_cast<int>(first->columns);
  out.height = static_cast<int>(first->rows);
  out.xPelsPerMeter = PelsPerMeter(first->x_resolution, first->units);
  out.yPelsPerMeter = PelsPerMeter(first->y_resolution, first->units);
  if (fileWidth > 0 && fileHeight > 0) {
    out.fileWidth = static_cast<int>(fileWidth);
    out.fileHeight = static_cast<int>(fileHeight);
  }
  // A colour map of more than 256 entries (a grey picture of 16 bits), or
  // pixels with an opacity of their own (grey with alpha), are read as the
  // colours of the pixels.
  const bool mapped = first->storage_class == PseudoClass && first->colors <= 256;
  bool perPixelAlpha = false;
  bool ok = mapped && FromPseudoClass(first, out, &ex.info, perPixelAlpha);
  if (!mapped || perPixelAlpha) {
    out.palette.clear();
    out.pixels = std::vector<std::uint8_t>();
    out.transparentIndex = -1;
    out.transparentColor.reset();
    ok = FromDirectClass(first, out, &ex.info);
  }
  if (!ok) return std::nullopt;
  if (std::strcmp(magick, "ICO") == 0 && !first->matte) ApplyIconMask(data, size, out);
  if (std::strcmp(magick, "PNG") == 0 && !out.transparentColor && out.transparentIndex < 0) {
    out.transparentColor = PngKeyColour(data, size);
  }
  return out;
}

}  // namespace

}  // namespace platform::image_detail

namespace {

bool DecodeWithModule(const char* magick, const std::uint8_t* data, size_t size,
                      const platform::PictureBound* bound, platform::DecodedImage* out,
                      platform::PictureFault* fault) {
  using namespace platform::image_detail;
  platform::PictureFault why = platform::PictureFault::kDamaged;
  std::optional<platform::DecodedImage> image =
      std::strcmp(magick, "WMF") == 0
          ? DecodeIsolated(magick, data, size)
          : DecodeInProcess(magick, data, size, bound != nullptr ? *bound : platform::PictureBound{}, why);
  if (fault != nullptr) *fault = image ? platform::PictureFault::kNone : why;
  if (!image) return false;
  *out = std::move(*image);
  return true;
}

const platform::image_detail::GraphicsMagickCalls kCalls = {.decode = DecodeWithModule};

}  // namespace

KVZ_MODULE_CALLS_ENTRY(MirovadGraphicsMagickCalls, kCalls)
