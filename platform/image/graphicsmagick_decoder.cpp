// The GraphicsMagick decoder is a module beside the platform library,
// opened when the first picture that needs it is decoded. Without the
// module such pictures are "no image", as any picture no decoder reads.
#include "platform/base/module_loader.h"
#include "platform/image/image_decoders_internal.h"

namespace platform::image_detail {

namespace {

const GraphicsMagickCalls* LoadDecoder() {
  static ModuleCalls<GraphicsMagickCalls> module(kGraphicsMagickModule, kGraphicsMagickCallsEntry);
  return module.Get();
}

}  // namespace

std::optional<DecodedImage> DecodeWithGraphicsMagick(const char* magick, const std::uint8_t* data,
                                                     size_t size, const PictureBound& bound,
                                                     PictureFault& fault) {
  const GraphicsMagickCalls* decoder = LoadDecoder();
  if (decoder == nullptr) {
    fault = PictureFault::kUnknownFormat;
    return std::nullopt;
  }
  DecodedImage image;
  fault = PictureFault::kDamaged;
  if (!decoder->decode(magick, data, size, &bound, &image, &fault)) return std::nullopt;
  return image;
}

}  // namespace platform::image_detail
