// Code 128 marker coding: the automatic set choice, GS1-128 FNC1 placement,
// fixed sets, and refusal of what a set cannot carry.
#include "engine/barcode/code128.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/barcode/barcode_encoder.h"

namespace {

struct CodingCase {
  int set_type;
  std::string text;
  std::string marked;
};

TEST(Code128Test, PreparedMarkerCoding) {
  const CodingCase cases[] = {
      {100, "12345", "^B1^C2345"},  // odd digits alone start in B
      {100, "12345A", "^C1234^B5A"},
      {100, "123456", "^C123456"},
      {100, "abc\tdef", "^Babc^S\tdef"},
      {100, "ab\t\tcd", "^Bab^A\t\t^Bcd"},
      {100, "a^b", "^Ba^^b"},
      {100,
       "\x01"
       "ABc",
       "^A\x01"
       "AB^Sc"},
      {100, "AB\x01", "^AAB\x01"},
      {100, "AB", "^BAB"},
      {100, "12", "^B12"},
      {100, "ab123456", "^Bab^C123456"},
      {100, "1234567", "^B1^C234567"},
      {101, "ABC", "^AABC"},
      {102, "abc", "^Babc"},
      {103, "1234", "^C1234"},
      {104, "^B^1xyz", "^B^1xyz"},
      {110, "^10101234567890128^110ABC123", "^C^10101234567890128^1^B10ABC123"},
      {110, "0101234567890128", "^C^10101234567890128"},
      {110, "^1ab^1cd^1", "^B^1ab^1cd^1"},
      {999, "12", "^B^112"},
      {111, "ABC", "^A^1ABC"},
      {113, "^10101234567890128", "^C^10101234567890128"},
      {114, "^C^112", "^C^112"},
  };
  for (const CodingCase& c : cases) {
    std::string marked;
    ASSERT_TRUE(PrepareCode128Text(c.text, c.set_type, marked)) << c.set_type << " " << c.text;
    EXPECT_EQ(marked, c.marked) << c.set_type << " " << c.text;
  }
  std::string out;
  EXPECT_FALSE(PrepareCode128Text("", 100, out));
  EXPECT_FALSE(PrepareCode128Text("^1^1", 110, out));
  EXPECT_FALSE(PrepareCode128Text(std::string(250, '\t') + "a", 100, out));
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

TEST(Code128Test, InputASetCannotCarryIsRefused) {
  const RefusalCase cases[] = {
      {101, "abc", 0x20000004},       // lower case in set A
      {102, "A\x01", 0x20000004},     // control character in set B
      {103, "12345", 0x20000004},     // odd digit count in set C
      {103, "12AB", 0x20000004},      // letters in set C
      {103, "12^^", 0x20000004},      // a literal caret in set C
      {113, "^1123", 0x20000004},     // odd count after FNC1
      {104, "ABC", 0x20000004},       // no start marker
      {104, "^Bab^S", 0x20000004},    // dangling shift
      {104, "^C12^S", 0x20000004},    // shift in set C
      {100, "\xc4\xe3", 0x20000004},  // bytes of 128 and above
      {101, std::string(120, 'A'), 0x20000006},
  };
  for (const RefusalCase& c : cases) {
    std::int32_t word = 0;
    HSYMBOLBITMAP s = EncodeCode128(c.set_type, c.text.c_str(), 2, 0, 60, 0, 0, 3, &word);
    EXPECT_EQ(s, nullptr) << c.set_type << " " << c.text;
    DeleteSymbolBitmap(s);
    EXPECT_EQ(word, c.code) << c.set_type << " " << c.text;
  }
  // An empty text has nothing to encode.
  std::int32_t word = 1;
  EXPECT_EQ(EncodeCode128(100, "", 2, 0, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, kBarcodeErrLength);
  // A GS1 text longer than its coding may be is refused as too long.
  const std::string long_gs1 = "^1" + std::string(260, 'a');
  EXPECT_EQ(EncodeCode128(110, long_gs1.c_str(), 2, 0, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000006);
}

TEST(Code128Test, RedundantSetSwitchDrawsNoFnc4) {
  // "^B" while already in set B must not become value 100 (FNC4 in set B).
  SymbolSize a, b;
  ASSERT_EQ(GetCode128BarcodeSize(&a, 104, "^Bab^Bcd", 1, 0, 10, 0, 0, nullptr), 1);
  ASSERT_EQ(GetCode128BarcodeSize(&b, 104, "^Babcd", 1, 0, 10, 0, 0, nullptr), 1);
  EXPECT_EQ(a.cx, b.cx);
  ASSERT_EQ(GetCode128BarcodeSizeW(&b, 100, u"abcd", 1, 0, 10, 0, 0, nullptr), 1);
  EXPECT_EQ(a.cx, b.cx);
}

}  // namespace
