/*
 * Checks an MD5 object against known digests: each message goes through Update and then Final, and
 * the 16-byte digest is turned into upper-case hex text for comparison. The tests also reuse one
 * object across several messages, which relies on Final leaving it ready for the next message, and
 * feed a message in pieces of different sizes.
 */
#include "engine/core/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Md5Hex(CMD5Encode& md5, const std::string& message) {
  md5.Update(message.data(), message.size());
  unsigned char digest[16];
  md5.Final(digest);
  // 32 hex digits plus a terminating null, which the return converts into a std::string.
  char text[33];
  Md5DigestToHex(digest, text);
  return text;
}

struct Case {
  std::string message;
  std::string hex;
};

// RFC 1321 appendix A.5, then lengths around the padding boundary (55 bytes
// fit one block with the length, 56 need a second, 64 fill a block exactly).
const Case kCases[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
    {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
    {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
    {std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
    {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
    {std::string(65, 'a'), "C743A45E0D2E6A95CB859ADAE0248435"},
    {std::string(1000, 'a'), "CABE45DCC9AE5B66BA86600CCA6B8BA8"},
};

TEST(Md5Test, Rfc1321SuiteAndBlockBoundaries) {
  for (const auto& c : kCases) {
    CMD5Encode md5;
    EXPECT_EQ(Md5Hex(md5, c.message), c.hex) << c.message.size() << " bytes";
  }
}

TEST(Md5Test, OneObjectDigestsMessagesInARow) {
  CMD5Encode md5;
  for (const auto& c : kCases) EXPECT_EQ(Md5Hex(md5, c.message), c.hex) << c.message.size() << " bytes";
}

TEST(Md5Test, PiecewiseUpdatesEqualOneUpdate) {
  // The 80-digit message; the piece sizes 1, 3, 55, 63, 64 and 65 split it at different points
  // around the 64-byte block edge, e.g. pieces of 65 give 65 + 15.
  const std::string message = kCases[6].message;
  for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u}) {
    CMD5Encode md5;
    for (size_t at = 0; at < message.size(); at += piece) {
      md5.Update(message.data() + at, std::min(piece, message.size() - at));
    }
    // Hashing the empty message here adds nothing and just calls Final on what the pieces already
    // fed in.
    EXPECT_EQ(Md5Hex(md5, ""), kCases[6].hex) << "pieces of " << piece;
  }
}

}  // namespace
