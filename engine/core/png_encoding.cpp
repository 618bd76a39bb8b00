#include "engine/core/png_encoding.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/png_codec.h"

int BitmapToPngStream(platform::HBitmap bitmap, std::vector<std::uint8_t>& stream, int& size) {
  if (!bitmap) return -1;
  stream.clear();
  platform::EncodePng(*bitmap, stream);
  size = static_cast<int>(stream.size());
  return 0;
}

std::uint8_t* BitmapToPngBytes(platform::HBitmap bitmap, int& size) {
  std::vector<std::uint8_t> stream;
  int count = 0;
  if (BitmapToPngStream(bitmap, stream, count) != 0) return nullptr;
  // One byte at least, so that an empty encoding still gives a buffer the
  // caller can free.
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(stream.empty() ? 1 : stream.size()));
  if (!bytes) return nullptr;
  if (!stream.empty()) std::memcpy(bytes, stream.data(), stream.size());
  size = count;
  return bytes;
}
