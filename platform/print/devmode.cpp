/*
 * Wraps a byte block as a little-endian record with a header and a driver-private tail. Each Read
 * and Write method checks Fits, directly or through its unsigned form, so a read past the end
 * yields nullopt and a write yields false, and no byte outside the block is touched. IsUsable and
 * PrivateOffset compare the block's own size fields with its length before anyone trusts the
 * private part's offset. Text fields are fixed runs of UTF-16 units ending at a zero unit.
 */
#include "platform/print/devmode.h"

#include <cstring>

namespace platform {

DevModeBlock::DevModeBlock(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

DevModeBlock::DevModeBlock(const void* data, std::size_t size) {
  // Null data or a zero size leaves the block empty, so every later read fails and every write is
  // refused.
  if (data != nullptr && size > 0) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes_.assign(first, first + size);
  }
}

// The block a printer without a private driver part is described by.
DevModeBlock DevModeBlock::NewHeader() {
  // The bytes start zeroed, so every field not written below reads as 0.
  DevModeBlock block(std::vector<std::uint8_t>(devmode::kHeaderSize, 0));
  block.WriteU16(devmode::kSpecVersion, devmode::kSpecVersionValue);
  block.WriteU16(devmode::kSize, static_cast<std::uint16_t>(devmode::kHeaderSize));
  block.WriteU16(devmode::kDriverExtra, 0);
  return block;
}

// Guards every access: offset + length within the block, without overflow.
bool DevModeBlock::Fits(std::size_t offset, std::size_t length) const {
  // Written as a subtraction so offset + length cannot wrap: with 10 bytes, offset 8 and length 4
  // fail because 4 > 10 - 8.
  return offset <= bytes_.size() && length <= bytes_.size() - offset;
}

// A block is usable when its own size fields describe no more bytes than it
// holds and its header is long enough to hold the fields everyone reads.
bool DevModeBlock::IsUsable() const {
  auto header = HeaderSize();
  auto extra = DriverExtra();
  if (!header || !extra) return false;
  if (*header < devmode::kMinimumHeaderSize) return false;
  // The sum is taken in size_t so two large 16-bit fields cannot wrap before the comparison.
  return static_cast<std::size_t>(*header) + *extra <= bytes_.size();
}

std::optional<std::size_t> DevModeBlock::PrivateOffset() const {
  if (!IsUsable()) return std::nullopt;
  return static_cast<std::size_t>(*HeaderSize());
}

std::optional<std::uint8_t> DevModeBlock::ReadU8(std::size_t offset) const {
  if (!Fits(offset, 1)) return std::nullopt;
  return bytes_[offset];
}

std::optional<std::uint16_t> DevModeBlock::ReadU16(std::size_t offset) const {
  if (!Fits(offset, 2)) return std::nullopt;
  // Low byte first: bytes 0x34, 0x12 read as 0x1234.
  return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

std::optional<std::int16_t> DevModeBlock::ReadI16(std::size_t offset) const {
  auto v = ReadU16(offset);
  if (!v) return std::nullopt;
  // Same bits taken as signed, so 0xFFFF gives -1.
  return static_cast<std::int16_t>(*v);
}

std::optional<std::uint32_t> DevModeBlock::ReadU32(std::size_t offset) const {
  if (!Fits(offset, 4)) return std::nullopt;
  return static_cast<std::uint32_t>(bytes_[offset]) | (static_cast<std::uint32_t>(bytes_[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes_[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes_[offset + 3]) << 24);
}

std::optional<std::int32_t> DevModeBlock::ReadI32(std::size_t offset) const {
  auto v = ReadU32(offset);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::u16string> DevModeBlock::ReadText(std::size_t offset, std::size_t max_units) const {
  // The first check keeps max_units * 2 from wrapping before Fits sees it.
  if (max_units > (SIZE_MAX / 2) || !Fits(offset, max_units * 2)) return std::nullopt;
  std::u16string text;
  for (std::size_t i = 0; i < max_units; ++i) {
    char16_t unit = static_cast<char16_t>(bytes_[offset + 2 * i] | (bytes_[offset + 2 * i + 1] << 8));
    // A zero unit ends the text early; a field with no zero gives all max_units units.
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

bool DevModeBlock::WriteU16(std::size_t offset, std::uint16_t value) {
  if (!Fits(offset, 2)) return false;
  bytes_[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  return true;
}

bool DevModeBlock::WriteI16(std::size_t offset, std::int16_t value) {
  return WriteU16(offset, static_cast<std::uint16_t>(value));
}

bool DevModeBlock::WriteU32(std::size_t offset, std::uint32_t value) {
  if (!Fits(offset, 4)) return false;
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
  return true;
}

bool DevModeBlock::WriteI32(std::size_t offset, std::int32_t value) {
  return WriteU32(offset, static_cast<std::uint32_t>(value));
}

bool DevModeBlock::WriteText(std::size_t offset, std::size_t max_units, const std::u16string& text) {
  // A zero-length field is refused because it has no room for the closing zero.
  if (max_units == 0 || max_units > (SIZE_MAX / 2) || !Fits(offset, max_units * 2)) return false;
  std::memset(bytes_.data() + offset, 0, max_units * 2);
  // One unit is kept for the zero, so with max_units 4 the text "printer" is stored as "pri".
  std::size_t units = text.size() < max_units - 1 ? text.size() : max_units - 1;
  for (std::size_t i = 0; i < units; ++i) {
    bytes_[offset + 2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    bytes_[offset + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return true;
}

}  // namespace platform
