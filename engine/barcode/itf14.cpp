// ITF-14: Interleaved 2 of 5 with bearer bars (a frame, or bars above and
// below the symbol).
#include <cstring>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/linear_builders.h"
#include "engine/barcode/linear_renderer.h"
#include "engine/barcode/symbol_ops.h"

namespace {

constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 28;
// ITF-14 carries a GTIN-14: fourteen digits, or thirteen that a leading
// zero completes. Other counts draw an Interleaved 2 of 5 symbol that a
// reader set for ITF-14 refuses (one or two digits are a single pair that
// no reader takes for a symbol at all).
constexpr std::size_t kMinItf14Digits = 13;
constexpr std::size_t kMaxItf14Digits = 14;

// Row 0: the symbol with its vertical bearers and spacing; row 1: dark over
// the whole width (the horizontal bearers). Bearer width and spacing are in
// modules; negative values count as 0.
bool BuildItf14Pattern(const std::string& text, int n, int w, int bearer_type, int bearer_width,
                       int bearer_spacing, LinearPattern& out) {
  const std::int64_t bw = static_cast<std::int64_t>(n) * (bearer_width < 0 ? 0 : bearer_width);
  const std::int64_t bs = static_cast<std::int64_t>(n) * (bearer_spacing < 0 ? 0 : bearer_spacing);
  if (bw > kMaxPatternWidth || bs > kMaxPatternWidth) return false;
  PatternWriter writer;
  if (bearer_type == 1) writer.Bar(bw);
  if (bearer_type == 1 || bearer_type == 2) writer.Space(bs);
  WriteInterleaved25(text.size() % 2 ? "0" + text : text, n, w, writer);
  if (bearer_type == 1 || bearer_type == 2) writer.Space(bs);
  if (bearer_type == 1) writer.Bar(bw);
  if (!writer.Finish(2, out)) return false;
  // Row 1 is the horizontal bearer: dark from the first to the last pixel.
  std::memset(out.row(1), 0, static_cast<std::size_t>(out.stride));
  SetBitRange(out.row(1), 0, out.width);
  return true;
}

HSYMBOLBITMAP RenderItf14Symbol(const std::string* text, const SymbolOptions& options,
                                BarcodeReport& report) {
  const int n = options.module_width, w = options.wide_width, bar_height = options.bar_height;
  const int text_mode = options.text_mode;
  const Itf14Bearers& bearers = options.itf14;
  report.SetCaptionSuffix(barcode_caption::kItf14);
  if (text == nullptr || text->size() < kMinItf14Digits || text->size() > kMaxItf14Digits)
    return report.Fail(kBarcodeErrLength, barcode_text::kCount);
  if (!IsValidRotation(options.rotation)) return report.Fail(kBarcodeErrRotation, barcode_text::kRotation);
  if (n < 1) return report.Fail(kBarcodeErrModuleWidth, barcode_text::kModuleWidth);
  if (bar_height < 1) return report.Fail(kBarcodeErrBarHeight, barcode_text::kBarHeight);
  const std::int64_t x = n;
  if (w < 2 * x || w > 3 * x) return report.Fail(kBarcodeErrWideRatio, barcode_text::kWideRatio);
  for (char c : *text)
    if (!IsAsciiDigit(static_cast<unsigned char>(c)))
      return report.Fail(kBarcodeErrCharacter, barcode_text::kIllegalChar);

  LinearPattern pattern;
  if (!BuildItf14Pattern(*text, n, w, bearers.type, bearers.width, bearers.spacing, pattern))
    return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);

  bool line = (text_mode & 7) != 0;
  std::int64_t area = bar_height;
  if (line) {
    if (bar_height > 12 * x) {
      area = bar_height - 12 * x;
    } else {
      report.Warn(barcode_text::kNoRoomForText);
      line = false;
    }
  }

  int trim = options.reduction < 0 ? 0 : options.reduction;
  if (trim >= n) trim = n - 1;
  ReduceLinearRow(pattern.row(0), pattern.width, trim);

  if (static_cast<std::int64_t>(pattern.stride) * bar_height > kMaxImageBytes)
    return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
  platform::MonoBitmap image;
  if (!MakeLinearImage(pattern, bar_height, image))
    return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
  const int top = (line && (text_mode & 8)) ? static_cast<int>(bar_height - area) : 0;
  const int bottom = top + static_cast<int>(area);
  const std::int64_t bearer_rows =
      bearers.type != kBearerNone ? static_cast<std::int64_t>(bearers.width < 0 ? 0 : bearers.width) * x : 0;
  const std::size_t stride = static_cast<std::size_t>(image.stride());
  for (int y = top; y < bottom; ++y) {
    const bool bearer = y - top < bearer_rows || bottom - 1 - y < bearer_rows;
    std::memcpy(image.row(y), pattern.row(bearer ? 1 : 0), stride);
  }

  if (line) DrawLinearTextLine(image, *text, n, text_mode);
  return FinishSymbolBitmap(std::move(image), options.rotation, options.mirror_mode, report);
}

}  // namespace

HSYMBOLBITMAP EncodeItf14(const char* text, const SymbolOptions& options, std::int32_t* error_word) {
  BarcodeReport report(error_word);
  std::string work;
  if (text != nullptr) work.assign(text, strnlen(text, kLinearTextCopyLimit));
  return report.Deliver(RenderItf14Symbol(text ? &work : nullptr, options, report));
}

HSYMBOLBITMAP EncodeItf14W(const char16_t* text, const SymbolOptions& options, std::int32_t* error_word) {
  const std::string narrow = EncoderTextFromWide(text, kWideTwinBuffer);
  return EncodeItf14(text ? narrow.c_str() : nullptr, options, error_word);
}

int GetItf14BarcodeSize(SymbolSize* size, const char* text, const SymbolOptions& options,
                        std::int32_t* error_word) {
  return MeasureSymbol(size, EncodeItf14(text, Upright(options), error_word), options.rotation);
}

int GetItf14BarcodeSizeW(SymbolSize* size, const char16_t* text, const SymbolOptions& options,
                         std::int32_t* error_word) {
  return MeasureSymbol(size, EncodeItf14W(text, Upright(options), error_word), options.rotation);
}
