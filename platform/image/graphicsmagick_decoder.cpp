// Pictures through GraphicsMagick. The file is handed over as a blob with
// its coder named, so GraphicsMagick never opens a path, never runs a
// delegate program and never picks a coder from the content; the access
// hook turns away any file or address a coder would still try to reach.
#include <magick/api.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/image/image_decoders_internal.h"

namespace platform::image_detail {

namespace {

// Our blobs need no file, program or address: every such access is refused.
MagickPassFail RefuseAccess(const ConfirmAccessMode, const char*, ExceptionInfo* exception) {
  ThrowException(exception, FileOpenError, "access refused", nullptr);
  return MagickFail;
}

void InitializeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeMagick(nullptr);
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
ColorRef OverWhite(const PixelPacket& p) {
  const unsigned alpha = MaxRGB - p.opacity;
  auto mix = [alpha](Quantum c) {
    const double v = (static_cast<double>(c) * alpha + static_cast<double>(MaxRGB) * (MaxRGB - alpha)) / MaxRGB;
    return Channel8(static_cast<Quantum>(std::lround(v)));
  };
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
// other transparency is laid over white in the palette.
bool FromPseudoClass(Image* image, DecodedImage& out, ExceptionInfo* ex) {
  const int colours = static_cast<int>(image->colors);
  if (colours <= 0 || colours > 256 || image->colormap == nullptr) return false;
  const int bits = PaletteBitsFor(colours);
  out.bitCount = bits;
  out.palette.assign(size_t{1} << bits, Rgb(0, 0, 0));
  int transparent = -1, partial = 0;
  for (int i = 0; i < colours; ++i) {
    const PixelPacket& c = image->colormap[i];
    if (image->matte && c.opacity == MaxRGB) {
      if (transparent < 0) transparent = i; else ++partial;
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
    if (AcquireImagePixels(image, 0, y, static_cast<unsigned long>(w), 1, ex) == nullptr) return false;
    const IndexPacket* idx = AccessImmutableIndexes(image);
    if (idx == nullptr) return false;
    std::uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (long x = 0; x < w; ++x) {
      const unsigned v = idx[x];
      if (v >= static_cast<unsigned>(colours)) return false;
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

}  // namespace

std::optional<DecodedImage> DecodeWithGraphicsMagick(const char* magick, const std::uint8_t* data,
                                                     size_t size) {
  InitializeOnce();
  std::unique_ptr<ImageInfo, ImageInfoDeleter> info(CloneImageInfo(nullptr));
  if (!info) return std::nullopt;
  // The coder named by the extension decides; the content cannot choose
  // another one.
  std::snprintf(info->magick, sizeof info->magick, "%s", magick);
  std::snprintf(info->filename, sizeof info->filename, "%s:", magick);
  info->affirm = MagickTrue;
  info->subimage = 0;
  info->subrange = 1;
  Exception ex;
  std::unique_ptr<Image, ImageListDeleter> image(BlobToImage(info.get(), data, size, &ex.info));
  if (!image || ex.info.severity >= ErrorException) return std::nullopt;
  Image* first = image.get();
  if (!SizeWithinLimits(static_cast<long long>(first->columns), static_cast<long long>(first->rows))) {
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
  const bool ok = first->storage_class == PseudoClass ? FromPseudoClass(first, out, &ex.info)
                                                      : FromDirectClass(first, out, &ex.info);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace platform::image_detail
