/*
 * Tests the encoding helpers: Utf8Check judges UTF-8 fed in any split, DetectTextEncoding
 * classifies an open file by its mark or by its bytes, and Utf16FileAsUtf8 turns a UTF-16 file
 * into a descriptor that reads as UTF-8. Files are written to a temporary folder and opened as raw
 * descriptors held by platform::FileDescriptor, so each is closed when it leaves scope.
 */
#include "engine/data/text_encoding.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/base/file_descriptor.h"
#include "tests/support/encoded_text.h"
#include "tests/support/test_env.h"

namespace {

// Whether the bytes are UTF-8, fed whole and fed one byte at a time.
bool IsUtf8(const std::string& bytes, bool one_by_one) {
  Utf8Check check;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!one_by_one) {
    check.Feed(data, bytes.size());
  } else {
    // Feeding single bytes makes every multi-byte sequence cross a Feed boundary, so Utf8Check
    // must carry a partial sequence from one call to the next.
    for (std::size_t i = 0; i < bytes.size(); ++i) check.Feed(data + i, 1);
  }
  // Complete must reject input that ends inside a sequence; the "cut at the end" case depends on
  // it.
  return check.Complete();
}

// Each case must give the same verdict fed whole and fed byte by byte. Overlong forms, surrogates,
// code points past U+10FFFF and stray continuation bytes are all rejected.
TEST(TextEncodingTest, Utf8CheckTakesShortestFormsOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"ASCII", "plain text, 16 bytes and more", true},
      {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
      {"highest character", "\xF4\x8F\xBF\xBF", true},
      {"overlong two bytes", "\xC0\x80", false},
      {"overlong three bytes", "\xE0\x80\x80", false},
      {"overlong four bytes", "\xF0\x80\x80\x80", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lone continuation", "a\x80", false},
      {"cut at the end", "abc\xE4\xB8", false},
      {"GBK", "\xD6\xD0\xCE\xC4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUtf8(c.bytes, false), c.valid);
    EXPECT_EQ(IsUtf8(c.bytes, true), c.valid);
  }
}

TEST(TextEncodingTest, FilesAreFoundByMarkOrByTheirBytes) {
  const std::string text = "名称,数量\r\n苹果,1\r\n";
  struct Case {
    kvztest::FileEncoding encoding;
    TextEncoding found;
  } cases[] = {
      {kvztest::FileEncoding::kGbk, TextEncoding::kAnsi},
      {kvztest::FileEncoding::kUtf8, TextEncoding::kUtf8},
      {kvztest::FileEncoding::kUtf8Mark, TextEncoding::kUtf8Mark},
      {kvztest::FileEncoding::kUtf16Le, TextEncoding::kUtf16Le},
      {kvztest::FileEncoding::kUtf16Be, TextEncoding::kUtf16Be},
  };
  const std::string path = kvztest::MakeTempDir("enc") + "/data.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoding));
    ASSERT_TRUE(kvztest::WriteFileBytes(path, kvztest::EncodeFileText(text, c.encoding)));
    const platform::FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(DetectTextEncoding(fd.get()), c.found);
    // Only UTF-16 results are converted. The descriptor returned by Utf16FileAsUtf8 must read back
    // exactly the original UTF-8 text.
    if (c.found != TextEncoding::kUtf16Le && c.found != TextEncoding::kUtf16Be) continue;
    const platform::FileDescriptor utf8(Utf16FileAsUtf8(fd.get(), c.found == TextEncoding::kUtf16Be));
    ASSERT_TRUE(utf8.valid());
    // The sample text is 25 bytes of UTF-8, so one read into 64 bytes takes the whole output.
    char bytes[64];
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(read(utf8.get(), bytes, sizeof bytes))), text);
  }
  // Plain ASCII, a file too short for a mark, and UTF-8 broken only at the
  // end of a long file.
  const std::pair<std::string, TextEncoding> bytes_found[] = {
      {"a,b\r\n", TextEncoding::kAscii},
      {"\xFF\xFE", TextEncoding::kAnsi},
      {std::string(600000, 'a') + "\xE4\xB8\xAD\xD6\xD0", TextEncoding::kAnsi},
  };
  // The broken tail sits after 600000 ASCII bytes and still yields kAnsi, so detection reaches the
  // end of a file that long. Two bytes that form only a mark, with no text after them, are not
  // taken as UTF-16.
  for (const auto& [bytes, found] : bytes_found) {
    ASSERT_TRUE(kvztest::WriteFileBytes(path, bytes));
    const platform::FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(DetectTextEncoding(fd.get()), found);
  }
  // An unpaired surrogate becomes U+FFFD; an odd last byte is dropped.
  ASSERT_TRUE(kvztest::WriteFileBytes(path, std::string("\xFF\xFE\x3D\xD8z\0!", 7)));
  const platform::FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // false selects little-endian order, which matches the FF FE mark written above.
  const platform::FileDescriptor utf8(Utf16FileAsUtf8(fd.get(), false));
  char bytes[16];
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(read(utf8.get(), bytes, sizeof bytes))),
            "\xEF\xBF\xBDz");
}

}  // namespace
