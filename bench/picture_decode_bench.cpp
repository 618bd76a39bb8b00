// A picture file far larger than the label it prints on: an 8192 x 8192
// one-bit PNG of about 18 KB (white, a black square over the middle half),
// as a picture object on a 100 x 150 mm label at 300 dots per inch keeps it
// (at most twice the label's resolution across and down: 2893 x 2893).
//
// - BM_LargePicture/0, ours: the decode the picture object runs, the file
//   read row by row and reduced as it is read (DecodeImage with the
//   label's bound).
// - BM_LargePicture/1, libpng alone: the same rows read with libpng and
//   dropped, the least any reader of the file must do.
// - BM_LargePicture/2, whole: the file decoded at its own size through
//   GraphicsMagick and then reduced, as every picture was read before.
// Counters: "kept_bytes", the decoded picture's pixel bytes; "peak_mib",
// this process's peak resident memory after the run (it only grows, so
// run each argument alone for its own figure).
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>

#include <csetjmp>
#include <string>
#include <vector>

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
const platform::PictureBound kLabelBound{2 * 1771, 4LL * 1181 * 1771};

struct Reader {
  const std::vector<std::uint8_t>* data;
  size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<Reader*>(png_get_io_ptr(png));
  if (length > in->data->size() - in->at) png_error(png, "short");
  std::copy(in->data->begin() + static_cast<long>(in->at), in->data->begin() + static_cast<long>(in->at + length),
            out);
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
    std::optional<platform::DecodedImage> image =
        platform::DecodeImage("png", file.data(), file.size(), way == 0 ? kLabelBound : platform::PictureBound{});
    if (image && way == 2) {
      const platform::KeptSize size = platform::KeptPictureSize(image->width, image->height, kLabelBound);
      image = platform::ReducePicture(*image, size.width, size.height);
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

}  // namespace
