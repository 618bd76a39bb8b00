/*
 * Tests DevModeBlock, a byte buffer read and written as little-endian fields at given offsets.
 * Reads return an empty optional when any byte would fall past the end, and writes return false
 * and leave the bytes alone in that case. NewHeader builds a public header whose size fields match
 * its length. IsUsable compares the buffer's length with what its own size fields claim. Text
 * fields are cut to fit and zero-terminated.
 */
#include "platform/print/devmode.h"

#include <gtest/gtest.h>

namespace {

using platform::DevModeBlock;
namespace dm = platform::devmode;

// A block of the given length whose size fields claim header + extra bytes.
DevModeBlock BlockClaiming(std::size_t length, std::uint16_t header, std::uint16_t extra) {
  // Zero-filled, so only the two size fields carry values; every other field reads as 0.
  DevModeBlock block(std::vector<std::uint8_t>(length, 0));
  block.WriteU16(dm::kSize, header);
  block.WriteU16(dm::kDriverExtra, extra);
  return block;
}

TEST(DevModeBlock, ReadsLittleEndianFieldsAndRefusesReadsPastTheEnd) {
  DevModeBlock block(std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF});
  EXPECT_EQ(block.ReadU8(0), 0x01);
  EXPECT_EQ(block.ReadU16(0), 0x0201);
  EXPECT_EQ(block.ReadU32(0), 0x04030201u);
  EXPECT_EQ(block.ReadI16(4), -1);
  // Bytes 2 to 5 are 03 04 FF FF, so read little-endian they give 0xFFFF0403, which is negative as
  // a signed value.
  EXPECT_EQ(block.ReadI32(2), static_cast<std::int32_t>(0xFFFF0403u));
  EXPECT_FALSE(block.ReadU16(5).has_value());
  EXPECT_FALSE(block.ReadU32(3).has_value());
  EXPECT_FALSE(block.ReadU8(6).has_value());
  // The offset plus four bytes would overflow size_t; the read must still be refused.
  EXPECT_FALSE(block.ReadU32(SIZE_MAX - 1).has_value());  // no wrap-around
  EXPECT_FALSE(block.ReadText(0, SIZE_MAX).has_value());
  EXPECT_FALSE(DevModeBlock().ReadU8(0).has_value());
}

TEST(DevModeBlock, WritesOnlyInsideTheBlock) {
  DevModeBlock block(std::vector<std::uint8_t>(8, 0));
  EXPECT_TRUE(block.WriteI32(4, -2));
  EXPECT_EQ(block.ReadU32(4), 0xFFFFFFFEu);
  // Offset 5 plus four bytes reaches byte 9, past the 8-byte end.
  EXPECT_FALSE(block.WriteU32(5, 1));
  EXPECT_FALSE(block.WriteU16(7, 1));
  // Byte 7 is 0xFF because it is the top byte of the -2 written at offset 4.
  EXPECT_EQ(block.ReadU8(7), 0xFF);  // untouched by the refused write
}

TEST(DevModeBlock, NewHeaderIsAUsablePublicHeader) {
  DevModeBlock block = DevModeBlock::NewHeader();
  EXPECT_EQ(block.size(), dm::kHeaderSize);
  EXPECT_TRUE(block.IsUsable());
  EXPECT_EQ(block.SpecVersion(), 0x401);
  EXPECT_EQ(block.HeaderSize(), dm::kHeaderSize);
  EXPECT_EQ(block.DriverExtra(), 0);
  EXPECT_EQ(block.PrivateOffset(), dm::kHeaderSize);
}

TEST(DevModeBlock, UsableOnlyWhenItHoldsWhatItsSizeFieldsClaim) {
  struct Case {
    std::size_t length;
    std::uint16_t header;
    std::uint16_t extra;
    bool usable;
  };
  // A block is usable when its length covers header plus extra. For example, 220 + 1500 = 1720, so
  // a length of 1719 fails.
  const Case cases[] = {
      {220, 220, 0, true},       // public header only
      {1720, 220, 1500, true},   // header and private part
      {1719, 220, 1500, false},  // private part cut short
      {2000, 220, 1500, true},   // longer than claimed is fine
      {156, 156, 0, true},       // older, shorter header
      {220, 60, 0, false},       // header too short to hold dmFields
      {70, 0, 0, false},         // not even the size fields
  };
  for (const Case& c : cases) {
    DevModeBlock block = BlockClaiming(c.length, c.header, c.extra);
    EXPECT_EQ(block.IsUsable(), c.usable) << c.length << " " << c.header << " " << c.extra;
  }
  EXPECT_FALSE(DevModeBlock().IsUsable());
}

TEST(DevModeBlock, TextFieldsAreCutAndZeroTerminated) {
  DevModeBlock block = DevModeBlock::NewHeader();
  std::u16string long_name(40, u'x');
  EXPECT_TRUE(block.WriteText(dm::kDeviceName, dm::kDeviceNameUnits, long_name));
  // Forty units are cut to 31, and the last unit of the field holds the terminating zero.
  EXPECT_EQ(block.ReadText(dm::kDeviceName, dm::kDeviceNameUnits), std::u16string(31, u'x'));
  EXPECT_EQ(block.SpecVersion(), 0x401);  // the field after the name is intact
  EXPECT_TRUE(block.WriteText(dm::kFormName, dm::kFormNameUnits, u"标签 100x30"));
  EXPECT_EQ(block.ReadText(dm::kFormName, dm::kFormNameUnits), u"标签 100x30");
}

}  // namespace
