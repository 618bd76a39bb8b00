// The barcode symbol encoder: a flat library of plain functions that turn a
// text (or a run of data bytes) and drawing options into a finished symbol
// bitmap (see symbol_bitmap.h), human-readable line included, already rotated
// and mirrored.
//
// Common arguments:
// - text: zero-terminated, in the ANSI code page; data: bytes and a length.
// - options: the drawing options by name (SymbolOptions below); each entry
//   reads the ones its comment names and ignores the rest.
// - error word: see barcode_error.h; null makes the call silent.
//
// Every entry returns a new symbol bitmap that the caller frees with
// DeleteSymbolBitmap, or null with the reason in the error word: input that
// would draw a symbol no reader takes back (no data, too little or too much,
// characters outside the set, a missing start or stop) is refused, never
// drawn, and a null result never leaves the word cleared. Size queries build
// the symbol without mirroring, store its width and height in *size and
// return 1, or return 0 with the size 0, 0. Every text-taking function has
// a twin ending in W that takes UTF-16 text and converts it to the ANSI code
// page first (bounded buffer). The encoder is not reentrant: calls must not
// overlap.
#pragma once

#include <cstdint>
#include <string>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/code128.h"
#include "engine/barcode/symbol_bitmap.h"
#include "engine/barcode/symbology.h"

// Width and height of a symbol, in pixels.
struct SymbolSize {
  int cx = 0;
  int cy = 0;
};

// Mirror modes: the symbol is mirrored before it is turned.
constexpr int kMirrorNone = 0;
constexpr int kMirrorLeftRight = 1;
constexpr int kMirrorTopBottom = 2;

// Text modes of the human-readable line under (or over) a linear symbol:
// bits 0-2 place it, bit 3 puts it above the bars.
constexpr int kTextNone = 0;
constexpr int kTextLeft = 1;
constexpr int kTextRight = 2;
constexpr int kTextCentred = 3;
// 4 to 7 spread the characters evenly over the symbol's width.
constexpr int kTextSpread = 4;
constexpr int kTextAbove = 8;

// EAN/UPC add-on kinds (the add-on is the text's last characters).
constexpr int kAddOnNone = 0;
constexpr int kAddOnTwoDigits = 1;
constexpr int kAddOnFiveDigits = 2;

// ITF-14 bearer types; any other non-zero type draws the bars of
// kBearerBars.
constexpr int kBearerNone = 0;
constexpr int kBearerFrame = 1;
constexpr int kBearerBarsSpaced = 2;
constexpr int kBearerBars = 3;

// QR Code error-correction levels.
constexpr int kQrLevelL = 0;
constexpr int kQrLevelM = 1;
constexpr int kQrLevelQ = 2;
constexpr int kQrLevelH = 3;

// PDF417: the level and the row or column count that the encoder chooses.
constexpr int kPdf417LevelAuto = -1;
constexpr int kPdf417Auto = 0;

// ITF-14's bearer bars, in module widths.
struct Itf14Bearers {
  int type = kBearerNone;
  int width = 0;    // thickness of the bars (and of the frame's sides)
  int spacing = 0;  // space between the frame's sides and the symbol

  bool operator==(const Itf14Bearers&) const = default;
};

// PDF417's layout: rows 3-90 and columns 1-30 (kPdf417Auto lets the encoder
// choose), error-correction level 0-8 or kPdf417LevelAuto, the height of a
// row in pixels, and 1 for the truncated form.
struct Pdf417Layout {
  int rows = kPdf417Auto;
  int columns = kPdf417Auto;
  int level = kPdf417LevelAuto;
  int row_height = 3;
  int truncated = 0;

  bool operator==(const Pdf417Layout&) const = default;
};

// Han Xin code: error-correction level 1-4, the library's encryption switch
// and the version (0 lets the library choose).
struct HanXinSettings {
  int level = 1;
  int encryption = 0;
  int version = 0;

  bool operator==(const HanXinSettings&) const = default;
};

// The cloud code's three drawing options of its maker's library and the
// symbol's width and height in pixels.
struct CloudCodeSettings {
  int option1 = 0;
  int option2 = 0;
  int option3 = 0;
  int width = 0;
  int height = 0;

  bool operator==(const CloudCodeSettings&) const = default;
};

// The drawing options of an encoder entry. The shared fields come first;
// each symbology's own settings follow in a group of their own.
struct SymbolOptions {
  // Pixels per narrow element (linear) or module (two-dimensional).
  int module_width = 1;
  // Pixels per wide element of the two-width linear codes (two to three
  // narrow ones).
  int wide_width = 2;
  // Total height of a linear symbol in pixels, its line included.
  int bar_height = 50;
  // Pixels taken off every dark element for ink spread.
  int reduction = 0;
  // 0, 90, 180 or 270 degrees counter-clockwise.
  int rotation = 0;
  int mirror_mode = kMirrorNone;
  int text_mode = kTextNone;
  // Code 128 / GS1-128 code-set type (code128.h).
  int code128_set = kCode128Auto;
  int ean_addon = kAddOnNone;
  Itf14Bearers itf14{};
  // GS1 DataBar option word: bits 0-3 the sub-type (databar.h), 4-7 the
  // separator height of the stacked forms in modules, 12-15 1 for the
  // standard heights (any other value takes the bar height).
  int databar_option_word = 0;
  Pdf417Layout pdf417{};
  int qr_level = kQrLevelL;
  HanXinSettings hanxin{};
  CloudCodeSettings cloud{};

  bool operator==(const SymbolOptions&) const = default;
};

// Longest text the linear, ITF-14 and DataBar entries look at: they copy at
// most this many characters, so a longer text fails the length test.
constexpr int kLinearTextCopyLimit = 101;
// Byte sizes of the W twins' conversion buffers (terminating zero included).
constexpr std::size_t kWideTwinBuffer = 2048;
constexpr std::size_t kWideTwinBufferPdf417 = 4096;
constexpr std::size_t kWideTwinBufferLarge = 8192;

// UTF-16 text to the ANSI code page, cut to fit a buffer of buffer_bytes
// (terminating zero included) without splitting a double-byte character.
// Null gives an empty text. Shared by every W twin.
std::string EncoderTextFromWide(const char16_t* text, std::size_t buffer_bytes);
// Whether the ANSI bytes of a whole text, up to its first zero (byte_length
// of them, from wide_length UTF-16 units before the zero or in all), are
// exactly what EncoderTextFromWide gives for a buffer of buffer_bytes: they
// are when the text needs no cut, neither of its units nor of its bytes.
// A caller that already holds those bytes need not convert the text again.
bool EncoderTextIsWhole(std::size_t wide_length, std::size_t byte_length, std::size_t buffer_bytes);

// ---- Linear symbols ------------------------------------------------------
// Options: module width, wide width (two-width codes), bar height,
// reduction, rotation, mirror mode and text mode.

// Any linear symbology numbered 1 to 19 (symbology.h). Texts one digit short
// of a full EAN-13 (12), UPC-A (11), EAN-8 or UPC-E (7) get a placeholder
// check digit that is corrected.
HSYMBOLBITMAP EncodeLinearBarcode(Symbology type, const char* text, const SymbolOptions& options,
                                  std::int32_t* error_word);
HSYMBOLBITMAP EncodeLinearBarcodeW(Symbology type, const char16_t* text, const SymbolOptions& options,
                                   std::int32_t* error_word);
int GetLinearBarcodeSize(SymbolSize* size, Symbology type, const char* text, const SymbolOptions& options,
                         std::int32_t* error_word);
int GetLinearBarcodeSizeW(SymbolSize* size, Symbology type, const char16_t* text,
                          const SymbolOptions& options, std::int32_t* error_word);

// Code 128 / GS1-128 by the code-set type of the options (100-104, 110-114,
// see code128.h); the wide width is not used.
HSYMBOLBITMAP EncodeCode128(const char* text, const SymbolOptions& options, std::int32_t* error_word);
HSYMBOLBITMAP EncodeCode128W(const char16_t* text, const SymbolOptions& options, std::int32_t* error_word);
int GetCode128BarcodeSize(SymbolSize* size, const char* text, const SymbolOptions& options,
                          std::int32_t* error_word);
int GetCode128BarcodeSizeW(SymbolSize* size, const char16_t* text, const SymbolOptions& options,
                           std::int32_t* error_word);

// EAN-13, UPC-A, EAN-8, UPC-E with the add-on kind of the options; the wide
// width is not used.
HSYMBOLBITMAP EncodeEanUpc(Symbology type, const char* text, const SymbolOptions& options,
                           std::int32_t* error_word);
HSYMBOLBITMAP EncodeEanUpcW(Symbology type, const char16_t* text, const SymbolOptions& options,
                            std::int32_t* error_word);
int GetEanUpcBarcodeSize(SymbolSize* size, Symbology type, const char* text, const SymbolOptions& options,
                         std::int32_t* error_word);
int GetEanUpcBarcodeSizeW(SymbolSize* size, Symbology type, const char16_t* text,
                          const SymbolOptions& options, std::int32_t* error_word);

// ITF-14 with the bearer bars of the options: type kBearerNone, a frame
// (kBearerFrame), top and bottom bars with side spacing (kBearerBarsSpaced),
// any other top and bottom bars only.
HSYMBOLBITMAP EncodeItf14(const char* text, const SymbolOptions& options, std::int32_t* error_word);
HSYMBOLBITMAP EncodeItf14W(const char16_t* text, const SymbolOptions& options, std::int32_t* error_word);
int GetItf14BarcodeSize(SymbolSize* size, const char* text, const SymbolOptions& options,
                        std::int32_t* error_word);
int GetItf14BarcodeSizeW(SymbolSize* size, const char16_t* text, const SymbolOptions& options,
                         std::int32_t* error_word);

// ---- Two-dimensional and stacked symbols ---------------------------------
// (Each symbology's file defines its entry, size query and W twins.)
// Options: module width, rotation, mirror mode and reduction, and the
// symbology's own group.

// PDF417 with the layout of the options; its size query draws without
// reduction.
HSYMBOLBITMAP EncodePdf417(const unsigned char* data, int length, const SymbolOptions& options,
                           std::int32_t* error_word);
int GetPdf417Size(SymbolSize* size, const unsigned char* data, int length, const SymbolOptions& options,
                  std::int32_t* error_word);
// Converts the text into a 4096-byte buffer and passes its length.
int GetPdf417SizeW(SymbolSize* size, const char16_t* text, int length, const SymbolOptions& options,
                   std::int32_t* error_word);
// Runs the PDF417 renderer on the options' layout and returns the rows,
// columns and level it settled in *layout (the level even when a later step
// fails, rows and columns only when the data fitted). Always returns 1.
int CalcPdf417Layout(const unsigned char* data, int length, const SymbolOptions& options,
                     Pdf417Layout* layout, std::int32_t* error_word);

// QR Code at the options' level; the size query draws without reduction.
HSYMBOLBITMAP EncodeQrCode(const unsigned char* data, int length, const SymbolOptions& options,
                           std::int32_t* error_word);
int GetQrCodeSize(SymbolSize* size, const unsigned char* data, int length, const SymbolOptions& options,
                  std::int32_t* error_word);

// Data Matrix ECC 200, the smallest square size; the size query draws
// without reduction.
HSYMBOLBITMAP EncodeDataMatrix(const unsigned char* data, int length, const SymbolOptions& options,
                               std::int32_t* error_word);
int GetDataMatrixSize(SymbolSize* size, const unsigned char* data, int length, const SymbolOptions& options,
                      std::int32_t* error_word);

// GS1 DataBar by the options' option word; also reads the bar height and
// text mode.
HSYMBOLBITMAP EncodeDataBar(const char* text, const SymbolOptions& options, std::int32_t* error_word);
HSYMBOLBITMAP EncodeDataBarW(const char16_t* text, const SymbolOptions& options, std::int32_t* error_word);
int GetDataBarSize(SymbolSize* size, const char* text, const SymbolOptions& options,
                   std::int32_t* error_word);
int GetDataBarSizeW(SymbolSize* size, const char16_t* text, const SymbolOptions& options,
                    std::int32_t* error_word);

// MaxiCode from the first `length` characters of the text; draws without
// reduction.
HSYMBOLBITMAP EncodeMaxiCode(const char* text, int length, const SymbolOptions& options,
                             std::int32_t* error_word);
HSYMBOLBITMAP EncodeMaxiCodeW(const char16_t* text, int length, const SymbolOptions& options,
                              std::int32_t* error_word);
int GetMaxiCodeSize(SymbolSize* size, const char* text, int length, const SymbolOptions& options,
                    std::int32_t* error_word);
int GetMaxiCodeSizeW(SymbolSize* size, const char16_t* text, int length, const SymbolOptions& options,
                     std::int32_t* error_word);

// Han Xin code with the options' settings and an optional key of key_length
// bytes. The W twins take the data as bytes and convert the key instead.
// The size query reads only the settings and the module width (the symbol
// is square) and takes no error word.
HSYMBOLBITMAP EncodeHanXin(const unsigned char* data, int length, const char* key, int key_length,
                           const SymbolOptions& options, std::int32_t* error_word);
HSYMBOLBITMAP EncodeHanXinW(const unsigned char* data, int length, const char16_t* key, int key_length,
                            const SymbolOptions& options, std::int32_t* error_word);
int GetHanXinSize(SymbolSize* size, const unsigned char* data, int length, const char* key, int key_length,
                  const SymbolOptions& options);
int GetHanXinSizeW(SymbolSize* size, const unsigned char* data, int length, const char16_t* key,
                   int key_length, const SymbolOptions& options);

// The cloud code with the options' settings. The size query answers the
// settings' width and height, turned with the rotation, without drawing.
HSYMBOLBITMAP EncodeQuantumCloudCode(const unsigned char* data, int length, const SymbolOptions& options,
                                     std::int32_t* error_word);
int GetQuantumCloudCodeSize(SymbolSize* size, const unsigned char* data, int length,
                            const SymbolOptions& options);

// ---- Character and check-digit functions ---------------------------------

// 1 when the byte may appear in the symbology of that type number.
int IsValidBarcodeChar(int type, char character);
int IsValidBarcodeCharW(int type, char16_t character);
// 1 for a Codabar start/stop letter A-D in either case.
int IsCodabarStartStopChar(char character);
int IsCodabarStartStopCharW(char16_t character);
// Modulo-10 check digit, weights 3,1 from the rightmost digit; '0'-'9', or 0
// when a character is not a digit (or the text is null or empty).
char CalcMod10CheckDigit(const char* text);
char CalcMod10CheckDigitW(const char16_t* text);
// Modulo-10 check digit, weights 2,1 from the leftmost digit, a doubled
// digit counting as the sum of its decimal digits; or 0.
char CalcMod10Weight21CheckDigit(const char* text);
char CalcMod10Weight21CheckDigitW(const char16_t* text);
// Modulo-43 Code 39 check character (lower case counts as upper); or 0.
char CalcCode39CheckChar(const char* text);
char CalcCode39CheckCharW(const char16_t* text);
