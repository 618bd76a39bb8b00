// PDF417 symbols, normal and truncated: compaction of the data into
// codewords, the automatic error-correction level, rows and columns, the
// Reed-Solomon check codewords and the row patterns.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/barcode/symbol_bitmap.h"

// The codeword array: position 0 holds the length descriptor.
inline constexpr int kPdf417MaxCodewords = 928;
// Result of CompactPdf417Data when the data do not fit.
inline constexpr int kPdf417Overflow = 925;

// Text classes of a byte: 0 not text, 1 digit, 2 upper-case letter, 3
// lower-case letter, 4 mixed only, 5 punctuation only, 6 space, 7 mixed and
// punctuation.
int ClassifyPdf417TextChar(unsigned char c);
// The byte's value in the mixed sub-mode table, or -1 when it has none.
int GetPdf417MixedValue(unsigned char c);
// The byte's value in the punctuation sub-mode table, or -1.
int GetPdf417PunctuationValue(unsigned char c);

// Length of the run starting at data[0..count): kind 0 the byte run, 1 the
// digit run, 8 the text run.
int CountPdf417Run(const unsigned char* data, int count, int kind);

// Compacts data[0..length) into codewords[1..]; codewords has room for
// kPdf417MaxCodewords. Returns the next free position (data codewords plus
// 1), or kPdf417Overflow when a codeword would land at position 924 or
// beyond.
int CompactPdf417Data(const unsigned char* data, int codewords[kPdf417MaxCodewords], int length);

// Writes ec_count (2-512) check codewords of codewords[0..count) to out.
void ComputePdf417Ecc(const int* codewords, int count, int* out, int ec_count);

// Settles rows and columns for total codewords (see the renderer). Returns
// 0 on success, else the error code to report (rows or columns derived from
// the other one outside 3-90 / 1-30).
int ChoosePdf417Dimensions(int rows, int columns, int* out_rows, int* out_columns, int total,
                           int module_width, int row_height, int truncated);

// A laid-out symbol: one byte per module, non-zero dark.
struct Pdf417Symbol {
  int rows = 0;
  int columns = 0;                    // data columns
  int level = 0;                      // 0-8
  int width_modules = 0;              // modules per row
  std::vector<std::uint8_t> modules;  // rows * width_modules
};

// Builds the symbol's module rows. rows 0 or 3-90, columns 0 or 1-30, level
// -1 (automatic) or 0-8. Returns 0 or an error code; *rows_io, *columns_io
// and (when automatic) *level_io are written once the run settles them.
int BuildPdf417Symbol(const unsigned char* data, int length, int* rows_io, int* columns_io, int* level_io,
                      int module_width, int row_height, int truncated, Pdf417Symbol* out);

// The PDF417 renderer behind EncodePdf417 and CalcPdf417Layout. The rows,
// columns and level pointers carry the requests in and the settled values
// out. Returns a new symbol bitmap or null with the error word set.
HSYMBOLBITMAP RenderPdf417Symbol(const unsigned char* data, int length, int* rows, int* columns, int* level,
                                 int rotation, int mirror_mode, int module_width, int row_height,
                                 int truncated, int reduction, std::int32_t* error_word);
