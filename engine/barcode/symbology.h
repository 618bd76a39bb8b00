// The symbologies: their numbers and one descriptor each, in one table.
//
// The numbers are stored in templates ("btype") and passed through the
// exported functions and to printer languages, so they never change. Every
// property a caller needs of a symbology (two-dimensional or not, which
// encoder entry draws it for a label object, whether printers draw it with a
// command of their own and which command) is read from its descriptor
// instead of being listed again by number.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/barcode/symbol_bitmap.h"

struct SymbolOptions;
struct SymbolSize;

// Symbology numbers.
enum class Symbology : int {
  kCode39 = 1,
  kCode128 = 2,
  kEan13 = 3,
  kInterleaved25 = 4,
  kCode93 = 5,
  kUpcA = 6,
  kEan8 = 7,
  kUpcE = 8,
  kCodabar = 9,
  kPdf417 = 10,
  kQrCode = 11,
  kCode25 = 12,
  kMatrix25 = 13,
  // 14 to 18 are forms the linear encoder draws on its callers' behalf (the
  // EAN/UPC join, Code 128 from marker-coded text); a label object with one
  // of these numbers shows no symbol.
  kCode39FullAscii = 14,
  kEan128Auto = 15,
  kCode128Marked = 16,
  kEanAddOn2 = 17,
  kEanAddOn5 = 18,
  kChinaPost = 19,
  kDataMatrix = 20,
  kMaxiCode = 21,
  kHanXin = 22,
  kItf14 = 23,
  kDataBar = 24,
  kCloudCode = 25,
  // What printer languages are asked for EAN/UPC with an add-on; never
  // stored in a template.
  kEanUpcWithAddOn = 99,
};

// The number of a symbology.
constexpr int SymbologyNumber(Symbology symbology) {
  return static_cast<int>(symbology);
}

// How a symbology lays out its symbol.
enum class SymbolForm {
  // One row of bars: a height of its own and a human-readable line.
  kLinear,
  // A matrix or a stack whatever its settings: the height follows the
  // symbol and there is no human-readable line.
  kTwoDimensional,
  // Linear in some of its forms and stacked in others (GS1 DataBar): the
  // label object's settings decide.
  kLinearOrStacked,
};

// What an encoder entry takes of a label object's value.
enum class SymbolInput {
  // The UTF-16 text.
  kText,
  // Bytes in the code page the object chose.
  kBytes,
  // Bytes in the ANSI code page, whatever the object chose.
  kAnsiBytes,
};

// A label object's value in the form its entry takes.
struct SymbolValue {
  const char16_t* text = nullptr;  // zero-terminated
  int text_length = 0;             // UTF-16 units
  const unsigned char* bytes = nullptr;
  int byte_length = 0;
};

// An encoder entry in one call shape for every symbology, as the label
// object calls it: the value in the entry's input form, all options (the
// entry reads its own), and the error word.
struct SymbolEntry {
  SymbolInput input;
  HSYMBOLBITMAP (*encode)
  (Symbology symbology, const SymbolValue& value, const SymbolOptions& options, std::int32_t* error_word);
  // The entry's size query (1, or 0 with the size 0, 0).
  int (*measure)(SymbolSize* size, Symbology symbology, const SymbolValue& value,
                 const SymbolOptions& options, std::int32_t* error_word);
};

// A barcode command of the ZPL language, written as
// "^BY<module>[,<ratio>]^<command><orientation>,<before height><height>,
// <interpretation line><after line>".
struct ZplBarcodeCommand {
  // "B3", "BC", ...; empty when ZPL has no command for the symbology.
  std::string_view command;
  // Whether ^BY carries the wide-to-narrow ratio.
  bool ratio = false;
  // Fixed parameters between the orientation and the height.
  std::string_view before_height;
  // Fixed parameters after the interpretation-line letter.
  std::string_view after_line;
};

// One symbology's descriptor.
struct SymbologyInfo {
  Symbology symbology;
  std::string_view name;
  SymbolForm form;
  // The entry that draws it for a label object; null when an object of this
  // number shows no symbol.
  const SymbolEntry* entry;
  // Whether a printer language may draw it with a barcode command of its
  // own; false: it always prints as a graphic.
  bool printer_command;
  ZplBarcodeCommand zpl;
  // EAN/UPC: the digits of the number before its check digit; 0 for every
  // other symbology.
  int ean_upc_digits;
  // Whether the label object's check setting appends a check character of
  // its own to the value.
  bool check_setting;
};

// The descriptor of a symbology number; null for a number that names none.
const SymbologyInfo* FindSymbology(int number);
inline const SymbologyInfo* FindSymbology(Symbology symbology) {
  return FindSymbology(SymbologyNumber(symbology));
}
