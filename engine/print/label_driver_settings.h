// The private settings layouts of the TSPL, GPR, TPCL, EPL2 and PPLB
// printer drivers the engine knows: where in a printer's settings block
// (platform::DevModeBlock) each keeps its media, speed, darkness and cutter
// settings. The generators read the blocks by these offsets and the tests
// write them by the same names, so the two cannot drift apart.
//
// Offsets count bytes from the start of the block, public header included.
// "int" fields are 32-bit, "short" 16-bit, both signed little-endian;
// "byte" fields 8-bit. Every read is bounds-checked: a block too short for
// a field reads it as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/print/devmode.h"

namespace label_settings {

// True when the block's header carries this format version (dmSpecVersion), this driver
// version (any when kAnyVersion) and this private size.
inline constexpr std::uint16_t kAnyVersion = 0;
bool MatchesHeader(const platform::DevModeBlock& block, std::uint16_t format_version, std::uint16_t version,
                   std::uint16_t extra);

// The header format version (dmSpecVersion) every recognised header carries.
inline constexpr std::uint16_t kSpecVersion = 0x401;
inline constexpr std::uint16_t kSpecVersion400 = 0x400;
inline constexpr std::uint16_t kDriverVersion400 = 0x400;
inline constexpr std::uint16_t kDriverVersion701 = 0x701;
inline constexpr std::uint16_t kDriverVersion702 = 0x702;

// TSPL (TSC, Xprinter, Vudivod): variants 1 (0x701, 1292 private bytes)
// and 2 (0x702, 1296).
namespace tspl {
inline constexpr std::uint16_t kDriverExtra1 = 1292;
inline constexpr std::uint16_t kDriverExtra2 = 1296;
inline constexpr std::size_t kRibbon = 1444;       // int: 0 off, 1 on, 2 keep
inline constexpr std::size_t kDensity = 1448;      // int
inline constexpr std::size_t kSensing = 1456;      // int: 0 gap, 1 black mark, 2 continuous, 3 keep
inline constexpr std::size_t kCutInterval = 1460;  // int: labels
inline constexpr std::size_t kOffset = 1468;       // int: micrometres
inline constexpr std::size_t kGapOffset = 1476;    // int: micrometres
inline constexpr std::size_t kMarkHeight = 1480;   // int: micrometres
inline constexpr std::size_t kMarkOffset = 1484;   // int: micrometres
inline constexpr std::size_t kPostPrint = 1492;  // short: 0 none, 1 off, 2 tear, 3 peel, 4 cutter, 5 partial
inline constexpr std::size_t kCutMode = 1494;    // short: 2 cut once per batch
inline constexpr std::size_t kShift = 1496;      // int: micrometres
inline constexpr std::size_t kSpeed = 1500;      // int: micrometres per second
inline constexpr std::size_t kFlags = 1504;      // int, variant 2 only
// A driver option of variants 1 and 2 that driver printing clears (int).
inline constexpr std::size_t kDriverOption = 1412;
inline constexpr int kFlagKeepShift = 1;
inline constexpr int kFlagKeepSpeedDensity = 2;
}  // namespace tspl

// GPR (Gprinter TSPL models) and the TSPL variant 3: the Europlus layout,
// 0x400 with 1497 or 1533 private bytes. Every field is an int.
namespace gpr {
inline constexpr std::uint16_t kDriverExtra = 1497;
inline constexpr std::uint16_t kDriverExtraLong = 1533;
inline constexpr std::size_t kCutInterval = 1244;  // labels
inline constexpr std::size_t kDensity = 1252;
inline constexpr std::size_t kSpeed = 1256;          // millimetres per second
inline constexpr std::size_t kSensing = 1260;        // 0 gap, 1 black mark, other continuous
inline constexpr std::size_t kShift = 1280;          // 0.1 mm
inline constexpr std::size_t kOffset = 1284;         // 0.1 mm
inline constexpr std::size_t kPostPrint = 1360;      // 0 off, 1 peel, 2 cutter, 3 cutter per batch, 4 tear
inline constexpr std::size_t kRibbon = 1364;         // 0 keep, 1 off, 2 on
inline constexpr std::size_t kPartialCutter = 1504;  // 1: the cutter cuts partly
}  // namespace gpr

// TPCL (TEC, Toshiba): 0x701 with 1320 private bytes, 0x702 with 1332 or
// 1336.
namespace tpcl {
inline constexpr std::uint16_t kDriverExtra701 = 1320;
inline constexpr std::uint16_t kDriverExtra702 = 1332;
inline constexpr std::uint16_t kDriverExtra702Long = 1336;
inline constexpr std::size_t kRibbonChar = 1444;        // byte
inline constexpr std::size_t kSensorChar = 1445;        // byte
inline constexpr std::size_t kIssueModeChar = 1446;     // byte
inline constexpr std::size_t kIssueSpeed = 1447;        // byte: 0 to 9
inline constexpr std::size_t kFeedAdjust = 1448;        // int: micrometres
inline constexpr std::size_t kCutAdjust = 1452;         // int: micrometres
inline constexpr std::size_t kBackfeedAdjust = 1464;    // int: micrometres
inline constexpr std::size_t kDarknessDirect = 1472;    // int: steps
inline constexpr std::size_t kDarknessTransfer = 1476;  // int: steps
inline constexpr std::size_t kFlags = 1488;             // byte
inline constexpr std::size_t kFeedOn = 1490;            // byte: 1 feed command on
inline constexpr std::size_t kFeedAmount = 1496;        // int: 0.1 mm, signed
inline constexpr std::size_t kCutterOn = 1520;          // int: 1 cut
inline constexpr std::size_t kCutInterval = 1528;       // int
inline constexpr int kFlagNoDarkness = 1;
inline constexpr int kFlagFineAdjust = 4;
}  // namespace tpcl

// EPL2 (Zebra, Honeywell, SNBC on EPL drivers; ZMIN and EasyBar).
namespace epl {
// Layout 1: 0x701 or 0x702 with 1320 private bytes.
inline constexpr std::uint16_t kDriverExtra1 = 1320;
// Layouts 2 to 5 by their private size, whatever the driver version.
inline constexpr std::uint16_t kDriverExtra2 = 788;
inline constexpr std::uint16_t kDriverExtra3 = 832;
inline constexpr std::uint16_t kDriverExtra4 = 808;
inline constexpr std::uint16_t kDriverExtra5 = 840;
// Layout 0: the private part after the public header of its format version.
inline constexpr std::size_t kPrivate400 = 1336;
inline constexpr std::size_t kPrivate401 = 1444;
namespace layout0 {
inline constexpr std::size_t kSpeed = 0;
inline constexpr std::size_t kCutPosition = 4;
inline constexpr std::size_t kDarkness = 8;
inline constexpr std::size_t kTracking = 12;
inline constexpr std::size_t kGapOffset = 20;
inline constexpr std::size_t kMarkOffset = 28;
inline constexpr std::size_t kFlags = 36;
inline constexpr int kFlagCutter = 1;
inline constexpr int kFlagDirectThermal = 2;
inline constexpr int kFlagOptionS = 4;
inline constexpr int kFlagPeel = 8;
inline constexpr int kFlagTear = 16;
}  // namespace layout0
namespace layout1 {
inline constexpr std::size_t kFlags = 1444;        // byte
inline constexpr std::size_t kMediaType = 1452;    // short: 0 direct thermal, 1 thermal transfer
inline constexpr std::size_t kTracking = 1454;     // short: 0 continuous, 1 or 3 gap, 2 black mark
inline constexpr std::size_t kCutPosition = 1464;  // short
inline constexpr std::size_t kGapOffset = 1476;
inline constexpr std::size_t kMarkOffset = 1484;
inline constexpr std::size_t kFormLength = 1488;  // short
inline constexpr std::size_t kBackupA = 1496;
inline constexpr std::size_t kBackupB = 1500;
inline constexpr std::size_t kSpeed = 1504;
inline constexpr std::size_t kDarkness = 1508;
inline constexpr std::size_t kPrintMode = 1512;  // short
inline constexpr int kFlagOptionS = 1;
inline constexpr int kFlagSendSpeed = 16;
inline constexpr int kFlagSendDarkness = 32;
}  // namespace layout1
namespace layout2 {
inline constexpr std::size_t kTracking = 268;  // int: 1 gap, 2 black mark, other keep
inline constexpr std::size_t kDarkness = 278;  // short
inline constexpr std::size_t kSpeed = 280;     // short
}  // namespace layout2
// Layouts 3 to 5: a speed byte and a darkness byte.
inline constexpr std::size_t kSpeedByte3 = 1044;
inline constexpr std::size_t kSpeedByte4 = 1020;
inline constexpr std::size_t kSpeedByte5 = 1052;
inline constexpr std::size_t kDarknessAfterSpeed = 4;
// dmDefaultSource of layouts 3 to 5: 2 black mark, 281 keep, other gap.
inline constexpr int kSourceBlackMark = 2;
inline constexpr int kSourceKeep = 281;
}  // namespace epl

// PPLB (Postek): layout 1 is 0x701 or 0x702 with 1320 private bytes,
// layout 2 0x400 with 1453 or 1497 (read as nothing).
namespace pplb {
inline constexpr std::uint16_t kDriverExtra1 = 1320;
inline constexpr std::uint16_t kDriverExtra2 = 1453;
inline constexpr std::uint16_t kDriverExtra2Long = 1497;
inline constexpr std::size_t kFlags = 1444;     // int
inline constexpr std::size_t kTracking = 1454;  // short: 0 continuous, 1 to 3 gap, other black mark
inline constexpr std::size_t kSpeed = 1504;
inline constexpr std::size_t kDarkness = 1508;
inline constexpr int kFlagSendSpeed = 16;
inline constexpr int kFlagSendDarkness = 32;
// Variant 3 rows read the Europlus layout's speed (inches per second x
// 10000 / 25402 turned), darkness and media sensing.
inline constexpr std::size_t kEuroplusDarkness = 1252;
inline constexpr std::size_t kEuroplusSpeed = 1256;
inline constexpr std::size_t kEuroplusSensing = 1260;
}  // namespace pplb

}  // namespace label_settings
