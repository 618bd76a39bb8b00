// The symbology table: one descriptor per symbology number, and the encoder
// entries in the one call shape a label object uses.
#include "engine/barcode/symbology.h"

#include <iterator>
#include <tuple>

#include "engine/barcode/barcode_encoder.h"

namespace {

// What an entry takes before its options, picked from the value: the text
// (with the symbology as the entry's type, or with its length), or the bytes
// and their length (with no key for Han Xin code: a label object's symbol is
// never enciphered).
std::tuple<const char16_t*> Text(Symbology, const SymbolValue& v) {
  return {v.text};
}
std::tuple<Symbology, const char16_t*> TypedText(Symbology s, const SymbolValue& v) {
  return {s, v.text};
}
std::tuple<const char16_t*, int> CountedText(Symbology, const SymbolValue& v) {
  return {v.text, v.text_length};
}
std::tuple<const unsigned char*, int> Bytes(Symbology, const SymbolValue& v) {
  return {v.bytes, v.byte_length};
}
std::tuple<const unsigned char*, int, const char16_t*, int> UnkeyedBytes(Symbology, const SymbolValue& v) {
  return {v.bytes, v.byte_length, nullptr, 0};
}

// Han Xin code's and the cloud code's size queries have no error to report.
int MeasureHanXin(SymbolSize* size, const unsigned char* data, int length, const char16_t* key,
                  int key_length, const SymbolOptions& options, std::int32_t*) {
  return GetHanXinSizeW(size, data, length, key, key_length, options);
}
int MeasureCloudCode(SymbolSize* size, const unsigned char* data, int length, const SymbolOptions& options,
                     std::int32_t*) {
  return GetQuantumCloudCodeSize(size, data, length, options);
}

// An entry and its size query called with the arguments Leading picks,
// then the options and the error word.
template <SymbolInput Input, auto Leading, auto Encode, auto Measure>
constexpr SymbolEntry kEntry{
    Input,
    [](Symbology s, const SymbolValue& v, const SymbolOptions& o, std::int32_t* w) {
      return std::apply([&](auto... leading) { return Encode(leading..., o, w); }, Leading(s, v));
    },
    [](SymbolSize* size, Symbology s, const SymbolValue& v, const SymbolOptions& o, std::int32_t* w) {
      return std::apply([&](auto... leading) { return Measure(size, leading..., o, w); }, Leading(s, v));
    }};

using enum SymbolInput;
constexpr const SymbolEntry& kLinearEntry =
    kEntry<kText, TypedText, EncodeLinearBarcodeW, GetLinearBarcodeSizeW>;
constexpr const SymbolEntry& kEanUpcEntry = kEntry<kText, TypedText, EncodeEanUpcW, GetEanUpcBarcodeSizeW>;
constexpr const SymbolEntry& kCode128Entry = kEntry<kText, Text, EncodeCode128W, GetCode128BarcodeSizeW>;
constexpr const SymbolEntry& kItf14Entry = kEntry<kText, Text, EncodeItf14W, GetItf14BarcodeSizeW>;
constexpr const SymbolEntry& kDataBarEntry = kEntry<kText, Text, EncodeDataBarW, GetDataBarSizeW>;
constexpr const SymbolEntry& kMaxiCodeEntry = kEntry<kText, CountedText, EncodeMaxiCodeW, GetMaxiCodeSizeW>;
constexpr const SymbolEntry& kPdf417Entry = kEntry<kBytes, Bytes, EncodePdf417, GetPdf417Size>;
constexpr const SymbolEntry& kQrCodeEntry = kEntry<kBytes, Bytes, EncodeQrCode, GetQrCodeSize>;
constexpr const SymbolEntry& kDataMatrixEntry = kEntry<kBytes, Bytes, EncodeDataMatrix, GetDataMatrixSize>;
constexpr const SymbolEntry& kHanXinEntry = kEntry<kBytes, UnkeyedBytes, EncodeHanXinW, MeasureHanXin>;
// The cloud code's library reads a zero-terminated text in the ANSI code
// page.
constexpr const SymbolEntry& kCloudCodeEntry =
    kEntry<kAnsiBytes, Bytes, EncodeQuantumCloudCode, MeasureCloudCode>;

// ZPL's commands: the two-width codes and Code 128 give ^BY the ratio,
// Code 39 and Codabar switch their check digit off before the height, and
// the EAN/UPC family takes nothing beyond the line letter.
constexpr ZplBarcodeCommand kNoZpl{};
constexpr ZplBarcodeCommand ZplEanUpc(std::string_view command) {
  return {command, false, "", ""};
}

using enum Symbology;
using enum SymbolForm;

// Every number that names a symbology, in order. The printer-command column
// is the shared answer printer languages give when asked whether they draw
// a symbology themselves; it lists 14 to 18 as drawn because no label object
// ever asks for them with a symbol to print.
constexpr SymbologyInfo kSymbologies[] = {
    {kCode39, "Code 39", kLinear, &kLinearEntry, true, {"B3", true, "N,", ",N"}, 0, true},
    {kCode128, "Code 128 / GS1-128", kLinear, &kCode128Entry, true, {"BC", true, "", ""}, 0, false},
    {kEan13, "EAN-13", kLinear, &kEanUpcEntry, true, ZplEanUpc("BE"), 12, false},
    {kInterleaved25, "Interleaved 2 of 5", kLinear, &kLinearEntry, true, {"B2", true, "", ",N,N"}, 0, true},
    {kCode93, "Code 93", kLinear, &kLinearEntry, true, {"BA", true, "", ",N,N"}, 0, false},
    {kUpcA, "UPC-A", kLinear, &kEanUpcEntry, true, ZplEanUpc("BU"), 11, false},
    {kEan8, "EAN-8", kLinear, &kEanUpcEntry, true, ZplEanUpc("B8"), 7, false},
    {kUpcE, "UPC-E", kLinear, &kEanUpcEntry, true, ZplEanUpc("B9"), 7, false},
    {kCodabar, "Codabar", kLinear, &kLinearEntry, true, {"BK", true, "N,", ",N"}, 0, true},
    {kPdf417, "PDF417", kTwoDimensional, &kPdf417Entry, false, kNoZpl, 0, false},
    {kQrCode, "QR Code", kTwoDimensional, &kQrCodeEntry, false, kNoZpl, 0, false},
    {kCode25, "Code 2 of 5", kLinear, &kLinearEntry, false, kNoZpl, 0, true},
    {kMatrix25, "Matrix 2 of 5", kLinear, &kLinearEntry, false, kNoZpl, 0, true},
    {kCode39FullAscii, "Code 39 full ASCII", kLinear, nullptr, true, kNoZpl, 0, false},
    {kEan128Auto, "GS1-128 automatic", kLinear, nullptr, true, kNoZpl, 0, false},
    {kCode128Marked, "Code 128 marker-coded", kLinear, nullptr, true, kNoZpl, 0, false},
    {kEanAddOn2, "EAN/UPC two-digit add-on", kLinear, nullptr, true, kNoZpl, 0, false},
    {kEanAddOn5, "EAN/UPC five-digit add-on", kLinear, nullptr, true, kNoZpl, 0, false},
    {kChinaPost, "China Post code", kLinear, &kLinearEntry, false, kNoZpl, 0, true},
    {kDataMatrix, "Data Matrix", kTwoDimensional, &kDataMatrixEntry, false, kNoZpl, 0, false},
    {kMaxiCode, "MaxiCode", kTwoDimensional, &kMaxiCodeEntry, false, kNoZpl, 0, false},
    {kHanXin, "Han Xin code", kTwoDimensional, &kHanXinEntry, false, kNoZpl, 0, false},
    {kItf14, "ITF-14", kLinear, &kItf14Entry, false, kNoZpl, 0, false},
    {kDataBar, "GS1 DataBar", kLinearOrStacked, &kDataBarEntry, false, kNoZpl, 0, false},
    {kCloudCode, "cloud code", kTwoDimensional, &kCloudCodeEntry, false, kNoZpl, 0, false},
    {kEanUpcWithAddOn, "EAN/UPC with add-on", kLinear, nullptr, false, kNoZpl, 0, false},
};

}  // namespace

namespace {

// The rows of 1 to 25 stand at their number less one, the printer-only
// number after them, so a lookup is an index.
constexpr int kFirstNumber = SymbologyNumber(kCode39);
constexpr int kLastNumber = SymbologyNumber(kCloudCode);
constexpr std::size_t kPrinterOnlyRow = kLastNumber - kFirstNumber + 1;

constexpr bool RowsStandAtTheirNumbers() {
  for (int n = kFirstNumber; n <= kLastNumber; ++n) {
    if (SymbologyNumber(kSymbologies[n - kFirstNumber].symbology) != n) return false;
  }
  return std::size(kSymbologies) == kPrinterOnlyRow + 1 &&
         kSymbologies[kPrinterOnlyRow].symbology == kEanUpcWithAddOn;
}
static_assert(RowsStandAtTheirNumbers());

}  // namespace

const SymbologyInfo* FindSymbology(int number) {
  if (number >= kFirstNumber && number <= kLastNumber) return &kSymbologies[number - kFirstNumber];
  if (number == SymbologyNumber(kEanUpcWithAddOn)) return &kSymbologies[kPrinterOnlyRow];
  return nullptr;
}
