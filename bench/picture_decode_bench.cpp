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
// Counters: "kept_bytes", the decoded picture's pixel bytes; "peak_mib",
// this process's peak resident memory after the run (it only grows, so
// run each argument alone for its own figure); "block_bytes", the turned
// bitmap's bytes.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace
