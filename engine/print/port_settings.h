// The settings of a printer driven through a port: nine numbers kept as a
// comma-separated text in the label format (port id, baud rate, data bits,
// parity, stop bits, flow control, network address, a reserved item and
// flags), and the port's name, such as "COM1" or "IP_192.168.1.20".
#pragma once

#include <array>
#include <cstdint>

#include "platform/text/ustring.h"

struct PortSettings {
  enum Item { kPortId, kBaudRate, kByteSize, kParity, kStopBits, kFlowControl, kAddress, kReserved, kFlags };
  static constexpr int kItemCount = 9;
  // Port kinds: the port id's high 16 bits.
  enum Kind { kParallel = 0, kSerial = 1, kNetwork = 2, kUsb = 3, kOtherPrinter = 4 };
  enum Parity { kNoParity = 0, kOddParity = 1, kEvenParity = 2, kMarkParity = 3, kSpaceParity = 4 };
  enum StopBits { kOneStopBit = 0, kOneAndHalfStopBits = 1, kTwoStopBits = 2 };
  enum FlowControl { kNoFlowControl = 0, kHardwareFlowControl = 1, kXonXoff = 2 };
  // Flags bit 0: write a parallel port without buffering.
  static constexpr std::int32_t kFlagUnbuffered = 0x1;
  // The baud rate 0 stands for.
  static constexpr std::int32_t kDefaultBaudRate = 9600;

  // Reads the first nine comma-separated items as decimal numbers (an item
  // that is no number counts 0; missing items stay 0, later ones are
  // ignored). Returns 1.
  int Parse(platform::UStringView text);
  // The port's name by kind: "LPT%d", "COM%d", "USB%04d" (numbered from
  // 1), "IP_%d.%d.%d.%d" from the network address, most significant byte
  // first; empty for any other kind.
  platform::UString FormatPortName(std::int32_t port_id) const;
  platform::UString GetPortName() const { return FormatPortName(values[kPortId]); }
  int kind() const { return static_cast<int>(static_cast<std::uint32_t>(values[kPortId]) >> 16); }

  std::array<std::int32_t, kItemCount> values{};
};
