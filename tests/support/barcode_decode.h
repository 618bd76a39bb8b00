// Decoding of our symbol bitmaps with ZXing-C++, the independent reader the
// barcode tests check every readable symbology against.
#pragma once

#include <string>

#include "platform/gdi/mono_bitmap.h"

namespace kvztest {

struct DecodedBarcode {
  bool ok = false;
  std::string format;     // ZXing's name of the symbology ("Code128", "EAN-13", ...)
  std::string bytes;      // the decoded data bytes (FNC1 after the first as GS, 0x1D)
  std::string symbology;  // symbology identifier ("]C1" for GS1-128, ...)
};

struct DecodeOptions {
  bool code39_full_ascii = false;
  bool codabar_start_stop = true;
  bool ean_addon = false;
};

// Decodes one linear symbol. The bitmap is framed with a light quiet zone
// first (our symbols have none), and all four rotations are tried.
DecodedBarcode DecodeLinearSymbol(const platform::MonoBitmap& bitmap, DecodeOptions options = {});

// The bitmap mirrored left to right (undoes a mirrored symbol up to a turn).
platform::MonoBitmap MirrorLeftRight(const platform::MonoBitmap& bitmap);

}  // namespace kvztest
