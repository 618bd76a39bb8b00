// The encoder's error word, its codes and message texts, and the message
// boxes it may show.
//
// Every entry takes an optional pointer to the caller's 32-bit error word. On
// entry its low two bits are options (bit 0: a box for every error, bit 1:
// the warning boxes) and the word is cleared; on return it holds 0 or one of
// the codes below. A null pointer makes the call silent: no box and no code.
// The barcode object always passes null; other callers may pass a word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/barcode/symbol_bitmap.h"

// Error codes stored in the error word. 0x20000000 itself is never stored.
enum BarcodeErrorCode : std::int32_t {
  kBarcodeOk = 0,
  kBarcodeErrUnsupported = 0x20000001,        // symbology not supported
  kBarcodeErrModuleWidth = 0x20000002,        // module width below 1 (or 0 in 2D)
  kBarcodeErrBarHeight = 0x20000003,          // bar height below 1
  kBarcodeErrCharacter = 0x20000004,          // character outside the set
  kBarcodeErrWideRatio = 0x20000005,          // wide element not 2-3 narrow ones
  kBarcodeErrLength = 0x20000006,             // character / data count
  kBarcodeErrRotation = 0x20000007,           // rotation not 0/90/180/270
  kBarcodeErrMemory = 0x20000008,             // memory, rotation or mirroring
  kBarcodeErrBitmap = 0x20000009,             // bitmap creation
  kBarcodeErrLevel = 0x2000000A,              // error-correction level
  kBarcodeErrPdf417RowsColumns = 0x2000000B,  // PDF417 rows or columns
};

// Option bits read from the error word on entry.
constexpr std::int32_t kBarcodeShowErrors = 0x1;
constexpr std::int32_t kBarcodeShowWarnings = 0x2;

// Message texts (UTF-8), exactly as the boxes show them.
namespace barcode_text {
inline constexpr const char* kUnsupported = "不支持的此类型的条码！";
inline constexpr const char* kModuleWidth = "单元最小为1！";
inline constexpr const char* kBarHeight = "条码高度最小为1！";
inline constexpr const char* kIllegalChar = "条码中有非法字符！";
inline constexpr const char* kCodabarFirst = "第一个字符必须是A、B、C、D之一！";
inline constexpr const char* kCodabarLast = "最后一个字符必须是A、B、C、D之一！";
inline constexpr const char* kWideRatio = "宽、窄单元比例应在2到3之间！";
inline constexpr const char* kCount = "条码字符个数超出范围！";
inline constexpr const char* kNeed13 = "必须是13个数字！";
inline constexpr const char* kNeed12 = "必须是12个数字！";
inline constexpr const char* kNeed8 = "必须是8个数字！";
inline constexpr const char* kNeed2 = "必须是2个数字！";
inline constexpr const char* kNeed5 = "必须是5个数字！";
inline constexpr const char* kRotation = "旋转角度只能是0、90、180或270！";
inline constexpr const char* kMemory = "内存空间不足！";
inline constexpr const char* kUnknown = "发生未知错误！";
inline constexpr const char* kPdf417Level = "纠错级别只能是 0 到 8 ！";
inline constexpr const char* kQrLevel = "纠错级别只能是 L 、M 、Q 或 H ！";
inline constexpr const char* kPdf417Rows = "PDF417行数在3到90之间！";
inline constexpr const char* kPdf417Columns = "PDF417列数在1到30之间！";
// Warnings: the symbol is still produced.
inline constexpr const char* kNoRoomForText = "码高太低，不能显示可读性文字！";
inline constexpr const char* kCheckDigitFixed = "校验字符不正确，自动更正！";
inline constexpr const char* kUpcEFirstDigitFixed = "UPCE第一个字符必须为“0”，自动更正！";
}  // namespace barcode_text

// Captions: the library name followed by the renderer's suffix, without a
// separator.
namespace barcode_caption {
inline constexpr const char* kBase = "Quorvel.dll";
inline constexpr const char* kCode39 = "__CODE 39";
inline constexpr const char* kCode128 = "__CODE 128";
inline constexpr const char* kEan13 = "__EAN 13";
inline constexpr const char* kItf25 = "__ITF 25";
inline constexpr const char* kCode93 = "__Code 93";
inline constexpr const char* kUpcA = "__UPC A";
inline constexpr const char* kEan8 = "__EAN 8";
inline constexpr const char* kUpcE = "__UPC E";
inline constexpr const char* kCodabar = "__CodaBar";
inline constexpr const char* kCode25 = "__CODE 25";
inline constexpr const char* kMatrix25 = "__Matrix 25";
inline constexpr const char* kCode39FullAscii = "__全 ASCII 39";
inline constexpr const char* kEan128 = "__EAN 128";
inline constexpr const char* kAddOn2 = "ADDON2";
inline constexpr const char* kAddOn5 = "ADDON5";
inline constexpr const char* kChinaPost = "中国邮政码";
inline constexpr const char* kItf14 = "ITF 14";
inline constexpr const char* kPdf417 = "PDF417";
inline constexpr const char* kQrCode = "QR Code";
inline constexpr const char* kDataMatrix = "DataMatrix";
inline constexpr const char* kMaxiCode = "Maxicode";
inline constexpr const char* kHanXin = "汉信码";
inline constexpr const char* kCloudCode = "量子云码";
inline constexpr const char* kDataBar = "__GS1 DataBar";
}  // namespace barcode_caption

// The first (general) message text of a code; empty for 0 or an unknown code.
std::string_view BarcodeErrorText(std::int32_t code);

// Icon of a message box.
enum class BarcodeMessageIcon { kError, kWarning };

// Where the encoder's message boxes go. The engine connects one only when a
// GUI runs; without one, boxes are dropped (the codes still reach the error
// word). A box is modal and blocks the call until it is closed.
class IBarcodeMessageBox {
 public:
  virtual ~IBarcodeMessageBox() = default;
  // Shows one box with a UTF-8 text and caption.
  virtual void Show(std::string_view text, std::string_view caption, BarcodeMessageIcon icon) = 0;
};

// Connects (or, with null, disconnects) the message boxes. The object must
// outlive its connection; the caller keeps ownership.
void SetBarcodeMessageBox(IBarcodeMessageBox* box);
IBarcodeMessageBox* GetBarcodeMessageBox();

// The error-word handling of one encoder call. Constructed on entry: reads
// the option bits and clears the word. Renderers set the caption, then report
// the first failing test with Fail and warnings with Warn; the entry hands
// its result out through Deliver. State is per call (not static), so nested
// calls of the joined symbols keep their own caption.
class BarcodeReport {
 public:
  explicit BarcodeReport(std::int32_t* error_word);

  // Caption of the error boxes: "Quorvel.dll" plus the given suffix, which
  // must outlive the report (the suffixes are the barcode_caption
  // constants). Only the suffix is kept: the caption is made when a box
  // shows, not on every call (a printer-drawn symbol is sized per label).
  void SetCaptionSuffix(std::string_view suffix);
  std::string caption() const;

  bool store_code() const { return word_ != nullptr; }
  bool show_errors() const { return show_errors_; }
  bool show_warnings() const { return show_warnings_; }
  // The option bits as they were on entry, for calls made on the caller's
  // behalf with the same options.
  std::int32_t options() const { return options_; }

  // Stores the code (when there is a word) and shows an error box (when bit 0
  // was set). Always returns null so a renderer can `return report.Fail(...)`.
  std::nullptr_t Fail(std::int32_t code, std::string_view text);
  // The entry's result, held to the rule every entry keeps: no symbol without
  // a reported error. A renderer that gives up without one would leave the
  // caller with a cleared word, as if a symbol had been made; such a result
  // is reported as an unknown error (0x20000009) here.
  HSYMBOLBITMAP Deliver(HSYMBOLBITMAP symbol);
  // Shows a warning box when bit 1 was set, with the given caption (or the
  // bare "Quorvel.dll" when empty). Never changes the word.
  void Warn(std::string_view text, std::string_view caption = {});

 private:
  std::int32_t* word_;
  std::int32_t options_ = 0;
  bool show_errors_ = false;
  bool show_warnings_ = false;
  bool failed_ = false;
  std::string_view caption_suffix_;
};
