// The GraphicsMagick decoder is a module beside the platform library,
// opened when the first picture that needs it is decoded. Without the
// module such pictures are "no image", as any picture no decoder reads.
#include <mutex>

#include "platform/base/module_loader.h"
#include "platform/image/image_decoders_internal.h"

namespace platform::image_detail {

namespace {

using DecodeEntry = bool (*)(const char* magick, const std::uint8_t* data, size_t size, DecodedImage* out);

DecodeEntry LoadDecoder() {
  static std::once_flag once;
  static DecodeEntry entry = nullptr;
  std::call_once(once, [] {
    void* module = OpenModuleBeside(reinterpret_cast<const void*>(&LoadDecoder), kGraphicsMagickModule);
    entry = reinterpret_cast<DecodeEntry>(ModuleEntry(module, kGraphicsMagickEntry));
  });
  return entry;
}

}  // namespace

std::optional<DecodedImage> DecodeWithGraphicsMagick(const char* magick, const std::uint8_t* data,
                                                     size_t size) {
  const DecodeEntry decode = LoadDecoder();
  DecodedImage image;
  if (decode == nullptr || !decode(magick, data, size, &image)) return std::nullopt;
  return image;
}

}  // namespace platform::image_detail
