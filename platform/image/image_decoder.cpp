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

bool IsDecodableImageExtension(std::string_view extension) {
  const std::string ext = Lower(extension);
  return MagickOf(ext) != nullptr || IsJpeg2000(ext) || ext == "pgx";
}

std::optional<DecodedImage> DecodeImage(std::string_view extension, const std::uint8_t* data, size_t size,
                                        const PictureBound& bound) {
  if (data == nullptr || size == 0) return std::nullopt;
  const std::string ext = Lower(extension);
  std::optional<DecodedImage> image;
  try {
    int width = 0, height = 0;
    if (ext == "png" && bound.Bounds() && image_detail::PngSize(data, size, width, height) &&
        image_detail::SizeWithinLimits(width, height)) {
      const KeptSize kept = KeptPictureSize(width, height, bound);
      // Only a PNG larger than the bound is read by rows; GraphicsMagick
      // reads every other one as it always has.
      if (kept.width != width || kept.height != height)
        return image_detail::DecodePngReduced(data, size, bound);
    }
    if (const char* magick = MagickOf(ext)) {
      image = image_detail::DecodeWithGraphicsMagick(magick, data, size, bound);
    } else if (IsJpeg2000(ext)) {
      image = image_detail::DecodeJpeg2000(data, size);
    } else if (ext == "pgx") {
      image = image_detail::DecodePgx(data, size);
    }
  } catch (...) {
    // Out of memory inside our own conversion: the picture is simply not
    // there.
    return std::nullopt;
  }
  if (!image || !image_detail::SizeWithinLimits(image->width, image->height)) return std::nullopt;
  if (image->fileWidth <= 0 || image->fileHeight <= 0) {
    image->fileWidth = image->width;
    image->fileHeight = image->height;
  }
  // A JPEG may come decoded at a smaller scale of the file; what is kept is
  // the file's size reduced to the bound.
  const KeptSize kept = KeptPictureSize(image->fileWidth, image->fileHeight, bound);
  if (kept.width > image->width || kept.height > image->height) return image;
  if (kept.width == image->width && kept.height == image->height) return image;
  try {
    return ReducePicture(*image, kept.width, kept.height);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<DecodedImage> DecodeImageFile(const char* path, std::string_view extension,
                                            const PictureBound& bound) {
  if (path == nullptr || *path == '\0' || !IsDecodableImageExtension(extension)) return std::nullopt;
  // O_NONBLOCK keeps a FIFO or a device from stalling the open; the type
  // check right after turns them away.
  FdCloser file{::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      st.st_size > kMaxImageFileBytes) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (...) {
    return std::nullopt;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A file that shrank while we read it is decoded as far as it goes.
  return DecodeImage(extension, bytes.data(), done, bound);
}

}  // namespace platform
