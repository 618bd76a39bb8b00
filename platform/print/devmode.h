// The printer settings block that label templates carry and printer records
// keep: the bytes of a Windows DEVMODEW (public header followed by the
// driver's private part), little-endian. Nothing here interprets a driver's
// private part; callers read it at the offsets of the layouts they know, and
// every read is checked against the block's length, so a short or damaged
// block from a template gives "no value" instead of reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Byte offsets of the public header fields.
namespace devmode {
inline constexpr std::size_t kDeviceName = 0;  // 32 UTF-16 units
inline constexpr std::size_t kDeviceNameUnits = 32;
inline constexpr std::size_t kSpecVersion = 64;
inline constexpr std::size_t kDriverVersion = 66;
inline constexpr std::size_t kSize = 68;
inline constexpr std::size_t kDriverExtra = 70;
inline constexpr std::size_t kFields = 72;
inline constexpr std::size_t kOrientation = 76;
inline constexpr std::size_t kPaperSize = 78;
inline constexpr std::size_t kPaperLength = 80;
inline constexpr std::size_t kPaperWidth = 82;
inline constexpr std::size_t kScale = 84;
inline constexpr std::size_t kCopies = 86;
inline constexpr std::size_t kDefaultSource = 88;
inline constexpr std::size_t kPrintQuality = 90;
inline constexpr std::size_t kColor = 92;
inline constexpr std::size_t kDuplex = 94;
inline constexpr std::size_t kYResolution = 96;
inline constexpr std::size_t kCollate = 100;
inline constexpr std::size_t kFormName = 102;  // 32 UTF-16 units
inline constexpr std::size_t kFormNameUnits = 32;
inline constexpr std::size_t kMediaType = 196;
// Length of the current public header (the value of dmSize it writes).
inline constexpr std::size_t kHeaderSize = 220;
// The shortest header that still reaches dmFields; older drivers wrote
// shorter headers than kHeaderSize, so fields past this are read checked.
inline constexpr std::size_t kMinimumHeaderSize = 76;

// The dmSpecVersion this system writes and the known drivers report.
inline constexpr std::uint16_t kSpecVersionValue = 0x401;

// dmFields bits.
inline constexpr std::uint32_t kFieldOrientation = 0x00000001;
inline constexpr std::uint32_t kFieldPaperSize = 0x00000002;
inline constexpr std::uint32_t kFieldPaperLength = 0x00000004;
inline constexpr std::uint32_t kFieldPaperWidth = 0x00000008;
inline constexpr std::uint32_t kFieldCopies = 0x00000100;
inline constexpr std::uint32_t kFieldPrintQuality = 0x00000400;
inline constexpr std::uint32_t kFieldYResolution = 0x00002000;
inline constexpr std::uint32_t kFieldFormName = 0x00010000;

// Paper codes (dmPaperSize) the system names.
inline constexpr std::int16_t kPaperLetter = 1;
inline constexpr std::int16_t kPaperLegal = 5;
inline constexpr std::int16_t kPaperA4 = 9;
inline constexpr std::int16_t kPaperUser = 256;
}  // namespace devmode

class DevModeBlock {
 public:
  // No block ("none").
  DevModeBlock() = default;
  // Takes the bytes as they are; IsUsable tells whether they form a block.
  explicit DevModeBlock(std::vector<std::uint8_t> bytes);
  DevModeBlock(const void* data, std::size_t size);

  // A zero-filled block of the current header length with dmSpecVersion,
  // dmSize set and dmDriverExtra 0: the settings of a printer that has no
  // private driver part.
  static DevModeBlock NewHeader();

  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // True when the bytes hold a header that reaches dmFields and the block is
  // at least dmSize + dmDriverExtra long, i.e. it may be handed on as a
  // printer's settings.
  bool IsUsable() const;

  // Bounds-checked little-endian readers: no value when the field would
  // reach past the end of the block.
  std::optional<std::uint8_t> ReadU8(std::size_t offset) const;
  std::optional<std::uint16_t> ReadU16(std::size_t offset) const;
  std::optional<std::int16_t> ReadI16(std::size_t offset) const;
  std::optional<std::uint32_t> ReadU32(std::size_t offset) const;
  std::optional<std::int32_t> ReadI32(std::size_t offset) const;
  // UTF-16 text of at most max_units units, ending at the first zero.
  std::optional<std::u16string> ReadText(std::size_t offset, std::size_t max_units) const;

  // Bounds-checked little-endian writers: false (and nothing written) when
  // the field would reach past the end of the block.
  bool WriteU16(std::size_t offset, std::uint16_t value);
  bool WriteI16(std::size_t offset, std::int16_t value);
  bool WriteU32(std::size_t offset, std::uint32_t value);
  bool WriteI32(std::size_t offset, std::int32_t value);
  // Writes the text cut to max_units - 1 units and zero-fills the rest of
  // the max_units field.
  bool WriteText(std::size_t offset, std::size_t max_units, const std::u16string& text);

  // Public header fields, read checked.
  std::optional<std::uint16_t> SpecVersion() const { return ReadU16(devmode::kSpecVersion); }
  std::optional<std::uint16_t> DriverVersion() const { return ReadU16(devmode::kDriverVersion); }
  std::optional<std::uint16_t> HeaderSize() const { return ReadU16(devmode::kSize); }
  std::optional<std::uint16_t> DriverExtra() const { return ReadU16(devmode::kDriverExtra); }
  std::optional<std::uint32_t> Fields() const { return ReadU32(devmode::kFields); }
  std::optional<std::int16_t> PrintQuality() const { return ReadI16(devmode::kPrintQuality); }
  std::optional<std::int16_t> YResolution() const { return ReadI16(devmode::kYResolution); }
  std::optional<std::int16_t> PaperSize() const { return ReadI16(devmode::kPaperSize); }

  // Offset of the driver's private part (dmSize), when the header is usable.
  std::optional<std::size_t> PrivateOffset() const;

 private:
  bool Fits(std::size_t offset, std::size_t length) const;

  std::vector<std::uint8_t> bytes_;
};

}  // namespace platform
