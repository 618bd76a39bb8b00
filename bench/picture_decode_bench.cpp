// A picture file far larger than the label it prints on: an 8192 x 8192
// one-bit PNG of about 18 KB (white, a black square over the middle half),
// as a picture object on a 100 x 150 mm label at 300 dots per inch keeps
// it: a one-bit picture keeps its own pixels, packed (8 MB), since the draw
// samples it once to the printer's dots.
//
// - BM_LargePicture/0, ours: the decode the picture object runs, the file
//   read row by row and kept as it is read (DecodeImage with the label's
//   bound).
// - BM_LargePicture/1, libpng alone: the same rows read with libpng and
//   dropped, the least any reader of the file must do.
// - BM_LargePicture/2, whole: the file decoded at its own size through
//   GraphicsMagick and then kept as ours keeps it (here as it is, a byte a
//   pixel), as every picture was read before.
// - BM_TurnedPicture/0, ours: the kept picture turned a quarter, as a
//   turned picture object or label turns it once it is read.
// - BM_TurnedPicture/1, a copy: the kept picture's bytes copied, the least
//   a turn must write.
// - BM_StripPicture/C/0, ours: a 4096 x 4096 grey TIFF in strips as libtiff
//   writes them, compressed with PackBits (C = 0) or LZW (C = 1), read by
//   rows as the picture object reads it under the label's bound;
//   BM_StripPicture/C/1: libtiff's row reader alone over the same file,
//   rows dropped (the way every strip was read before PackBits strips were
//   decoded as whole strips).
// - BM_WarnedJpeg/0: a 4000 x 3000 photograph decoded under the label's
//   bound (at 1/2 of its size); BM_WarnedJpeg/1: the same file with an
//   unknown JFIF version, which makes libjpeg warn, so that it is read once
//   more by libjpeg to judge its warnings.
// Counters: "kept_bytes", the decoded picture's pixel bytes; "peak_mib",
// this process's peak resident memory after the run (it only grows, so
// run each argument alone for its own figure); "block_bytes", the turned
// bitmap's bytes.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// jpeglib.h uses FILE without including <cstdio>: it comes after it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "engine/objects/dib_bitmap.h"
#include "platform/gdi/mono_bitmap.h"
#include "platform/gdi/png_codec.h"
#include "platform/image/decoded_image.h"
#include "platform/image/picture_reducer.h"

namespace {

const std::vector<std::uint8_t>& LargePicture() {
  static const std::vector<std::uint8_t> png = [] {
    platform::MonoBitmap bits(8192, 8192);
    bits.Clear(false);
    bits.FillRect(2048, 2048, 6144, 6144, true);
    std::vector<std::uint8_t> out;
    platform::EncodePng(bits, out);
    return out;
  }();
  return png;
}

// The bound of a 100 x 150 mm label at 300 dots per inch (1181 x 1771
// dots), as the picture object works it out.
const platform::PictureBound kLabelBound{2 * 1771, 4LL * 1181 * 1771, 1771};

struct Reader {
  const std::vector<std::uint8_t>* data;
  size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<Reader*>(png_get_io_ptr(png));
  if (length > in->data->size() - in->at) png_error(png, "short");
  std::copy(in->data->begin() + static_cast<long>(in->at),
            in->data->begin() + static_cast<long>(in->at + length), out);
  in->at += length;
}

// libpng reading every row of the file into one row buffer.
bool ReadRowsWithLibpng(const std::vector<std::uint8_t>& file, std::vector<png_byte>& row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{&file, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadBytes);
  png_read_info(png, info);
  png_read_update_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  row.resize(png_get_rowbytes(png, info));
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

double PeakMib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LargePicture(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = LargePicture();
  const int way = static_cast<int>(state.range(0));
  std::size_t kept = 0;
  std::vector<png_byte> row;
  for (auto _ : state) {
    if (way == 1) {
      if (!ReadRowsWithLibpng(file, row)) state.SkipWithError("libpng refused the file");
      benchmark::DoNotOptimize(row.data());
      continue;
    }
    std::optional<platform::DecodedImage> image = platform::DecodeImage(
        "png", file.data(), file.size(), way == 0 ? kLabelBound : platform::PictureBound{});
    if (image && way == 2) {
      const bool sampled = image->IsPalette() && image->bitCount < 8;
      const platform::KeptSize size =
          platform::KeptPictureSize(image->width, image->height, kLabelBound, sampled);
      if (size.width != image->width || size.height != image->height)
        image = platform::ReducePicture(*image, size.width, size.height, sampled);
    }
    if (!image) {
      state.SkipWithError("the picture did not decode");
      break;
    }
    kept = image->pixels.size();
  }
  state.counters["kept_bytes"] = static_cast<double>(kept);
  state.counters["peak_mib"] = PeakMib();
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LargePicture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TurnedPicture(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = LargePicture();
  const std::optional<platform::DecodedImage> image =
      platform::DecodeImage("png", file.data(), file.size(), kLabelBound);
  if (!image) {
    state.SkipWithError("the picture did not decode");
    return;
  }
  const DibBlock block = platform::EncodeBmp(*image);
  const int way = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (way == 1) {
      DibBlock copy(block.size());
      std::memcpy(copy.data(), block.data(), block.size());
      benchmark::DoNotOptimize(copy.data());
      continue;
    }
    state.PauseTiming();
    CDibBitmap bitmap;
    bitmap.Attach(block);
    state.ResumeTiming();
    if (!bitmap.Rotate(90)) state.SkipWithError("the turn failed");
    benchmark::DoNotOptimize(bitmap.m_width);
  }
  state.counters["block_bytes"] = static_cast<double>(block.size());
}
BENCHMARK(BM_TurnedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The file decoded as the picture object decodes it on the label, its
// kept pixel bytes in kept; false (the run marked failed) when it did not
// decode.
bool DecodeUnderTheLabel(benchmark::State& state, const char* extension,
                         const std::vector<std::uint8_t>& file, std::size_t& kept) {
  const std::optional<platform::DecodedImage> image =
      platform::DecodeImage(extension, file.data(), file.size(), kLabelBound);
  if (!image) {
    state.SkipWithError("the picture did not decode");
    return false;
  }
  kept = image->pixels.size();
  return true;
}

// A grey picture of stripes, a gradient and a square: runs and literals.
std::uint8_t StripSample(int x, int y) {
  if (x >= 1024 && x < 3072 && y >= 1024 && y < 3072) return 0;
  if (y < 2048) return x % 64 < 24 ? 255 : 40;
  return static_cast<std::uint8_t>((x + y) / 32);
}

// The picture as a TIFF written by libtiff (its default strips of about
// 8 KB), through a file of its own.
std::vector<std::uint8_t> StripTiff(int compression) {
  char path[] = "/tmp/picture-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return {};
  ::close(fd);
  constexpr int kSide = 4096;
  TIFF* tif = TIFFOpen(path, "w");
  std::vector<std::uint8_t> out;
  if (tif != nullptr) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<std::uint8_t> row(kSide);
    bool written = true;
    for (int y = 0; y < kSide && written; ++y) {
      for (int x = 0; x < kSide; ++x) row[static_cast<size_t>(x)] = StripSample(x, y);
      written = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    TIFFClose(tif);
    if (FILE* f = written ? std::fopen(path, "rb") : nullptr) {
      std::fseek(f, 0, SEEK_END);
      out.resize(static_cast<size_t>(std::ftell(f)));
      std::fseek(f, 0, SEEK_SET);
      if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
      std::fclose(f);
    }
  }
  ::unlink(path);
  return out;
}

// libtiff reading every row of the file at path into one row buffer.
bool ReadRowsWithLibtiff(const char* path) {
  TIFF* tif = TIFFOpen(path, "rm");
  if (tif == nullptr) return false;
  std::uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::vector<std::uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
  bool read = true;
  for (std::uint32_t y = 0; y < height && read; ++y) read = TIFFReadScanline(tif, row.data(), y, 0) == 1;
  TIFFClose(tif);
  return read;
}

void BM_StripPicture(benchmark::State& state) {
  static const std::vector<std::uint8_t> packBits = StripTiff(COMPRESSION_PACKBITS);
  static const std::vector<std::uint8_t> lzw = StripTiff(COMPRESSION_LZW);
  const std::vector<std::uint8_t>& file = state.range(0) == 0 ? packBits : lzw;
  const bool ours = state.range(1) == 0;
  std::size_t kept = 0;
  if (ours) {
    for (auto _ : state) {
      if (!DecodeUnderTheLabel(state, "tif", file, kept)) break;
    }
  } else {
    // libtiff reads a file: written once, outside the timed rounds.
    char path[] = "/tmp/picture-bench-XXXXXX";
    const int fd = ::mkstemp(path);
    const bool written =
        fd >= 0 && ::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    if (fd >= 0) ::close(fd);
    if (!written) state.SkipWithError("the file was not written");
    for (auto _ : state) {
      if (!written || !ReadRowsWithLibtiff(path)) {
        state.SkipWithError("libtiff refused the file");
        break;
      }
    }
    if (fd >= 0) ::unlink(path);
  }
  state.counters["kept_bytes"] = static_cast<double>(kept);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_StripPicture)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// A photograph-like JPEG of 4000 x 3000 pixels written by libjpeg at
// quality 90, its JFIF version 1.01 or 2.01.
std::vector<std::uint8_t> Photograph(bool unknownVersion) {
  constexpr int kWidth = 4000, kHeight = 3000;
  std::vector<JSAMPLE> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
  std::vector<JSAMPROW> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    JSAMPLE* p = pixels.data() + static_cast<size_t>(y) * kWidth * 3;
    rows[static_cast<size_t>(y)] = p;
    for (int x = 0; x < kWidth; ++x, p += 3) {
      p[0] = static_cast<JSAMPLE>((x * 7 + y * 3) % 256);
      p[1] = static_cast<JSAMPLE>((x ^ y) % 256);
      p[2] = static_cast<JSAMPLE>((x * y / 97) % 256);
    }
  }
  jpeg_error_mgr err{};
  jpeg_compress_struct cinfo{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  jpeg_write_scanlines(&cinfo, rows.data(), kHeight);
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  // The JFIF header follows the start marker; its major version is byte 11.
  if (unknownVersion && out.size() > 11 && std::memcmp(out.data() + 6, "JFIF", 4) == 0) out[11] = 2;
  return out;
}

void BM_WarnedJpeg(benchmark::State& state) {
  static const std::vector<std::uint8_t> plain = Photograph(false);
  static const std::vector<std::uint8_t> warned = Photograph(true);
  const std::vector<std::uint8_t>& file = state.range(0) == 0 ? plain : warned;
  std::size_t kept = 0;
  for (auto _ : state) {
    if (!DecodeUnderTheLabel(state, "jpg", file, kept)) break;
  }
  state.counters["kept_bytes"] = static_cast<double>(kept);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_WarnedJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
