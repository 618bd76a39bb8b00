// Fuzz target for the picture readers: the image-block check and every
// pixel operation of the device-independent bitmap, the embedded-picture
// decoder of templates (length, base64, zlib, headers), the BMP file
// decoder, the PNG and TIFF readers that reduce a picture as they read
// its rows, and the JPEG decoder with its judge of libjpeg's warnings.
// The first byte chooses the reader:
//   0: the rest is an image block, attached and then turned, mirrored,
//      flipped, inverted, drawn and embedded and read back;
//   1: four bytes of declared length (little-endian), then a zlib stream,
//      read as an embedded picture's text;
//   2: the rest is a .bmp file;
//   3: the rest is a .png file, kept within 6 pixels a side (read row by
//      row when larger), or at its own size when it has 1 or 4 bits a
//      pixel (such pictures are drawn by their nearest pixel);
//   4: the rest is a .tif file, kept likewise;
//   5: the rest is a .jpg file, kept likewise (decoded at a smaller scale
//      when larger, and read again by libjpeg when it warned).
// The decoder is the one the content's signature names, whatever the mode
// names. Nothing may crash, leak or read out of bounds.
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target picture_reader_fuzz
//   tests/fuzz/make_picture_seeds.sh /tmp/picture-seeds
//   build-fuzz/tests/picture_reader_fuzz -max_total_time=60 /tmp/picture-seeds
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/text_codecs.h"
#include "engine/objects/dib_bitmap.h"
#include "engine/objects/draw_picture.h"
#include "platform/gdi/device_context.h"
#include "platform/image/decoded_image.h"

namespace {

// The largest picture read from a file that goes through every pixel
// operation: each goes over every pixel, and a larger picture only takes
// longer.
constexpr long long kExercisedPixels = 64 * 64;

void Exercise(CDibBitmap& bmp) {
  // Turning rebuilds the headers and the row padding, so the pixels, not
  // the bytes, must survive the round of operations.
  const platform::Bitmap32 original = bmp.ToBitmap32();
  platform::Bitmap32 target(24, 16);
  {
    platform::DeviceContext dc(target);
    bmp.Draw(dc, 1, 1, 20, 12, true, 1, 1);
    bmp.Draw(dc, 0, 0, 7, 5, false, 2, 0);
  }
  platform::MonoBitmap mono(24, 16);
  {
    platform::DeviceContext dc(mono, 203, 203);
    bmp.Draw(dc, 0, 0, 24, 16, false, 0, 0);
  }
  bmp.Rotate(90);
  bmp.Mirror();
  bmp.FlipVertical();
  bmp.Invert();
  bmp.Invert();
  bmp.FlipVertical();
  bmp.Mirror();
  bmp.Rotate(270);
  if (!(bmp.ToBitmap32() == original)) std::abort();
  // What we embed must read back to the same bytes.
  const platform::UString text = EncodeEmbeddedPicture(bmp.Block());
  if (DecodeEmbeddedPicture(text, static_cast<long long>(bmp.Block().size())) != bmp.Block()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  switch (mode) {
    case 0: {
      CDibBitmap bmp;
      if (bmp.Attach(DibBlock(data, data + size))) Exercise(bmp);
      break;
    }
    case 1: {
      if (size < 4) return 0;
      const long long length =
          data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<long long>(data[3]) << 24);
      platform::UString text;
      Base64EncodeToText(data + 4, static_cast<int>(size - 4), text);
      DibBlock block = DecodeEmbeddedPicture(text, length);
      CDibBitmap bmp;
      if (bmp.Attach(std::move(block))) Exercise(bmp);
      break;
    }
    case 2: {
      auto image = platform::DecodeImage("bmp", data, size);
      if (image) {
        CDibBitmap bmp;
        if (bmp.Attach(platform::EncodeBmp(*image))) Exercise(bmp);
      }
      break;
    }
    case 3:
    case 4:
    case 5: {
      const char* extension = mode == 3 ? "png" : mode == 4 ? "tif" : "jpg";
      auto image = platform::DecodeImage(extension, data, size, platform::PictureBound{6, 0});
      if (image) {
        const long long pixels = static_cast<long long>(image->width) * image->height;
        const bool kept = image->bitCount < 8 ? pixels <= platform::kMaxDecodedPixels
                                              : image->width <= 6 && image->height <= 6;
        if (!kept) std::abort();
        CDibBitmap bmp;
        if (pixels <= kExercisedPixels && bmp.Attach(platform::EncodeBmp(*image))) Exercise(bmp);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}
