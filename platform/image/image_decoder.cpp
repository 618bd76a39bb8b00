#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

#include "platform/image/decoded_image.h"
#include "platform/image/image_decoders_internal.h"
#include "platform/image/picture_reducer.h"

namespace platform {

namespace image_detail {

bool SizeWithinLimits(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxDecodedPixels && height <= kMaxDecodedPixels &&
         width * height <= kMaxDecodedPixels;
}

void SetGreyPalette(DecodedImage& image, int bits) {
  const int count = 1 << bits;
  image.bitCount = bits;
  image.palette.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int level = i * 255 / (count - 1);
    image.palette[static_cast<size_t>(i)] = Rgb(level, level, level);
  }
}

int PaletteBitsFor(int count) {
  if (count <= 2) return 1;
  if (count <= 16) return 4;
  return 8;
}

void SetGreyLevels(DecodedImage& image, int levels, bool whiteIsZero) {
  image.bitCount = PaletteBitsFor(levels);
  image.palette.assign(size_t{1} << image.bitCount, Rgb(0, 0, 0));
  for (int i = 0; i < levels; ++i) {
    const int level = (whiteIsZero ? levels - 1 - i : i) * 255 / (levels - 1);
    image.palette[static_cast<size_t>(i)] = Rgb(level, level, level);
  }
}

}  // namespace image_detail

namespace {

// The GraphicsMagick coder of each extension it decodes for us.
const struct {
  const char* extension;
  const char* magick;
} kMagickCoders[] = {
    {"bmp", "BMP"},  {"gif", "GIF"},   {"ico", "ICO"},   {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"pcx", "PCX"},
    {"png", "PNG"},  {"pnm", "PNM"},   {"pgm", "PNM"},   {"ppm", "PNM"},  {"ras", "SUN"},   {"tga", "TGA"},
    {"tif", "TIFF"}, {"tiff", "TIFF"}, {"wbmp", "WBMP"}, {"wmf", "WMF"},
};

const char* const kJpeg2000Extensions[] = {"jp2", "j2k", "jpc", "j2c"};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* MagickOf(const std::string& ext) {
  for (const auto& coder : kMagickCoders) {
    if (ext == coder.extension) return coder.magick;
  }
  return nullptr;
}

bool IsJpeg2000(const std::string& ext) {
  for (const char* j : kJpeg2000Extensions) {
    if (ext == j) return true;
  }
  return false;
}

// Closes a descriptor when it goes out of scope.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

namespace image_detail {

bool SizeWithinStreamLimits(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxStreamedPixels && height <= kMaxStreamedPixels &&
         width * height <= kMaxStreamedPixels;
}

namespace {

// DecodeImage, with why there is no picture in fault.
std::optional<DecodedImage> DecodeWithin(std::string_view extension, const std::uint8_t* data, size_t size,
                                         const PictureBound& bound, PictureFault& fault) {
  fault = PictureFault::kDamaged;
  if (!IsDecodableImageExtension(Lower(extension))) {
    fault = PictureFault::kUnknownFormat;
    return std::nullopt;
  }
  if (data == nullptr || size == 0) return std::nullopt;
  const std::string ext(PictureFormatOf(Lower(extension), data, size));
  if (ext.empty()) {
    fault = PictureFault::kNotAPicture;
    return std::nullopt;
  }
  std::optional<DecodedImage> image;
  try {
    int width = 0, height = 0;
    if (ext == "png" && PngSize(data, size, width, height)) {
      if (!SizeWithinLimits(width, height) && (!bound.Bounds() || !SizeWithinStreamLimits(width, height))) {
        fault = PictureFault::kTooManyPixels;
        return std::nullopt;
      }
      const KeptSize kept = KeptPictureSize(width, height, bound);
      // Only a PNG larger than the bound is read by rows; GraphicsMagick
      // reads every other one as it always has.
      if (bound.Bounds() && (kept.width != width || kept.height != height))
        return DecodePngReduced(data, size, bound, fault);
    }
    if (const char* magick = MagickOf(ext)) {
      image = DecodeWithGraphicsMagick(magick, data, size, bound, fault);
    } else if (IsJpeg2000(ext)) {
      image = DecodeJpeg2000(data, size, fault);
    } else if (ext == "pgx") {
      image = DecodePgx(data, size, fault);
    }
  } catch (...) {
    // Out of memory inside our own conversion: the picture is simply not
    // there.
    return std::nullopt;
  }
  if (!image) return std::nullopt;
  if (!SizeWithinLimits(image->width, image->height)) {
    fault = PictureFault::kTooManyPixels;
    return std::nullopt;
  }
  if (image->fileWidth <= 0 || image->fileHeight <= 0) {
    image->fileWidth = image->width;
    image->fileHeight = image->height;
  }
  // A JPEG may come decoded at a smaller scale of the file; what is kept is
  // the file's size reduced to the bound.
  const KeptSize kept =
      KeptPictureSize(image->fileWidth, image->fileHeight, bound, image->IsPalette() && image->bitCount < 8);
  if (kept.width >= image->width && kept.height >= image->height) return image;
  try {
    return ReducePicture(*image, std::min(kept.width, image->width), std::min(kept.height, image->height));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

}  // namespace image_detail

bool IsDecodableImageExtension(std::string_view extension) {
  const std::string ext = Lower(extension);
  return MagickOf(ext) != nullptr || IsJpeg2000(ext) || ext == "pgx";
}

std::optional<DecodedImage> DecodeImage(std::string_view extension, const std::uint8_t* data, size_t size,
                                        const PictureBound& bound, PictureFault* fault) {
  PictureFault why = PictureFault::kNone;
  std::optional<DecodedImage> image = image_detail::DecodeWithin(extension, data, size, bound, why);
  if (fault != nullptr) *fault = image ? PictureFault::kNone : why;
  return image;
}

std::optional<DecodedImage> DecodeImageFile(const char* path, std::string_view extension,
                                            const PictureBound& bound, PictureFault* fault) {
  auto fail = [fault](PictureFault why) -> std::optional<DecodedImage> {
    if (fault != nullptr) *fault = why;
    return std::nullopt;
  };
  if (path == nullptr || *path == '\0') return fail(PictureFault::kNoFile);
  if (!IsDecodableImageExtension(extension)) return fail(PictureFault::kUnknownFormat);
  // O_NONBLOCK keeps a FIFO or a device from stalling the open; the type
  // check right after turns them away.
  FdCloser file{::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return fail(PictureFault::kNoFile);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return fail(PictureFault::kNoFile);
  if (!S_ISREG(st.st_mode) || st.st_size <= 0) return fail(PictureFault::kNotAFile);
  if (st.st_size > kMaxImageFileBytes) return fail(PictureFault::kFileTooLarge);
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (...) {
    return fail(PictureFault::kFileTooLarge);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A file that shrank while we read it is decoded as far as it goes (and
  // is then most likely refused as cut short).
  return DecodeImage(extension, bytes.data(), done, bound, fault);
}

}  // namespace platform
