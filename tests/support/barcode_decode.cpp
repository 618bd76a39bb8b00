/*
 * Decodes a linear barcode bitmap with ZXing-C++ and mirrors bitmaps left to right.
 * DecodeLinearSymbol pads the bitmap into a grey image and limits the reader to linear formats,
 * with rotation and the harder search on. It maps the caller's options onto reader hints, and
 * copies the format name, data bytes and symbology identifier only when the read is valid.
 */
#include "tests/support/barcode_decode.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <vector>

#include "tests/support/zxing_decode.h"

namespace kvztest {

DecodedBarcode DecodeLinearSymbol(const platform::MonoBitmap& bitmap, DecodeOptions options) {
  DecodedBarcode out;
  // An empty bitmap gives a result with ok false and every field left empty.
  if (bitmap.empty()) return out;
  // A quiet zone of 40 pixels or a sixth of the longer side, whichever is more.
  const int margin = std::max(40, std::max(bitmap.width(), bitmap.height()) / 6);
  // For a 300 by 120 bitmap the margin is max(40, 300 / 6 = 50) = 50 pixels.
  const GreyImage image = FramedGreyImage(bitmap, margin);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setTryCode39ExtendedMode(options.code39_full_ascii);
  hints.setReturnCodabarStartEnd(options.codabar_start_stop);
  hints.setEanAddOnSymbol(options.ean_addon ? ZXing::EanAddOnSymbol::Require : ZXing::EanAddOnSymbol::Ignore);
  hints.setBinarizer(ZXing::Binarizer::BoolCast);
  const ZXing::Result result =
      ZXing::ReadBarcode({image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum}, hints);
  if (!result.isValid()) return out;
  out.ok = true;
  out.format = ZXing::ToString(result.format());
  const auto& bytes = result.bytes();
  out.bytes.assign(bytes.begin(), bytes.end());
  out.symbology = result.symbologyIdentifier();
  return out;
}

platform::MonoBitmap MirrorLeftRight(const platform::MonoBitmap& bitmap) {
  platform::MonoBitmap out(bitmap.width(), bitmap.height());
  // Each dark pixel moves to width - 1 - x: in a bitmap 10 wide, column 0 goes to 9.
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x)
      if (bitmap.IsDark(x, y)) out.SetDark(bitmap.width() - 1 - x, y);
  return out;
}

}  // namespace kvztest
