// The linear symbol renderer: argument checks in their fixed order, the
// symbology's pattern, bar-width reduction, the bar area with EAN guard
// rows, the human-readable line, rotation and mirroring.
#include "engine/barcode/linear_renderer.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/barcode/barcode_text.h"
#include "engine/barcode/linear_builders.h"
#include "engine/barcode/symbol_ops.h"

namespace {

// Largest image a linear symbol may take; more is reported as exhausted
// memory rather than attempted.
constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 28;

// Longest text of the variable-length types.
constexpr std::size_t kMaxLinearLength = 100;
// A Codabar symbol needs its start letter, one data character and its stop
// letter: a start letter alone, or a start and a stop with nothing between,
// draws bars that no reader takes for a symbol.
constexpr std::size_t kMinCodabarLength = 3;

}  // namespace

const char* LinearCaptionSuffix(Symbology type) {
  switch (type) {
    case Symbology::kCode39:
      return barcode_caption::kCode39;
    case Symbology::kCode128:
      return barcode_caption::kCode128;
    case Symbology::kEan13:
      return barcode_caption::kEan13;
    case Symbology::kInterleaved25:
      return barcode_caption::kItf25;
    case Symbology::kCode93:
      return barcode_caption::kCode93;
    case Symbology::kUpcA:
      return barcode_caption::kUpcA;
    case Symbology::kEan8:
      return barcode_caption::kEan8;
    case Symbology::kUpcE:
      return barcode_caption::kUpcE;
    case Symbology::kCodabar:
      return barcode_caption::kCodabar;
    case Symbology::kCode25:
      return barcode_caption::kCode25;
    case Symbology::kMatrix25:
      return barcode_caption::kMatrix25;
    case Symbology::kCode39FullAscii:
      return barcode_caption::kCode39FullAscii;
    case Symbology::kEan128Auto:
      return barcode_caption::kEan128;
    case Symbology::kCode128Marked:
      return barcode_caption::kCode128;
    case Symbology::kEanAddOn2:
      return barcode_caption::kAddOn2;
    case Symbology::kEanAddOn5:
      return barcode_caption::kAddOn5;
    case Symbology::kChinaPost:
      return barcode_caption::kChinaPost;
    default:
      return nullptr;
  }
}

namespace {

bool IsTwoWidth(Symbology type) {
  return type == Symbology::kCode39 || type == Symbology::kInterleaved25 || type == Symbology::kCodabar ||
         type == Symbology::kCode25 || type == Symbology::kMatrix25 || type == Symbology::kCode39FullAscii ||
         type == Symbology::kChinaPost;
}

bool IsEanMain(Symbology type) {
  return type == Symbology::kEan13 || type == Symbology::kUpcA || type == Symbology::kEan8 ||
         type == Symbology::kUpcE;
}

bool IsEanAddOn(Symbology type) {
  return type == Symbology::kEanAddOn2 || type == Symbology::kEanAddOn5;
}

// The count test: 0 when the length fits, else the message to report.
const char* CountMessage(Symbology type, std::size_t length) {
  switch (type) {
    case Symbology::kEan13:
      return length == 13 ? nullptr : barcode_text::kNeed13;
    case Symbology::kUpcA:
      return length == 12 ? nullptr : barcode_text::kNeed12;
    case Symbology::kEan8:
    case Symbology::kUpcE:
      return length == 8 ? nullptr : barcode_text::kNeed8;
    case Symbology::kEanAddOn2:
      return length == 2 ? nullptr : barcode_text::kNeed2;
    case Symbology::kEanAddOn5:
      return length == 5 ? nullptr : barcode_text::kNeed5;
    case Symbology::kCodabar:
      return length >= kMinCodabarLength && length <= kMaxLinearLength ? nullptr : barcode_text::kCount;
    default:
      return length >= 1 && length <= kMaxLinearLength ? nullptr : barcode_text::kCount;
  }
}

bool IsCodabarBody(unsigned char c) {
  return IsAsciiDigit(c) || (c != 0 && std::strchr("$+-./:", c) != nullptr);
}

// The character test: 0 when every character may appear, else the message.
const char* CharacterMessage(Symbology type, const std::string& text) {
  switch (type) {
    case Symbology::kCode39:
      for (char c : text)
        if (!IsValidBarcodeChar(SymbologyNumber(Symbology::kCode39), c)) return barcode_text::kIllegalChar;
      return nullptr;
    case Symbology::kCode128:
    case Symbology::kCode93:
    case Symbology::kCode39FullAscii:
    case Symbology::kEan128Auto:
    case Symbology::kCode128Marked:
      for (char c : text)
        if (static_cast<unsigned char>(c) >= 128) return barcode_text::kIllegalChar;
      return nullptr;
    case Symbology::kCodabar:
      if (!IsCodabarStartStopChar(text.front())) return barcode_text::kCodabarFirst;
      if (!IsCodabarStartStopChar(text.back())) return barcode_text::kCodabarLast;
      for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (!IsCodabarBody(static_cast<unsigned char>(text[i]))) return barcode_text::kIllegalChar;
      return nullptr;
    default:
      for (char c : text)
        if (!IsAsciiDigit(static_cast<unsigned char>(c))) return barcode_text::kIllegalChar;
      return nullptr;
  }
}

// Builds the type's pattern: kOk, kNoMemory, or for Code 128 kRefused (text
// its code sets cannot carry) and kNoData (no data character).
Code128Build BuildPattern(Symbology type, std::string& text, int n, int w, BarcodeReport& report,
                          LinearPattern& out) {
  auto done = [](bool ok) { return ok ? Code128Build::kOk : Code128Build::kNoMemory; };
  switch (type) {
    case Symbology::kCode39:
      return done(BuildCode39Pattern(text, n, w, out));
    case Symbology::kCode128:
    case Symbology::kEan128Auto:
      return BuildCode128AutoPattern(text, n, out);
    case Symbology::kEan13:
      return done(BuildEan13Pattern(text, n, report, out));
    case Symbology::kInterleaved25:
      return done(BuildInterleaved25Pattern(text, n, w, out));
    case Symbology::kCode93:
      return done(BuildCode93Pattern(text, n, out));
    case Symbology::kUpcA:
      return done(BuildUpcAPattern(text, n, report, out));
    case Symbology::kEan8:
      return done(BuildEan8Pattern(text, n, report, out));
    case Symbology::kUpcE:
      return done(BuildUpcEPattern(text, n, report, out));
    case Symbology::kCodabar:
      return done(BuildCodabarPattern(text, n, w, out));
    case Symbology::kCode25:
      return done(BuildCode25Pattern(text, n, w, out));
    case Symbology::kMatrix25:
      return done(BuildMatrix25Pattern(text, n, w, out));
    case Symbology::kCode39FullAscii:
      return done(BuildCode39FullAsciiPattern(text, n, w, out));
    case Symbology::kCode128Marked:
      return BuildCode128Pattern(text, n, out);
    case Symbology::kEanAddOn2:
      return done(BuildEanAddOn2Pattern(text, n, out));
    case Symbology::kEanAddOn5:
      return done(BuildEanAddOn5Pattern(text, n, out));
    case Symbology::kChinaPost:
      return done(BuildChinaPostPattern(text, n, w, out));
    default:
      return Code128Build::kNoMemory;
  }
}

// The size of the pattern BuildPattern makes, without its bits where the
// type can be sized from its symbol characters (the Code 128 family);
// every other type is built. The same answers as BuildPattern.
Code128Build SizePattern(Symbology type, std::string& text, int n, int w, BarcodeReport& report,
                         LinearPattern& out) {
  switch (type) {
    case Symbology::kCode128:
    case Symbology::kEan128Auto:
      return MeasureCode128AutoPattern(text, n, out);
    case Symbology::kCode128Marked:
      return MeasureCode128Pattern(text, n, out);
    default:
      return BuildPattern(type, text, n, w, report, out);
  }
}

// Copies an inverted pattern row (set bit light) into image rows [y0, y1).
void PaintRows(platform::MonoBitmap& image, const std::uint8_t* inverted, int y0, int y1) {
  for (int y = std::max(y0, 0); y < y1 && y < image.height(); ++y)
    std::memcpy(image.row(y), inverted, static_cast<std::size_t>(image.stride()));
}

// The EAN digits at their fixed places, the line's top at y.
void DrawEanDigits(platform::MonoBitmap& image, Symbology type, const std::string& t, int x, int y) {
  const BarcodeFontSpec font{12 * x, 0};
  auto put = [&](int modules, std::size_t first, std::size_t count) {
    DrawBarcodeText(image, modules * x, y, std::string_view(t).substr(first, count), font);
  };
  switch (type) {
    case Symbology::kEan13:
      put(0, 0, 1);
      put(12, 1, 6);
      put(58, 7, 6);
      break;
    case Symbology::kUpcA:
      put(0, 0, 1);
      put(19, 1, 5);
      put(58, 6, 5);
      put(105, 11, 1);
      break;
    case Symbology::kEan8:
      put(10, 0, 4);
      put(43, 4, 4);
      break;
    case Symbology::kUpcE:
      put(0, 0, 1);
      put(12, 1, 6);
      put(60, 7, 1);
      break;
    default:
      break;
  }
}

}  // namespace

bool MakeLinearImage(LinearPattern& pattern, int height, platform::MonoBitmap& image) {
  try {
    image = platform::MonoBitmap(pattern.width, height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::uint8_t& byte : pattern.bits) byte = static_cast<std::uint8_t>(~byte);
  return true;
}

void ReduceLinearRow(std::uint8_t* row, int width, int reduction) {
  if (reduction <= 0) return;
  bool previous_dark = false;
  int trim_left = 0;
  for (int x = 0; x < width; ++x) {
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    const bool dark = (row[x >> 3] & mask) != 0;
    if (dark && !previous_dark) trim_left = reduction;
    previous_dark = dark;
    if (dark && trim_left > 0) {
      row[x >> 3] &= static_cast<std::uint8_t>(~mask);
      --trim_left;
    }
  }
}

void DrawLinearTextLine(platform::MonoBitmap& image, const std::string& text, int module_width,
                        int text_mode) {
  if (text.empty()) return;
  const int width = image.width();
  BarcodeFontSpec font{-12 * module_width, 0};
  int text_width = MeasureBarcodeText(text, font);
  if (text_width > width) {
    font.width = -6 * module_width;
    text_width = MeasureBarcodeText(text, font);
  }
  const int y = (text_mode & 8) ? 0 : image.height() - 11 * module_width;
  const int align = text_mode & 7;
  if (align == 1) {
    DrawBarcodeText(image, 0, y, text, font);
  } else if (align == 2) {
    DrawBarcodeText(image, width - text_width, y, text, font);
  } else if (align == 3) {
    DrawBarcodeText(image, (width - text_width) / 2, y, text, font);
  } else if (align >= 4) {
    const int n = static_cast<int>(text.size());
    if (n == 1) {
      DrawBarcodeText(image, (width - text_width) / 2, y, text, font);
      return;
    }
    const std::int64_t span = width - text_width / n;
    for (int i = 0; i < n; ++i)
      DrawBarcodeText(image, static_cast<int>(span * i / (n - 1)), y, std::string_view(text).substr(i, 1),
                      font);
  }
}

namespace {

// Fails the report and answers false, for the checks below.
bool Refuse(BarcodeReport& report, std::int32_t code, std::string_view text) {
  report.Fail(code, text);
  return false;
}

// Steps 1 to 12 of the renderer short of drawing: the arguments checked in
// their order, the pattern built and reduced, whether the human-readable
// line fits, and the bar area held to the image limit. False after the
// report has failed; measuring and drawing fail alike. With `size_only` the
// pattern may come back sized but without its bits (see SizePattern).
bool PrepareLinearSymbol(Symbology type, std::string* text, const SymbolOptions& options,
                         BarcodeReport& report, LinearPattern& pattern, bool& line, bool size_only) {
  const int module_width = options.module_width, wide_width = options.wide_width;
  const int bar_height = options.bar_height, rotation = options.rotation, text_mode = options.text_mode;
  // 1-2: the type and its caption.
  const char* suffix = LinearCaptionSuffix(type);
  if (suffix == nullptr) {
    report.SetCaptionSuffix("");
    return Refuse(report, kBarcodeErrUnsupported, barcode_text::kUnsupported);
  }
  report.SetCaptionSuffix(suffix);
  // 3-8: the arguments, in this order.
  if (text == nullptr) return Refuse(report, kBarcodeErrLength, barcode_text::kCount);
  if (const char* message = CountMessage(type, text->size()))
    return Refuse(report, kBarcodeErrLength, message);
  if (!IsValidRotation(rotation)) return Refuse(report, kBarcodeErrRotation, barcode_text::kRotation);
  if (module_width < 1) return Refuse(report, kBarcodeErrModuleWidth, barcode_text::kModuleWidth);
  if (bar_height < 1) return Refuse(report, kBarcodeErrBarHeight, barcode_text::kBarHeight);
  const std::int64_t x = module_width;
  if (IsTwoWidth(type) && (wide_width < 2 * x || wide_width > 3 * x))
    return Refuse(report, kBarcodeErrWideRatio, barcode_text::kWideRatio);
  if (const char* message = CharacterMessage(type, *text))
    return Refuse(report, kBarcodeErrCharacter, message);

  // 9: the pattern.
  const Code128Build built = size_only ? SizePattern(type, *text, module_width, wide_width, report, pattern)
                                       : BuildPattern(type, *text, module_width, wide_width, report, pattern);
  switch (built) {
    case Code128Build::kOk:
      break;
    case Code128Build::kRefused:
      return Refuse(report, kBarcodeErrCharacter, barcode_text::kIllegalChar);
    case Code128Build::kNoData:
      return Refuse(report, kBarcodeErrLength, barcode_text::kCount);
    case Code128Build::kNoMemory:
      return Refuse(report, kBarcodeErrMemory, barcode_text::kMemory);
  }

  // 10: whether the human-readable line fits.
  const bool ean_main = IsEanMain(type);
  const bool ean_addon = IsEanAddOn(type);
  line = (text_mode & 7) != 0;
  if (line) {
    const bool fits = (ean_main || ean_addon) ? bar_height >= 12 * x : bar_height > 12 * x;
    if (!fits) {
      report.Warn(barcode_text::kNoRoomForText);
      line = false;
    }
  }

  // 11: bar-width reduction, never a whole module.
  int trim = options.reduction < 0 ? 0 : options.reduction;
  if (trim >= module_width) trim = module_width - 1;
  // A pattern sized without its bits has nothing to reduce; the reduction
  // never changes the width.
  if (!pattern.bits.empty())
    for (int r = 0; r < pattern.rows; ++r) ReduceLinearRow(pattern.row(r), pattern.width, trim);

  // 12: the bar area.
  if (static_cast<std::int64_t>(pattern.stride) * bar_height > kMaxImageBytes)
    return Refuse(report, kBarcodeErrMemory, barcode_text::kMemory);
  return true;
}

}  // namespace

HSYMBOLBITMAP RenderLinearSymbol(Symbology type, std::string* text, const SymbolOptions& options,
                                 BarcodeReport& report, bool transform) {
  LinearPattern pattern;
  bool line = false;
  if (!PrepareLinearSymbol(type, text, options, report, pattern, line, false)) return nullptr;
  const int module_width = options.module_width, bar_height = options.bar_height;
  const int text_mode = options.text_mode;
  const std::int64_t x = module_width;
  const bool ean_main = IsEanMain(type);
  const bool ean_addon = IsEanAddOn(type);
  platform::MonoBitmap image;
  if (!MakeLinearImage(pattern, bar_height, image))
    return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
  const std::int64_t h = bar_height;
  if (ean_main && line) {
    PaintRows(image, pattern.row(0), 0, static_cast<int>(h - x * 31 / 3));
    PaintRows(image, pattern.row(1), static_cast<int>(h - x * 31 / 3), static_cast<int>(h - x * 16 / 3));
  } else if (ean_addon && line) {
    PaintRows(image, pattern.row(0), static_cast<int>(x * 31 / 3), static_cast<int>(h - x * 16 / 3));
  } else if (line) {
    const int area = static_cast<int>(h - 12 * x);
    if (text_mode & 8)
      PaintRows(image, pattern.row(0), bar_height - area, bar_height);
    else
      PaintRows(image, pattern.row(0), 0, area);
  } else {
    PaintRows(image, pattern.row(0), 0, bar_height);
  }

  // 14: the human-readable line.
  if (line) {
    if (ean_main) {
      DrawEanDigits(image, type, *text, module_width, static_cast<int>(h - x * 31 / 3));
    } else if (ean_addon) {
      const BarcodeFontSpec font{12 * module_width, 0};
      DrawBarcodeText(image, (image.width() - MeasureBarcodeText(*text, font)) / 2, 0, *text, font);
    } else {
      DrawLinearTextLine(image, *text, module_width, text_mode);
    }
  }

  // 13, 15: the bitmap, turned and mirrored when asked.
  if (transform) return FinishSymbolBitmap(std::move(image), options.rotation, options.mirror_mode, report);
  HSYMBOLBITMAP bitmap = CreateSymbolBitmap(std::move(image));
  if (bitmap == nullptr) return report.Fail(kBarcodeErrBitmap, barcode_text::kUnknown);
  return bitmap;
}

namespace {

// The entry's working copy of a text: at most 101 characters and, one
// digit short of a full EAN/UPC number, a placeholder check digit that the
// builder then corrects.
void LinearWorkText(Symbology type, const char* text, std::string& work) {
  work.assign(text, strnlen(text, kLinearTextCopyLimit));
  const SymbologyInfo* info = FindSymbology(type);
  const std::size_t digits = info != nullptr ? static_cast<std::size_t>(info->ean_upc_digits) : 0;
  if (digits != 0 && work.size() == digits) work += '0';
}

}  // namespace

HSYMBOLBITMAP RenderLinearEntry(Symbology type, const char* text, const SymbolOptions& options,
                                BarcodeReport& report, bool transform) {
  if (text == nullptr) return RenderLinearSymbol(type, nullptr, options, report, transform);
  std::string work;
  LinearWorkText(type, text, work);
  return RenderLinearSymbol(type, &work, options, report, transform);
}

bool MeasureLinearEntry(Symbology type, const char* text, const SymbolOptions& options, BarcodeReport& report,
                        SymbolSize& size) {
  // A local, not a text kept per thread: a thread-local with a destructor
  // would keep the library loaded after its caller unloads it (templates
  // are sized as they open).
  std::string work;
  if (text != nullptr) LinearWorkText(type, text, work);
  LinearPattern pattern;
  bool line = false;
  if (!PrepareLinearSymbol(type, text != nullptr ? &work : nullptr, options, report, pattern, line, true))
    return false;
  // The image is the pattern's width by the bar height, turned.
  const bool turned = options.rotation == 90 || options.rotation == 270;
  size =
      turned ? SymbolSize{options.bar_height, pattern.width} : SymbolSize{pattern.width, options.bar_height};
  return true;
}

HSYMBOLBITMAP EncodeLinearBarcode(Symbology type, const char* text, const SymbolOptions& options,
                                  std::int32_t* error_word) {
  BarcodeReport report(error_word);
  return report.Deliver(RenderLinearEntry(type, text, options, report));
}

HSYMBOLBITMAP EncodeLinearBarcodeW(Symbology type, const char16_t* text, const SymbolOptions& options,
                                   std::int32_t* error_word) {
  if (text == nullptr) return EncodeLinearBarcode(type, nullptr, options, error_word);
  const std::string narrow = EncoderTextFromWide(text, kWideTwinBuffer);
  return EncodeLinearBarcode(type, narrow.c_str(), options, error_word);
}

int GetLinearBarcodeSize(SymbolSize* size, Symbology type, const char* text, const SymbolOptions& options,
                         std::int32_t* error_word) {
  BarcodeReport report(error_word);
  SymbolSize measured;
  return DeliverSize(size, MeasureLinearEntry(type, text, Unmirrored(options), report, measured), measured);
}

int GetLinearBarcodeSizeW(SymbolSize* size, Symbology type, const char16_t* text,
                          const SymbolOptions& options, std::int32_t* error_word) {
  if (text == nullptr) return GetLinearBarcodeSize(size, type, nullptr, options, error_word);
  const std::string narrow = EncoderTextFromWide(text, kWideTwinBuffer);
  return GetLinearBarcodeSize(size, type, narrow.c_str(), options, error_word);
}
