// The barcode symbol encoder: a flat library of plain functions that turn a
// text (or a run of data bytes) and drawing options into a finished symbol
// bitmap (see symbol_bitmap.h), human-readable line included, already rotated
// and mirrored.
//
// Common arguments:
// - text: zero-terminated, in the ANSI code page; data: bytes and a length.
// - module width: pixels per narrow element (linear) or module (2D).
// - wide width: pixels per wide element of the two-width linear codes.
// - bar height: total height of a linear symbol, its line included.
// - reduction: pixels taken off every dark element for ink spread.
// - rotation: 0, 90, 180 or 270 degrees counter-clockwise.
// - mirror mode: 0 none, 1 left-to-right, 2 top-to-bottom, before rotation.
// - text mode: bits 0-2 the human-readable line (0 none, 1 left, 2 right,
//   3 centred, 4-7 spread evenly); bit 3 puts it above the bars.
// - error word: see barcode_error.h; null makes the call silent.
//
// Every entry returns a new symbol bitmap that the caller frees with
// DeleteSymbolBitmap, or null with the reason in the error word: input that
// would draw a symbol no reader takes back (no data, too little or too much,
// characters outside the set, a missing start or stop) is refused, never
// drawn, and a null result never leaves the word cleared. Size queries build
// the symbol with mirror mode 0, store its width and height in *size and
// return 1, or return 0 with the size 0, 0. Every text-taking function has
// a twin ending in W that takes UTF-16 text and converts it to the ANSI code
// page first (bounded buffer). The encoder is not reentrant: calls must not
// overlap.
#pragma once

#include <cstdint>
#include <string>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/symbol_bitmap.h"

// Width and height of a symbol, in pixels.
struct SymbolSize {
  int cx = 0;
  int cy = 0;
};

// Linear type numbers of EncodeLinearBarcode.
enum LinearBarcodeType : int {
  kLinearCode39 = 1,
  kLinearCode128Auto = 2,
  kLinearEan13 = 3,
  kLinearInterleaved25 = 4,
  kLinearCode93 = 5,
  kLinearUpcA = 6,
  kLinearEan8 = 7,
  kLinearUpcE = 8,
  kLinearCodabar = 9,
  kLinearCode25 = 12,
  kLinearMatrix25 = 13,
  kLinearCode39FullAscii = 14,
  kLinearEan128Auto = 15,
  kLinearCode128Marked = 16,
  kLinearEanAddOn2 = 17,
  kLinearEanAddOn5 = 18,
  kLinearChinaPost = 19,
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

// ---- Linear symbols ------------------------------------------------------

// Any linear type 1-19. Texts one digit short of a full EAN-13 (12), UPC-A
// (11), EAN-8 or UPC-E (7) get a placeholder check digit that is corrected.
HSYMBOLBITMAP EncodeLinearBarcode(int type, const char* text, int module_width, int reduction, int wide_width,
                                  int bar_height, int rotation, int mirror_mode, int text_mode,
                                  std::int32_t* error_word);
HSYMBOLBITMAP EncodeLinearBarcodeW(int type, const char16_t* text, int module_width, int reduction,
                                   int wide_width, int bar_height, int rotation, int mirror_mode,
                                   int text_mode, std::int32_t* error_word);
int GetLinearBarcodeSize(SymbolSize* size, int type, const char* text, int module_width, int reduction,
                         int wide_width, int bar_height, int rotation, int text_mode,
                         std::int32_t* error_word);
int GetLinearBarcodeSizeW(SymbolSize* size, int type, const char16_t* text, int module_width, int reduction,
                          int wide_width, int bar_height, int rotation, int text_mode,
                          std::int32_t* error_word);

// Code 128 / GS1-128 by code-set type 100-104, 110-114 (see code128.h).
HSYMBOLBITMAP EncodeCode128(int set_type, const char* text, int module_width, int reduction, int bar_height,
                            int rotation, int mirror_mode, int text_mode, std::int32_t* error_word);
HSYMBOLBITMAP EncodeCode128W(int set_type, const char16_t* text, int module_width, int reduction,
                             int bar_height, int rotation, int mirror_mode, int text_mode,
                             std::int32_t* error_word);
int GetCode128BarcodeSize(SymbolSize* size, int set_type, const char* text, int module_width, int reduction,
                          int bar_height, int rotation, int text_mode, std::int32_t* error_word);
int GetCode128BarcodeSizeW(SymbolSize* size, int set_type, const char16_t* text, int module_width,
                           int reduction, int bar_height, int rotation, int text_mode,
                           std::int32_t* error_word);

// EAN-13 (3), UPC-A (6), EAN-8 (7), UPC-E (8) with add-on kind 0 none,
// 1 two digits, 2 five digits (the add-on is the text's last characters).
HSYMBOLBITMAP EncodeEanUpc(int type, const char* text, int addon_kind, int module_width, int reduction,
                           int bar_height, int rotation, int mirror_mode, int text_mode,
                           std::int32_t* error_word);
HSYMBOLBITMAP EncodeEanUpcW(int type, const char16_t* text, int addon_kind, int module_width, int reduction,
                            int bar_height, int rotation, int mirror_mode, int text_mode,
                            std::int32_t* error_word);
int GetEanUpcBarcodeSize(SymbolSize* size, int type, const char* text, int addon_kind, int module_width,
                         int reduction, int bar_height, int rotation, int text_mode,
                         std::int32_t* error_word);
int GetEanUpcBarcodeSizeW(SymbolSize* size, int type, const char16_t* text, int addon_kind, int module_width,
                          int reduction, int bar_height, int rotation, int text_mode,
                          std::int32_t* error_word);

// ITF-14: bearer type 0 none, 1 frame, 2 top and bottom bars with side
// spacing, other non-zero top and bottom bars only; bearer width and spacing
// in module widths.
HSYMBOLBITMAP EncodeItf14(const char* text, int module_width, int reduction, int wide_width, int bar_height,
                          int bearer_type, int bearer_width, int bearer_spacing, int rotation,
                          int mirror_mode, int text_mode, std::int32_t* error_word);
HSYMBOLBITMAP EncodeItf14W(const char16_t* text, int module_width, int reduction, int wide_width,
                           int bar_height, int bearer_type, int bearer_width, int bearer_spacing,
                           int rotation, int mirror_mode, int text_mode, std::int32_t* error_word);
int GetItf14BarcodeSize(SymbolSize* size, const char* text, int module_width, int reduction, int wide_width,
                        int bar_height, int bearer_type, int bearer_width, int bearer_spacing, int rotation,
                        int text_mode, std::int32_t* error_word);
int GetItf14BarcodeSizeW(SymbolSize* size, const char16_t* text, int module_width, int reduction,
                         int wide_width, int bar_height, int bearer_type, int bearer_width,
                         int bearer_spacing, int rotation, int text_mode, std::int32_t* error_word);

// ---- Two-dimensional and stacked symbols ---------------------------------
// (Each symbology's file defines its entry, size query and W twins.)

HSYMBOLBITMAP EncodePdf417(const unsigned char* data, int length, int rows, int columns, int level,
                           int rotation, int mirror_mode, int module_width, int row_height, int truncated,
                           int reduction, std::int32_t* error_word);
int GetPdf417Size(SymbolSize* size, const unsigned char* data, int length, int rows, int columns, int level,
                  int rotation, int module_width, int row_height, int truncated, std::int32_t* error_word);
// Converts the text into a 4096-byte buffer and passes its length.
int GetPdf417SizeW(SymbolSize* size, const char16_t* text, int length, int rows, int columns, int level,
                   int rotation, int module_width, int row_height, int truncated, std::int32_t* error_word);
// Runs the PDF417 renderer and returns the rows, columns and level it
// settled through the pointers. Always returns 1.
int CalcPdf417Layout(const unsigned char* data, int length, int* rows, int* columns, int* level, int rotation,
                     int module_width, int row_height, int truncated, std::int32_t* error_word);

// QR Code; level 0 L, 1 M, 2 Q, 3 H.
HSYMBOLBITMAP EncodeQrCode(const unsigned char* data, int length, int level, int module_width, int rotation,
                           int mirror_mode, int reduction, std::int32_t* error_word);
int GetQrCodeSize(SymbolSize* size, const unsigned char* data, int length, int level, int module_width,
                  int rotation, std::int32_t* error_word);

HSYMBOLBITMAP EncodeDataMatrix(const unsigned char* data, int length, int ignored, int module_width,
                               int rotation, int mirror_mode, int reduction, std::int32_t* error_word);
int GetDataMatrixSize(SymbolSize* size, const unsigned char* data, int length, int ignored, int module_width,
                      int rotation, std::int32_t* error_word);

HSYMBOLBITMAP EncodeDataBar(const char* text, int module_width, int reduction, int bar_height,
                            int option_word, int rotation, int mirror_mode, int text_mode,
                            std::int32_t* error_word);
HSYMBOLBITMAP EncodeDataBarW(const char16_t* text, int module_width, int reduction, int bar_height,
                             int option_word, int rotation, int mirror_mode, int text_mode,
                             std::int32_t* error_word);
int GetDataBarSize(SymbolSize* size, const char* text, int module_width, int reduction, int bar_height,
                   int option_word, int rotation, int text_mode, std::int32_t* error_word);
int GetDataBarSizeW(SymbolSize* size, const char16_t* text, int module_width, int reduction, int bar_height,
                    int option_word, int rotation, int text_mode, std::int32_t* error_word);

HSYMBOLBITMAP EncodeMaxiCode(const char* text, int length, int ignored, int module_width, int rotation,
                             int mirror_mode, int ignored2, std::int32_t* error_word);
HSYMBOLBITMAP EncodeMaxiCodeW(const char16_t* text, int length, int ignored, int module_width, int rotation,
                              int mirror_mode, int ignored2, std::int32_t* error_word);
int GetMaxiCodeSize(SymbolSize* size, const char* text, int length, int ignored, int module_width,
                    int rotation, std::int32_t* error_word);
int GetMaxiCodeSizeW(SymbolSize* size, const char16_t* text, int length, int ignored, int module_width,
                     int rotation, std::int32_t* error_word);

HSYMBOLBITMAP EncodeHanXin(const unsigned char* data, int length, int level, int encryption, const char* key,
                           int key_length, int version, int module_width, int rotation, int mirror_mode,
                           int reduction, std::int32_t* error_word);
// Takes the data as bytes and converts the key instead.
HSYMBOLBITMAP EncodeHanXinW(const unsigned char* data, int length, int level, int encryption,
                            const char16_t* key, int key_length, int version, int module_width, int rotation,
                            int mirror_mode, int reduction, std::int32_t* error_word);
int GetHanXinSize(SymbolSize* size, const unsigned char* data, int length, int level, int encryption,
                  const char* key, int key_length, int version, int module_width, int ignored1, int ignored2);
int GetHanXinSizeW(SymbolSize* size, const unsigned char* data, int length, int level, int encryption,
                   const char16_t* key, int key_length, int version, int module_width, int ignored1,
                   int ignored2);

HSYMBOLBITMAP EncodeQuantumCloudCode(const unsigned char* data, int length, int option1, int option2,
                                     int option3, int width, int height, int module_width, int rotation,
                                     int mirror_mode, int reduction, std::int32_t* error_word);
int GetQuantumCloudCodeSize(SymbolSize* size, const unsigned char* data, int length, int option1, int option2,
                            int option3, int width, int height, int module_width, int rotation,
                            int mirror_mode);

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
