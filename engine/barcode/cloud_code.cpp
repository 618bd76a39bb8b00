// The cloud code ("量子云码") through its maker's library suntech_encode. The
// library is not part of the system; when it cannot be loaded the symbology
// draws nothing.
#include <mutex>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/symbol_ops.h"
#include "platform/base/module_loader.h"

namespace {

// suntech_GetBitmap_8bit(text, grid, option1, option2, option3, columns,
// rows): fills columns x rows bytes, 0 dark, non-zero light; 0 on success.
using CloudGetBitmapFn = int (*)(const char*, unsigned char*, int, int, int, int, int);

// The binding, kept for the life of the process once made; symbols on
// several threads may ask for it at once, so it is made under a lock.
struct CloudBinding {
  std::mutex mutex;
  platform::SharedLibrary library;
  CloudGetBitmapFn get_bitmap = nullptr;
};

CloudBinding& Binding() {
  static CloudBinding binding;
  return binding;
}

// Binds the library by name through the system's search order: its entry
// point, or null when it cannot be bound (asked again next time).
CloudGetBitmapFn LoadQuantumCloudEncoder() {
  CloudBinding& binding = Binding();
  std::lock_guard lock(binding.mutex);
  if (binding.library.IsOpen()) return binding.get_bitmap;
  platform::SharedLibrary library("libsuntech_encode.so");
  auto get_bitmap = library.Find<CloudGetBitmapFn>("suntech_GetBitmap_8bit");
  if (!get_bitmap) return nullptr;
  binding.library = std::move(library);
  binding.get_bitmap = get_bitmap;
  return get_bitmap;
}

// The renderer behind EncodeQuantumCloudCode. Without the library the call
// fails as an unsupported symbology, so a caller never mistakes the missing
// symbol for a drawn one.
HSYMBOLBITMAP RenderQuantumCloudSymbol(const unsigned char* text, int option1, int option2, int option3,
                                       int width, int height, int module_width, int rotation, int mirror_mode,
                                       int reduction, BarcodeReport& report) {
  report.SetCaptionSuffix(barcode_caption::kCloudCode);
  const CloudGetBitmapFn get_bitmap = LoadQuantumCloudEncoder();
  if (!get_bitmap) return report.Fail(kBarcodeErrUnsupported, barcode_text::kUnsupported);
  if (module_width < 1) return report.Fail(kBarcodeErrModuleWidth, barcode_text::kModuleWidth);
  if (width < 1 || height < 1 || width > 20000 || height > 20000 || !text)
    return report.Fail(kBarcodeErrLength, barcode_text::kCount);
  const int columns = width / module_width, rows = height / module_width;
  std::vector<unsigned char> grid(static_cast<size_t>(columns) * rows, 0);
  if (get_bitmap(reinterpret_cast<const char*>(text), grid.data(), option1, option2, option3, columns,
                 rows) != 0)
    return report.Fail(kBarcodeErrLength, barcode_text::kCount);
  platform::MonoBitmap image(width, height);
  if (image.empty()) return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
  image.Clear(true);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (grid[static_cast<size_t>(r) * columns + c])
        image.FillRect(c * module_width, r * module_width, (c + 1) * module_width, (r + 1) * module_width,
                       false);
  ReduceBarWidths(image, module_width, module_width, reduction, false);
  return FinishSymbolBitmap(std::move(image), rotation, mirror_mode, report);
}

}  // namespace

HSYMBOLBITMAP EncodeQuantumCloudCode(const unsigned char* data, int length, const SymbolOptions& options,
                                     std::int32_t* error_word) {
  BarcodeReport report(error_word);
  const CloudCodeSettings& c = options.cloud;
  return report.Deliver(RenderQuantumCloudSymbol(data, c.option1, c.option2, c.option3, c.width, c.height,
                                                 options.module_width, options.rotation, options.mirror_mode,
                                                 options.reduction, report));
}

int GetQuantumCloudCodeSize(SymbolSize* size, const unsigned char* data, int length,
                            const SymbolOptions& options) {
  if (!size) return 0;
  const bool turned = options.rotation == 90 || options.rotation == 270;
  size->cx = turned ? options.cloud.height : options.cloud.width;
  size->cy = turned ? options.cloud.width : options.cloud.height;
  return 1;
}
