// JPEG-2000 pictures through OpenJPEG, read from memory. Grey pictures
// become 8-bit grey palette pictures, the others 24-bit colour; samples of
// other precisions are scaled to 8 bits, subsampled components are
// stretched to the picture's size, and an alpha component is laid over
// white.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/image/image_decoders_internal.h"

namespace platform::image_detail {

namespace {

// The caller's buffer seen as a stream for OpenJPEG. pos is the next byte to read, and the three
// callbacks below keep it within 0..size. The struct does not own data.
struct MemoryStream {
  const std::uint8_t* data;
  size_t size;
  size_t pos;
};

// Copies up to count bytes from pos and cuts the read short at the tail. Returns (OPJ_SIZE_T)-1
// once nothing is left, which OpenJPEG takes as end of stream. Example: size 10, pos 8, count 4
// copies 2 bytes and moves pos to 10; the next call returns -1.
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (s->pos >= s->size) return static_cast<OPJ_SIZE_T>(-1);
  const size_t n = std::min(static_cast<size_t>(count), s->size - s->pos);
  std::memcpy(buffer, s->data + s->pos, n);
  s->pos += n;
  return n;
}

// A negative count moves back and fails with -1 if that would pass the start. A forward skip stops
// at the end and returns the bytes actually skipped. Example: size 100, pos 90, count 20 skips 10.
OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (count < 0) {
    const size_t back = static_cast<size_t>(-count);
    if (back > s->pos) return -1;
    s->pos -= back;
    return count;
  }
  const size_t n = std::min(static_cast<size_t>(count), s->size - s->pos);
  s->pos += n;
  return static_cast<OPJ_OFF_T>(n);
}

// An offset equal to size is allowed and leaves the stream at its end; a negative offset or one
// past the end is refused.
OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (offset < 0 || static_cast<size_t>(offset) > s->size) return OPJ_FALSE;
  s->pos = static_cast<size_t>(offset);
  return OPJ_TRUE;
}

// Discards every OpenJPEG message, so failures are seen only through return values.
void Quiet(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// A JP2 file starts with its fixed signature box.
bool IsJp2Box(const std::uint8_t* d, size_t n) {
  static const std::uint8_t kSignature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  return n >= sizeof kSignature && std::memcmp(d, kSignature, sizeof kSignature) == 0;
}

// A bare code stream starts with the start-of-codestream marker, followed at once by the
// image-size marker.
bool IsCodeStream(const std::uint8_t* d, size_t n) {
  return n >= 4 && d[0] == 0xFF && d[1] == 0x4F && d[2] == 0xFF && d[3] == 0x51;
}

// Reads component samples at picture positions, scaled to 0..255.
class ComponentReader {
 public:
  // max_ is the largest value a prec-bit sample can hold, e.g. 4095 for prec 12. The shift needs
  // prec to be 1..31, which DecodeJpeg2000 checks before it makes readers.
  ComponentReader(const opj_image_comp_t& c, int width, int height)
      : c_(c), width_(width), height_(height), max_((1LL << c.prec) - 1) {}

  // Maps a picture position to the nearest sample of a subsampled component. For a component 50
  // wide in a picture 100 wide, x=99 gives sx=49. Signed samples are shifted up by half their
  // range, then clamped and scaled with rounding: a 12-bit 2048 gives (2048*255+2047)/4095 = 128.
  int At(int x, int y) const {
    const size_t sx = static_cast<size_t>(static_cast<long long>(x) * c_.w / width_);
    const size_t sy = static_cast<size_t>(static_cast<long long>(y) * c_.h / height_);
    long long v = c_.data[sy * c_.w + sx];
    if (c_.sgnd) v += 1LL << (c_.prec - 1);
    v = std::clamp<long long>(v, 0, max_);
    if (c_.prec == 8) return static_cast<int>(v);
    return static_cast<int>((v * 255 + max_ / 2) / max_);
  }

 private:
  // A reference into the opj_image, so no reader may outlive image in DecodeJpeg2000.
  const opj_image_comp_t& c_;
  int width_;
  int height_;
  long long max_;
};

// Rounds to the nearest integer, then clamps: 260.4 gives 255 and -3 gives 0.
int Clamp8(double v) {
  return static_cast<int>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

// The signature alone picks the codec. Data with neither signature returns empty and leaves fault
// as the caller set it.
std::optional<DecodedImage> DecodeJpeg2000(const std::uint8_t* data, size_t size, PictureFault& fault) {
  OPJ_CODEC_FORMAT format;
  if (IsJp2Box(data, size)) {
    format = OPJ_CODEC_JP2;
  } else if (IsCodeStream(data, size)) {
    format = OPJ_CODEC_J2K;
  } else {
    return std::nullopt;
  }
  // Must outlive stream, since it is registered without a free function.
  MemoryStream memory{data, size, 0};
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!stream) return std::nullopt;
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  opj_stream_set_user_data_length(stream.get(), size);
  opj_stream_set_read_function(stream.get(), ReadBytes);
  opj_stream_set_skip_function(stream.get(), SkipBytes);
  opj_stream_set_seek_function(stream.get(), SeekTo);

  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
  if (!codec) return std::nullopt;
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return std::nullopt;

  opj_image_t* raw = nullptr;
  // The header read may allocate raw even when it fails, so raw is destroyed here.
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    if (raw) opj_image_destroy(raw);
    return std::nullopt;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
  const long long width = static_cast<long long>(image->x1) - image->x0;
  const long long height = static_cast<long long>(image->y1) - image->y0;
  // Refuse oversized pictures before the decoder allocates for them.
  if (!SizeWithinLimits(width, height)) {
    // Only a real but oversized picture is reported as kTooManyPixels; a zero or negative side
    // keeps the caller's fault.
    if (width > 0 && height > 0) fault = PictureFault::kTooManyPixels;
    return std::nullopt;
  }
  // More than four components would fit none of the colour models handled below.
  if (image->numcomps == 0 || image->numcomps > 4) return std::nullopt;
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
    return std::nullopt;
  }
  const int n = static_cast<int>(image->numcomps);
  for (int i = 0; i < n; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    // These checks keep ComponentReader::At within range. They rule out a null buffer, empty
    // sides, a shift out of range, and a component larger than the picture limit.
    if (c.data == nullptr || c.w == 0 || c.h == 0 || c.prec < 1 || c.prec > 31 ||
        static_cast<long long>(c.w) * c.h > kMaxDecodedPixels) {
      return std::nullopt;
    }
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  std::vector<ComponentReader> comps;
  for (int i = 0; i < n; ++i) comps.emplace_back(image->comps[i], w, h);

  // Component count picks the model. Two components are grey plus alpha. Three are RGB or YCbCr.
  // Four are CMYK only in the CMYK colour space, and RGB plus alpha otherwise.
  const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && n == 4;
  const bool ycc = (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC) && n >= 3;
  const int colourComps = cmyk ? 4 : (n >= 3 ? 3 : 1);
  const bool hasAlpha = !cmyk && n > colourComps;

  DecodedImage out;
  out.width = w;
  out.height = h;
  // With SetGreyPalette(out, 8), entry i is level i, so each scaled sample serves directly as its
  // palette index.
  if (colourComps == 1 && !hasAlpha) {
    SetGreyPalette(out, 8);
    out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        out.pixels[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(comps[0].At(x, y));
    }
    return out;
  }
  out.bitCount = 24;
  out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int r, g, b;
      if (colourComps == 1) {
        r = g = b = comps[0].At(x, y);
      } else if (cmyk) {
        const int k = comps[3].At(x, y);
        // Example: c=0 and k=128 give r = 255*127/255 = 127; c=255 gives r=0 whatever k is.
        r = (255 - comps[0].At(x, y)) * (255 - k) / 255;
        g = (255 - comps[1].At(x, y)) * (255 - k) / 255;
        b = (255 - comps[2].At(x, y)) * (255 - k) / 255;
      } else if (ycc) {
        // Full-range YCbCr to RGB, with chroma centred on 128.
        const double yy = comps[0].At(x, y), cb = comps[1].At(x, y) - 128.0, cr = comps[2].At(x, y) - 128.0;
        r = Clamp8(yy + 1.402 * cr);
        g = Clamp8(yy - 0.344136 * cb - 0.714136 * cr);
        b = Clamp8(yy + 1.772 * cb);
      } else {
        r = comps[0].At(x, y);
        g = comps[1].At(x, y);
        b = comps[2].At(x, y);
      }
      if (hasAlpha) {
        const int a = comps[colourComps].At(x, y);
        // Blends over white, rounding to nearest: r=0 and a=128 give (0+255*127+127)/255 = 127.
        r = (r * a + 255 * (255 - a) + 127) / 255;
        g = (g * a + 255 * (255 - a) + 127) / 255;
        b = (b * a + 255 * (255 - a) + 127) / 255;
      }
      // Rows are packed with no padding, three bytes per pixel in R, G, B order.
      std::uint8_t* p = out.pixels.data() + (static_cast<size_t>(y) * w + x) * 3;
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
    }
  }
  return out;
}

}  // namespace platform::image_detail
