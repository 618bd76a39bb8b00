/*
 * Checks the Base64 encoder and decoders against RFC 4648 vectors and error codes, and compares
 * the one-pass decoder exhaustively with the checking one. It then checks conversions between
 * UTF-16 text and CP936, UTF-8 and other code pages. Output buffers are pre-filled with marker
 * bytes so each test can tell exactly what a call wrote. Buffers handed out by DecodeBase64Text
 * are released with std::free through Decoded.
 */
#include "engine/core/text_codecs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/text/codepage.h"

namespace {

using platform::UString;

// Frees what DecodeBase64Text hands out.
struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};
using Decoded = std::unique_ptr<unsigned char, FreeDeleter>;

std::string Encode(const std::string& bytes) {
  // Leaves room for the padded text plus its terminator: five bytes need (5+2)/3*4+1 = 9
  // characters. The marker fill lets the check below prove the encoder wrote the zero in the last
  // slot.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\x7f');
  EXPECT_EQ(Base64Encode(bytes.data(), static_cast<int>(bytes.size()), out.data()), 0);
  EXPECT_EQ(out.back(), '\0');
  out.pop_back();
  return out;
}

TEST(Base64Test, Rfc4648VectorsBothWays) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\xFB\xFF\xBF", "+/+/"},  // the two characters beyond the letters and digits
      {std::string("\x00\xFF", 2), "AP8="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Encode(c.bytes), c.text);
    // Adds one spare marker byte beyond the decoded size. The length starts at -1 so the test can
    // see that it was set.
    std::string out(static_cast<size_t>(Base64DecodedSize(static_cast<int>(c.text.size()))) + 1, '\x55');
    int length = -1;
    ASSERT_EQ(Base64Decode(c.text.c_str(), reinterpret_cast<unsigned char*>(out.data()), &length), 0);
    ASSERT_EQ(length, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(out.substr(0, static_cast<size_t>(length)), c.bytes);
    UString wide;
    Base64EncodeToText(c.bytes.data(), static_cast<int>(c.bytes.size()), wide);
    EXPECT_EQ(platform::ToUtf8(wide), c.text);
  }
}

TEST(Base64Test, AllByteValuesRoundTrip) {
  std::string bytes;
  // Builds 769 bytes. Because 7 is odd, i*7+3 takes every byte value within any 256 steps, and 769
  // is not a multiple of three, so the last group is padded.
  for (int i = 0; i < 256 * 3 + 1; ++i) bytes.push_back(static_cast<char>(i * 7 + 3));
  const std::string text = Encode(bytes);
  EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
  Decoded buffer;
  unsigned char* raw = nullptr;
  int length = 0;
  EXPECT_EQ(DecodeBase64Text(platform::FromUtf8(text), &raw, &length), static_cast<int>(bytes.size()));
  buffer.reset(raw);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), static_cast<size_t>(length)), bytes);
  EXPECT_EQ(raw[length], 0);
}

TEST(Base64Test, DecoderErrorCodesWriteNothing) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {
      {"Zm9vYg", 2},    // length 6
      {"Zm9", 2},       // length 3
      {"=m9v", 3},      // pad as the first of four
      {"Zm9vY===", 3},  // pad before the last two
      {"Zm=v", 4},      // second-to-last pad followed by a letter
      {"Zm9v\nYmF", 5}, {"Zm9v-mFy", 5}, {"Zm9v YmF", 5}, {"Zm9v\xC3\xA4mF", 5},  // a non-ASCII byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned char out[16];
    // Marker bytes and a marker length show that a refused text leaves both untouched. The codes
    // are 2 for a length that is not a multiple of four, 3 and 4 for misplaced pads, and 5 for a
    // character outside the alphabet.
    std::fill(std::begin(out), std::end(out), 0xAA);
    int length = 1234;
    EXPECT_EQ(Base64Decode(c.text, out, &length), c.code);
    EXPECT_EQ(length, 1234);
    for (unsigned char b : out) EXPECT_EQ(b, 0xAA);
  }
  unsigned char out[4];
  int length = 0;
  // Any null argument gives 1, and an empty text decodes to zero bytes.
  EXPECT_EQ(Base64Decode(nullptr, out, &length), 1);
  EXPECT_EQ(Base64Decode("AAAA", nullptr, &length), 1);
  EXPECT_EQ(Base64Decode("AAAA", out, nullptr), 1);
  EXPECT_EQ(Base64Decode("", out, &length), 0);
  EXPECT_EQ(length, 0);
}

// The one-pass decoder against the checking one: every text of up to eight
// characters over letters that decode to zero, to all ones and to a
// character outside the alphabet, and the pad, at every room from none to
// enough. With enough room it decodes what Base64Decode decodes, to the
// same bytes, and refuses what it refuses; with too little it says so (or
// names a fault it found first), never a short result.
TEST(Base64Test, OnePassDecodeAgreesWithTheCheckingDecoder) {
  // 'A' decodes to zero and '/' to all ones, while '-' is outside the alphabet and '=' is the pad.
  const char letters[] = {'A', '/', '-', '='};
  for (std::size_t length = 0; length <= 8; ++length) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < length; ++i) combinations *= std::size(letters);
    for (std::size_t n = 0; n < combinations; ++n) {
      std::string text;
      // The base-four digits of n pick the letters, lowest digit first: n=6 at length 2 gives
      // "-/". Length 8 alone gives 65536 texts.
      for (std::size_t rest = n, i = 0; i < length; ++i, rest /= std::size(letters))
        text += letters[rest % std::size(letters)];
      SCOPED_TRACE(text);
      unsigned char expected[6];
      int expectedLength = -1;
      const bool decodes = Base64Decode(text.c_str(), expected, &expectedLength) == 0;
      for (std::size_t room = 0; room <= 6; ++room) {
        unsigned char out[6];
        const long got = Base64DecodeInto(text.c_str(), out, room);
        if (!decodes) {
          // A bad text may be reported as too long only when the room is below six, the most any
          // of these texts decodes to.
          ASSERT_TRUE(got == kBase64Bad || (got == kBase64TooLong && room < std::size(out))) << room;
        } else if (room >= static_cast<std::size_t>(expectedLength)) {
          ASSERT_EQ(got, expectedLength) << room;
          ASSERT_EQ(std::string(out, out + got), std::string(expected, expected + expectedLength));
        } else {
          ASSERT_EQ(got, kBase64TooLong) << room;
        }
      }
    }
  }
}

TEST(Base64Test, EncoderRejectsNullPointers) {
  char out[8];
  EXPECT_EQ(Base64Encode(nullptr, 1, out), 1);
  EXPECT_EQ(Base64Encode("a", 1, nullptr), 1);
  // A negative length is refused like a null pointer, and an empty input still writes the
  // terminator.
  EXPECT_EQ(Base64Encode("a", -1, out), 1);
  EXPECT_EQ(Base64Encode("", 0, out), 0);
  EXPECT_STREQ(out, "");
}

TEST(Base64Test, DecodedSizeFollowsTheTextLength) {
  struct Case {
    int length, size;
  } cases[] = {{0, 0}, {4, 3}, {8, 6}, {6, 0}, {5, 0}, {-4, 0}, {400, 300}};
  for (const auto& c : cases) EXPECT_EQ(Base64DecodedSize(c.length), c.size) << c.length;
}

TEST(Base64Test, DecodeBase64TextGivesZeroTerminatedBufferOrLengthZero) {
  struct Case {
    UString text;
    std::string bytes;
    int length;
  } cases[] = {
      {u"Zm9vYmE=", "fooba", 5},
      {u"5Lit5paH", "\xE4\xB8\xAD\xE6\x96\x87", 6},
      {u"", "", 0},
      {u"Zm9vY", "", 0},                      // wrong length
      {u"Zm9v\nYmE=", "", 0},                 // line break inside
      {u"Zm9v中文", "", 0},                   // not ASCII at all
      {UString(u"Zm9v\0YmE=", 9), "foo", 3},  // decoding stops at the zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.text));
    unsigned char* raw = nullptr;
    int length = -1;
    // The return value and the length agree. Even on failure, raw is a non-null buffer that reads
    // as an empty string.
    EXPECT_EQ(DecodeBase64Text(c.text, &raw, &length), c.length);
    Decoded buffer(raw);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw)), c.bytes);
  }
}

TEST(TextConversionTest, Cp936AndUtf8Paths) {
  // The expected bytes assume the process code page is CP936; under any other code page the ASSERT
  // ends the test as a failure.
  ASSERT_EQ(platform::AnsiCodePage(), "CP936");
  struct Case {
    UString wide;
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {u"Label 1", "Label 1", "Label 1"},
      {u"宋体", "\xCB\xCE\xCC\xE5", "\xE5\xAE\x8B\xE4\xBD\x93"},
      {u"价格¥", "\xBC\xDB\xB8\xF1?", "\xE4\xBB\xB7\xE6\xA0\xBC\xC2\xA5"},  // ¥ (U+00A5) is not in GBK
      {u"a😀", "a?", "a\xF0\x9F\x98\x80"},
      {u"한", "?", "\xED\x95\x9C"},
      {UString(u"ab\0cd", 5), "ab", "ab"},
      {u"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Characters the target code page lacks come out as '?', and conversion stops at an embedded
    // zero.
    EXPECT_EQ(WideToAnsiCString(c.wide), c.ansi);
    std::string bytes = "x";
    WideToCodePageString(c.wide, bytes, 936);
    EXPECT_EQ(bytes, c.ansi);
    WideToCodePageString(c.wide, bytes, kCodePageAnsi);
    EXPECT_EQ(bytes, c.ansi);
    WideToCodePageString(c.wide, bytes, kCodePageUtf8);
    EXPECT_EQ(bytes, c.utf8);
    WideToUtf8String(c.wide, bytes);
    EXPECT_EQ(bytes, c.utf8);
    UString back = u"x";
    Utf8ToCString(c.utf8, back);
    // Compares against the wide text up to its first zero. With no zero, find gives npos and
    // substr keeps the whole string.
    EXPECT_EQ(back, c.wide.substr(0, c.wide.find(u'\0')));
  }
}

TEST(TextConversionTest, Utf8StopsAtZeroAndReplacesMalformedBytes) {
  UString text;
  Utf8ToCString(std::string_view("ab\0cd", 5), text);
  EXPECT_EQ(text, u"ab");
  Utf8ToCString(
      "a\xFF"
      "b",
      text);
  // A malformed byte becomes U+FFFD, and the text around it is kept.
  EXPECT_EQ(text, u"a\uFFFDb");
}

TEST(TextConversionTest, CodePageNumbersMapToIconvNames) {
  // Code page 0 names the ANSI code page, which is CP936 here.
  EXPECT_EQ(CodePageName(0), "CP936");
  EXPECT_EQ(CodePageName(65001), "UTF-8");
  EXPECT_EQ(CodePageName(1252), "CP1252");
  std::string bytes;
  WideToCodePageString(u"é中", bytes, 1252);
  EXPECT_EQ(bytes, "\xE9?");
}

}  // namespace
