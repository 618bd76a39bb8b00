// The private settings layouts of the ZPL printer drivers the engine knows:
// where in a printer's settings block (platform::DevModeBlock) each driver
// keeps its media, speed, darkness, cutter and quantity settings. The ZPL
// generator reads the blocks by these offsets and the tests write them by
// the same names, so the two cannot drift apart.
//
// Offsets count bytes from the start of the block, public header included
// (the private part begins after the header's 220 bytes). "int" fields are
// 32-bit and "short" fields 16-bit, both signed little-endian. A layout is
// used only when the block reaches its last field (kEnd); a shorter block,
// damaged or from another driver version, is no layout at all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zpl_settings {

// Which layout a block holds, from its header when no known-driver row
// names it: the header format version (dmSpecVersion) must be kSpecVersion,
// then the driver version and the private part's size (dmDriverExtra) tell
// the driver apart.
inline constexpr std::uint16_t kSpecVersion = 0x401;
inline constexpr std::uint16_t kDriverVersion400 = 0x400;
inline constexpr std::uint16_t kDriverVersion701 = 0x701;
inline constexpr std::uint16_t kDriverVersion702 = 0x702;

// A setting that tells the driver to keep the printer's own value.
inline constexpr int kKeepPrinterSetting = -1;

// Bytes of an int field.
inline constexpr std::size_t kIntSize = 4;

// Layout 1: driver version 0x400 with a private part of 1308 bytes. Every
// field is an int. Speed, darkness and the media feed commands are always
// sent.
namespace layout1 {
inline constexpr std::uint16_t kDriverExtra = 1308;
inline constexpr std::size_t kMediaType = 1444;         // -1 keep, 1 thermal transfer, other direct thermal
inline constexpr std::size_t kMediaTracking = 1448;     // -1 keep, 2 gap/web, 3 black mark, other continuous
inline constexpr std::size_t kPrintSpeed = 1452;        // micrometres per second
inline constexpr std::size_t kSlewSpeed = 1456;         // micrometres per second
inline constexpr std::size_t kBackfeedSpeed = 1460;     // micrometres per second
inline constexpr std::size_t kTearOff = 1464;           // dots, sent unchanged
inline constexpr std::size_t kBackfeedKind = 1468;      // 0 to 4
inline constexpr std::size_t kBackfeedPercent = 1472;   // for backfeed kind 4
inline constexpr std::size_t kDarkness = 1476;          // always sent as relative darkness
inline constexpr std::size_t kLabelTop = 1480;          // dots, sent unchanged
inline constexpr std::size_t kPrintMode = 1484;         // -1 none, 0 tear-off, 1 peel-off, 2 rewind, 3 cutter
inline constexpr std::size_t kPowerUpAction = 1492;     // 0 to 3: F, N, L, C
inline constexpr std::size_t kHeadCloseAction = 1496;   // 0 to 3: F, N, L, C
inline constexpr std::size_t kInterval = 1500;          // cut or pause after N labels
inline constexpr std::size_t kCutMode = 1504;           // 1 end of job, 2 every N labels, other every label
inline constexpr std::size_t kQuantityMode = 1508;      // 0 to 3, other 0
inline constexpr std::size_t kCompressGraphics = 1512;  // non-zero: compressed graphics
inline constexpr std::size_t kFlags = 1516;             // the bits below
inline constexpr std::size_t kEnd = kFlags + kIntSize;

inline constexpr int kFlagErrorReprint = 1;      // "^JZY", else "^JZN"
inline constexpr int kFlagQuantityOverride = 4;  // the quantity command overrides the printer's pauses
inline constexpr int kFlagKeepLabelTop = 8;
inline constexpr int kFlagKeepTearOff = 16;
}  // namespace layout1

// Layout 2: driver version 0x400 or 0x701 with 1288 private bytes, or 0x702
// with 1316 or 1356. The media feed and error reprint commands are never
// sent and graphics are always compressed.
namespace layout2 {
inline constexpr std::uint16_t kDriverExtra = 1288;
inline constexpr std::uint16_t kDriverExtra702 = 1316;
inline constexpr std::uint16_t kDriverExtra702Long = 1356;
inline constexpr std::size_t kMediaType = 1444;        // short: as layout 1
inline constexpr std::size_t kMediaTracking = 1446;    // short: as layout 1
inline constexpr std::size_t kBackfeedKind = 1448;     // 0 to 4
inline constexpr std::size_t kBackfeedPercent = 1452;  // for backfeed kind 4
inline constexpr std::size_t kPrintSpeed = 1456;       // micrometres per second
inline constexpr std::size_t kSlewSpeed = 1460;        // micrometres per second
inline constexpr std::size_t kBackfeedSpeed = 1464;    // micrometres per second
inline constexpr std::size_t kLabelTop = 1468;         // micrometres
inline constexpr std::size_t kTearOff = 1472;          // micrometres
inline constexpr std::size_t kRelativeDarkness = 1476;
inline constexpr std::size_t kAbsoluteDarkness = 1480;
inline constexpr std::size_t kPrintMode = 1484;  // short: as layout 1
// short: 2 every N labels, 3 after the copies, 4 end of job, other every label
inline constexpr std::size_t kCutMode = 1488;
// short: 1 each label, 2 every N labels, 3 after the copies, other none
inline constexpr std::size_t kQuantityMode = 1490;
inline constexpr std::size_t kInterval = 1492;  // short: cut or pause after N labels
inline constexpr std::size_t kFlags = 1496;     // the bits below
inline constexpr std::size_t kEnd = kFlags + kIntSize;

inline constexpr int kFlagQuantityOverride = 1;
inline constexpr int kFlagSendLabelTop = 2;
inline constexpr int kFlagSendTearOff = 4;
inline constexpr int kFlagSendSpeed = 8;
inline constexpr int kFlagSendDarkness = 16;
inline constexpr int kFlagAbsoluteDarkness = 32;
}  // namespace layout2

// Layout 3: driver version 0x400 with 1497 or 1533 private bytes. Every
// field is an int. Darkness is always absolute, the cutter always cuts
// every N labels, the media feed and error reprint commands are never sent
// and graphics are always compressed.
namespace layout3 {
inline constexpr std::uint16_t kDriverExtra = 1497;
inline constexpr std::uint16_t kDriverExtraLong = 1533;
inline constexpr std::size_t kCutInterval = 1244;    // cut after N labels
inline constexpr std::size_t kDarkness = 1252;       // absolute darkness
inline constexpr std::size_t kSpeed = 1256;          // inches per second, for all three speeds
inline constexpr std::size_t kMediaTracking = 1260;  // 1 continuous, 2 black mark, other gap/web
inline constexpr std::size_t kLabelTop = 1276;       // tenths of a millimetre
inline constexpr std::size_t kTearOff = 1280;        // tenths of a millimetre
inline constexpr std::size_t kPauseInterval = 1352;  // pause after N labels (quantity mode 3)
inline constexpr std::size_t kPrintMode = 1360;      // 0 tear-off, 1 rewind, 2 peel-off, 3 cutter
inline constexpr std::size_t kMediaType = 1364;      // 0 thermal transfer, other direct thermal
inline constexpr std::size_t kQuantityMode = 1368;   // 2 each label, 3 every N labels, other none
inline constexpr std::size_t kBackfeed = 1500;       // 0 "~JSO", 1 "~JSN", 2 "~JSB", 3 "~JSA"
inline constexpr std::size_t kKeepPrinter = 1552;    // 1: keep all of the printer's own settings
inline constexpr std::size_t kEnd = kKeepPrinter + kIntSize;

// Micrometres per tenth of a millimetre, the unit of the label top and
// tear-off here.
inline constexpr int kMicrometresPerUnit = 100;
}  // namespace layout3

}  // namespace zpl_settings
