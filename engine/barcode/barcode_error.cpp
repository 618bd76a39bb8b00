/*
 * Turns error codes into message texts, holds the message-box connection shared by every call, and
 * carries out BarcodeReport's per-call rules. The constructor takes the option bits and clears the
 * word. Fail stores a code and may show an error box. Warn may show a warning box. Deliver makes
 * sure a null result always leaves a code behind.
 */
#include "engine/barcode/barcode_error.h"

#include <atomic>

namespace {

// Only loading and storing the pointer is atomic; the box object's lifetime is still up to whoever
// connected it.
std::atomic<IBarcodeMessageBox*> g_message_box{nullptr};

}  // namespace

std::string_view BarcodeErrorText(std::int32_t code) {
  switch (code) {
    case kBarcodeErrUnsupported:
      return barcode_text::kUnsupported;
    case kBarcodeErrModuleWidth:
      return barcode_text::kModuleWidth;
    case kBarcodeErrBarHeight:
      return barcode_text::kBarHeight;
    case kBarcodeErrCharacter:
      return barcode_text::kIllegalChar;
    case kBarcodeErrWideRatio:
      return barcode_text::kWideRatio;
    case kBarcodeErrLength:
      return barcode_text::kCount;
    case kBarcodeErrRotation:
      return barcode_text::kRotation;
    case kBarcodeErrMemory:
      return barcode_text::kMemory;
    case kBarcodeErrBitmap:
      return barcode_text::kUnknown;
    case kBarcodeErrLevel:
      return barcode_text::kPdf417Level;
    case kBarcodeErrPdf417RowsColumns:
      return barcode_text::kPdf417Rows;
    // Gives an empty text for kBarcodeOk and for any unlisted code.
    default:
      return {};
  }
}

void SetBarcodeMessageBox(IBarcodeMessageBox* box) {
  g_message_box.store(box);
}

IBarcodeMessageBox* GetBarcodeMessageBox() {
  return g_message_box.load();
}

// Reads the option bits and clears the word, as every entry does first.
BarcodeReport::BarcodeReport(std::int32_t* error_word) : word_(error_word) {
  if (word_ == nullptr) return;
  // Masking keeps stray high bits out of the options: a word left holding 0x20000004 from an
  // earlier call gives 0, so no boxes; 0x3 turns on both kinds.
  options_ = *word_ & (kBarcodeShowErrors | kBarcodeShowWarnings);
  show_errors_ = (options_ & kBarcodeShowErrors) != 0;
  show_warnings_ = (options_ & kBarcodeShowWarnings) != 0;
  *word_ = 0;
}

// The caption always restarts from the bare library name, so a suffix set
// twice is not doubled.
void BarcodeReport::SetCaptionSuffix(std::string_view suffix) {
  caption_suffix_ = suffix;
}

std::string BarcodeReport::caption() const {
  std::string caption(barcode_caption::kBase);
  caption.append(caption_suffix_);
  return caption;
}

std::nullptr_t BarcodeReport::Fail(std::int32_t code, std::string_view text) {
  // Set even when the word is null, so Deliver never reports a second, unknown error over this
  // one.
  failed_ = true;
  if (word_ != nullptr) *word_ = code;
  if (show_errors_) {
    if (IBarcodeMessageBox* box = GetBarcodeMessageBox())
      box->Show(text, caption(), BarcodeMessageIcon::kError);
  }
  return nullptr;
}

HSYMBOLBITMAP BarcodeReport::Deliver(HSYMBOLBITMAP symbol) {
  // A null result after Fail is passed through unchanged. A null result without Fail becomes
  // 0x20000009.
  if (symbol == nullptr && !failed_) return Fail(kBarcodeErrBitmap, barcode_text::kUnknown);
  return symbol;
}

void BarcodeReport::Warn(std::string_view text, std::string_view caption) {
  if (!show_warnings_) return;
  if (IBarcodeMessageBox* box = GetBarcodeMessageBox())
    box->Show(text, caption.empty() ? std::string_view(barcode_caption::kBase) : caption,
              BarcodeMessageIcon::kWarning);
}
