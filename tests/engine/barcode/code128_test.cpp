// Code 128 marker coding: the automatic set choice, GS1-128 FNC1 placement,
// fixed sets, and refusal of what a set cannot carry.
#include "engine/barcode/code128.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/linear_builders.h"

namespace {

struct CodingCase {
  int set_type;
  std::string text;
  std::string marked;
};

TEST(Code128Test, PreparedMarkerCoding) {
  const CodingCase cases[] = {
      {kCode128Auto, "12345", "^B1^C2345"},  // odd digits alone start in B
      {kCode128Auto, "12345A", "^C1234^B5A"},
      {kCode128Auto, "123456", "^C123456"},
      {kCode128Auto, "abc\tdef", "^Babc^S\tdef"},
      {kCode128Auto, "ab\t\tcd", "^Bab^A\t\t^Bcd"},
      {kCode128Auto, "a^b", "^Ba^^b"},
      {kCode128Auto,
       "\x01"
       "ABc",
       "^A\x01"
       "AB^Sc"},
      {kCode128Auto, "AB\x01", "^AAB\x01"},
      {kCode128Auto, "AB", "^BAB"},
      {kCode128Auto, "12", "^B12"},
      {kCode128Auto, "ab123456", "^Bab^C123456"},
      {kCode128Auto, "1234567", "^B1^C234567"},
      {kCode128FixedA, "ABC", "^AABC"},
      {kCode128FixedB, "abc", "^Babc"},
      {kCode128FixedC, "1234", "^C1234"},
      {kCode128Marked, "^B^1xyz", "^B^1xyz"},
      {kGs1128Auto, "^10101234567890128^110ABC123", "^C^10101234567890128^1^B10ABC123"},
      {kGs1128Auto, "0101234567890128", "^C^10101234567890128"},
      {kGs1128Auto, "^1ab^1cd^1", "^B^1ab^1cd^1"},
      {999, "12", "^B^112"},  // an unknown type is GS1-128 automatic
      {kGs1128FixedA, "ABC", "^A^1ABC"},
      {kGs1128FixedC, "^10101234567890128", "^C^10101234567890128"},
      {kGs1128Marked, "^C^112", "^C^112"},
  };
  for (const CodingCase& c : cases) {
    std::string marked;
    ASSERT_TRUE(PrepareCode128Text(c.text, c.set_type, marked)) << c.set_type << " " << c.text;
    EXPECT_EQ(marked, c.marked) << c.set_type << " " << c.text;
  }
  std::string out;
  EXPECT_FALSE(PrepareCode128Text("", kCode128Auto, out));
  EXPECT_FALSE(PrepareCode128Text("^1^1", kGs1128Auto, out));
  EXPECT_FALSE(PrepareCode128Text(std::string(250, '\t') + "a", kCode128Auto, out));
}

TEST(Code128Test, RunLengthsAndClasses) {
  EXPECT_EQ(ClassifyCode128Char('\x05'), 1);
  EXPECT_EQ(ClassifyCode128Char('\xC8'), 1);
  EXPECT_EQ(ClassifyCode128Char('a'), 2);
  EXPECT_EQ(ClassifyCode128Char('5'), 3);
  EXPECT_EQ(ClassifyCode128Char('^'), 4);
  EXPECT_EQ(CountCode128Run("123ab", 3, 5), 3);
  EXPECT_EQ(CountCode128Run("AB\x01"
                            "C1234x",
                            1, 8),
            4);  // stops at 1234
  EXPECT_EQ(CountCode128Run("AB\x01"
                            "C",
                            2, 4),
            2);
  EXPECT_EQ(CountCode128Run("ab12345", 2, 7), 3);  // "12345": 1 does not start an even run
  EXPECT_EQ(CountCode128Run("AB-a", 4, 4), 3);
  EXPECT_EQ(CountCode128Run("ABCDEF", 4, 2), 2);
  EXPECT_EQ(CountCode128Run("ABC", 5, 3), 0);
}

struct RefusalCase {
  int set_type;
  std::string text;
  std::int32_t code;
};

// Two-pixel modules, 60 pixels high, the line centred below, in a code set.
SymbolOptions InSet(int set_type) {
  return {.module_width = 2, .bar_height = 60, .text_mode = kTextCentred, .code128_set = set_type};
}

TEST(Code128Test, InputASetCannotCarryIsRefused) {
  const RefusalCase cases[] = {
      {kCode128FixedA, "abc", kBarcodeErrCharacter},     // lower case in set A
      {kCode128FixedB, "A\x01", kBarcodeErrCharacter},   // control character in set B
      {kCode128FixedC, "12345", kBarcodeErrCharacter},   // odd digit count in set C
      {kCode128FixedC, "12AB", kBarcodeErrCharacter},    // letters in set C
      {kCode128FixedC, "12^^", kBarcodeErrCharacter},    // a literal caret in set C
      {kGs1128FixedC, "^1123", kBarcodeErrCharacter},    // odd count after FNC1
      {kCode128Marked, "ABC", kBarcodeErrCharacter},     // no start marker
      {kCode128Marked, "^Bab^S", kBarcodeErrCharacter},  // dangling shift
      {kCode128Marked, "^C12^S", kBarcodeErrCharacter},  // shift in set C
      {kCode128Auto, "\xc4\xe3", kBarcodeErrCharacter},  // bytes of 128 and above
      {kCode128FixedA, std::string(120, 'A'), kBarcodeErrLength},
  };
  for (const RefusalCase& c : cases) {
    std::int32_t word = 0;
    HSYMBOLBITMAP s = EncodeCode128(c.text.c_str(), InSet(c.set_type), &word);
    EXPECT_EQ(s, nullptr) << c.set_type << " " << c.text;
    DeleteSymbolBitmap(s);
    EXPECT_EQ(word, c.code) << c.set_type << " " << c.text;
  }
  // An empty text has nothing to encode.
  std::int32_t word = kBarcodeShowErrors;
  EXPECT_EQ(EncodeCode128("", InSet(kCode128Auto), &word), nullptr);
  EXPECT_EQ(word, kBarcodeErrLength);
  // A GS1 text longer than its coding may be is refused as too long.
  const std::string long_gs1 = "^1" + std::string(260, 'a');
  EXPECT_EQ(EncodeCode128(long_gs1.c_str(), InSet(kGs1128Auto), &word), nullptr);
  EXPECT_EQ(word, kBarcodeErrLength);
}

TEST(Code128Test, RedundantSetSwitchDrawsNoFnc4) {
  // "^B" while already in set B must not become value 100 (FNC4 in set B).
  SymbolSize a, b;
  const SymbolOptions marked{.module_width = 1, .bar_height = 10, .code128_set = kCode128Marked};
  ASSERT_EQ(GetCode128BarcodeSize(&a, "^Bab^Bcd", marked, nullptr), 1);
  ASSERT_EQ(GetCode128BarcodeSize(&b, "^Babcd", marked, nullptr), 1);
  EXPECT_EQ(a.cx, b.cx);
  const SymbolOptions automatic{.module_width = 1, .bar_height = 10, .code128_set = kCode128Auto};
  ASSERT_EQ(GetCode128BarcodeSizeW(&b, u"abcd", automatic, nullptr), 1);
  EXPECT_EQ(a.cx, b.cx);
}

// zint's width in modules of a Code 128 symbol of plain data; -1 when zint
// refuses it.
int ZintCode128Width(const std::string& data) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  symbol->symbology = BARCODE_CODE128;
  const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                     static_cast<int>(data.size()));
  return result >= ZINT_ERROR ? -1 : symbol->width;
}

// A printer-drawn symbol is sized from its count of symbol characters
// without laying its bars out. The count must follow the very code sets the
// bars are drawn with: over every kind of data the counted size and the
// answer (refusals included) equal the built pattern's, and equal zint's
// width where zint picks sets of the same count (it codes some mixed and
// GS1 data in other sets, legitimately).
TEST(Code128Test, SizeCountedFromSymbolCharactersEqualsTheBuiltPattern) {
  struct Case {
    int set_type;
    std::string text;
    bool zint_same;
  };
  const Case cases[] = {
      {kCode128Auto, "1000", true},   // even digits: set C
      {kCode128Auto, "10000", true},  // odd: one digit in B first
      {kCode128Auto, "12", false},    // two digits alone stay in set B; zint packs them in C
      {kCode128Auto, "7", true},
      {kCode128Auto, "123456789012345678901", true},
      {kCode128Auto, "ab123456", true},  // a switch to C
      {kCode128Auto, "12345A", true},
      {kCode128Auto, "abc\tdef", true},  // a shift to A
      {kCode128Auto, "ab\t\tcd", true},  // a switch to A
      {kCode128Auto, "a^b", true},       // a literal caret
      {kCode128Auto,
       "\x01"
       "ABc",
       true},
      {kCode128Auto, std::string(100, 'a'), false},         // the longest text (more than zint takes)
      {kCode128Auto, std::string(101, 'a'), false},         // one too many
      {kCode128Auto, std::string(250, '\t') + "a", false},  // a coding over its limit
      {kCode128Auto, "", false},
      {kCode128FixedA, "ABC", false},
      {kCode128FixedA, "abc", false},  // lower case in set A
      {kCode128FixedC, "1234", false},
      {kCode128FixedC, "12345", false},  // a lone digit in set C
      {kCode128Marked, "^B^1xyz", false},
      {kCode128Marked, "^Bab^S\tc^2^3^^", false},  // shift, FNC2, FNC3, a caret
      {kCode128Marked, "^Bab^Bcd^Z", false},       // a switch to the set in force, an unknown marker
      {kCode128Marked, "^B^1", false},             // no data character
      {kCode128Marked, "^C12^S", false},           // a shift in set C
      {kCode128Marked, "AB", false},               // no start marker
      {kGs1128Auto, "^10101234567890128^110ABC123", false},
      {kGs1128Auto, "^1ab^1cd^1", false},
      {kGs1128FixedC, "^10101234567890128", false},
  };
  for (const Case& c : cases) {
    for (const int x : {1, 3}) {
      SCOPED_TRACE(std::to_string(c.set_type) + " \"" + c.text + "\" x" + std::to_string(x));
      LinearPattern built, counted;
      Code128Build built_answer, counted_answer;
      std::string marked;
      if (PrepareCode128Text(c.text, c.set_type, marked)) {
        built_answer = BuildCode128Pattern(marked, x, built);
        counted_answer = MeasureCode128Pattern(marked, x, counted);
      } else {
        built_answer = BuildCode128AutoPattern(c.text, x, built);
        counted_answer = MeasureCode128AutoPattern(c.text, x, counted);
        EXPECT_EQ(built_answer, Code128Build::kRefused);
      }
      ASSERT_EQ(counted_answer, built_answer);
      if (built_answer != Code128Build::kOk) continue;
      EXPECT_EQ(counted.width, built.width);
      EXPECT_EQ(counted.stride, built.stride);
      EXPECT_EQ(counted.rows, built.rows);
      if (c.zint_same) {
        EXPECT_EQ(counted.width, x * ZintCode128Width(c.text));
      }
    }
  }
  // A module below one pixel draws nothing, counted or built.
  LinearPattern none;
  EXPECT_EQ(MeasureCode128Pattern("^B12", 0, none), Code128Build::kNoMemory);
  EXPECT_EQ(BuildCode128Pattern("^B12", 0, none), Code128Build::kNoMemory);
}

// Texts of one size shape (every digit taken as '0') measure the same, or
// are refused alike, under every code-set type: the sizes a barcode keeps
// between labels rest on it. A text with a caret has no shape, since a
// marker is read by the digit it carries ("^1" against "^5").
TEST(Code128Test, TextsOfOneSizeShapeMeasureTheSameUnderEverySetType) {
  const std::pair<std::string, std::string> pairs[] = {
      {"12345678", "98765430"},
      {"1234567", "7654321"},
      {"12", "90"},
      {"AB12CD3456", "AB98CD7654"},
      {"a1b22c333d4444", "a9b87c654d3210"},
      {"\x01"
       "5ab77",
       "\x01"
       "9ab10"},
      {"0112345678901231", "0198765432109876"},
      {"\xe9"
       "12",
       "\xe9"
       "34"},
      {std::string(99, '1') + "x", std::string(99, '7') + "x"},
  };
  const int set_types[] = {kCode128Auto, kCode128FixedA, kCode128FixedB, kCode128FixedC, kCode128Marked,
                           kGs1128Auto,  kGs1128FixedA,  kGs1128FixedB,  kGs1128FixedC,  kGs1128Marked};
  for (const auto& [first, second] : pairs) {
    std::string shape_of_first = first, shape_of_second = second;
    ASSERT_TRUE(Code128SizeShape(shape_of_first));
    ASSERT_TRUE(Code128SizeShape(shape_of_second));
    ASSERT_EQ(shape_of_first, shape_of_second);
    for (const int set_type : set_types) {
      SCOPED_TRACE(std::to_string(set_type) + " \"" + first + "\"");
      SymbolOptions options;
      options.code128_set = set_type;
      SymbolSize a, b;
      std::int32_t error_a = 0, error_b = 0;
      const int answer_a = GetCode128BarcodeSize(&a, first.c_str(), options, &error_a);
      const int answer_b = GetCode128BarcodeSize(&b, second.c_str(), options, &error_b);
      EXPECT_EQ(answer_a, answer_b);
      EXPECT_EQ(error_a, error_b);
      EXPECT_EQ(a.cx, b.cx);
      EXPECT_EQ(a.cy, b.cy);
    }
  }
  std::string marked = "^B^1234";
  EXPECT_FALSE(Code128SizeShape(marked));
}

}  // namespace
