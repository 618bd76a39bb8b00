#include "engine/printers/known_drivers.h"

#include <algorithm>
#include <iterator>

namespace {

// Seagull, ZDesigner, Europlus, ZMIN, CODESOFT and Leden drivers of the
// label printers the engine speaks to in their own language. The order is
// part of the meaning: "Zebra " drivers of version 0x702 with a private part
// of 1320 bytes are taken by row 3 (ZPL) before row 20 (EPL) is reached.
constexpr PrnDriverEntry kKnownDrivers[] = {
    {u"Zebra ", "", 0x401, 0x400, 1308, 1308, 1, u"Zebra", u"Seagull", 1},
    {u"Zebra ", "", 0x401, 0x400, 1288, 1288, 1, u"Zebra", u"Seagull", 2},
    {u"Zebra ", "", 0x401, 0x701, 1288, 1288, 1, u"Zebra", u"Seagull", 2},
    {u"Zebra ", "", 0x401, 0x702, 1288, 1356, 1, u"Zebra", u"Seagull", 2},
    {u"ZDesigner ", "", 0x401, 0x400, 1497, 1497, 1, u"Zebra", u"ZDesigner", 3},
    {u"ZEBRA ", "", 0x401, 0x400, 1533, 1533, 1, u"Zebra", u"Europlus", 3},
    {u"TSC ", "", 0x401, 0x701, 1292, 1292, 3, u"Tsc", u"Seagull", 1},
    {u"TSC ", "", 0x401, 0x702, 1296, 1296, 3, u"Tsc", u"Seagull", 2},
    {u"Vudivod ", "", 0x401, 0x702, 1296, 1296, 24, u"vudivod", u"Seagull", 2},
    {u"TSC ", "", 0x401, 0x400, 1533, 1533, 3, u"Tsc", u"Europlus", 3},
    {u"Gprinter ", "TTP,TDP,GP", 0x401, 0x400, 1497, 2533, 20, u"GP", u"Europlus", 1},
    {u"Gprinter ", "ZEGX", 0x401, 0x400, 1533, 2533, 23, u"GZ", u"Europlus", 1},
    {u"Xprinter ", "", 0x401, 0x702, 1296, 1296, 21, u"XPrinter", u"Seagull", 2},
    {u"POSTEK ", "", 0x401, 0x701, 1320, 1320, 15, u"Postek", u"Seagull", 1},
    {u"POSTEK ", "", 0x401, 0x702, 1320, 1320, 15, u"Postek", u"Seagull", 1},
    {u"POSTEK ", "", 0x401, 0x400, 1453, 1533, 15, u"Postek", u"Europlus", 2},
    {u"TEC B-", "", 0x401, 0x701, 1320, 1320, 10, u"TEC", u"Seagull", 1},
    {u"TEC B-", "", 0x401, 0x702, 1332, 1336, 10, u"TEC", u"Seagull", 1},
    {u"TOSHIBA B-", "", 0x401, 0x702, 1332, 1336, 10, u"TEC", u"Seagull", 1},
    {u"Zebra ", "", 0x401, 0x701, 1320, 1320, 11, u"Zebra", u"Seagull", 1},
    {u"Zebra ", "", 0x401, 0x702, 1320, 1320, 11, u"Zebra", u"Seagull", 1},
    {u"Honeywell ", "", 0x401, 0x702, 1320, 1320, 11, u"Honeywell", u"Seagull", 1},
    {u"SNBC BTP-", "", 0x401, 0x702, 1320, 1320, 11, u"SNBC", u"Seagull", 1},
    {u"ZMIN ", "", 0x401, 0x600, 788, 788, 22, u"ZMIN", u"ZMIN", 2},
    {u"ZMIN ", "", 0x401, 0x600, 808, 808, 22, u"ZMIN", u"ZMIN", 4},
    {u"EasyBar ", "", 0x401, 0x600, 808, 808, 22, u"ZMIN", u"ZMIN", 4},
    {u"CODE SOFT EasyBar ", "", 0x401, 0x600, 832, 832, 22, u"ZMIN", u"CODESOFT", 3},
    {u"EasyBar ", "", 0x401, 0x603, 840, 840, 22, u"ZMIN", u"CODESOFT", 5},
    {u"ZMIN ", "", 0x401, 0x603, 840, 840, 22, u"ZMIN", u"CODESOFT", 5},
    {u"LG828", "", 0x401, 0x500, 588, 688, 101, u"Leden", u"Leden", 1},
    {u"LG828", "", 0x401, 0x600, 904, 904, 101, u"Leden", u"Leden", 1},
    {u"Leden LG", "", 0x401, 0x400, 1497, 1533, 101, u"Leden", u"Europlus", 1},
    {u"LG6", "", 0x401, 0x600, 1024, 1024, 101, u"Leden", u"Leden", 1},
    {u"LG660", "", 0x401, 0x603, 1056, 1056, 101, u"Leden", u"Leden", 1},
};

// Label printers driven through a port rather than a print queue, one per
// command language, each a 203-dpi printer taking labels from 10 x 10 mm
// to 104 x 999 mm; the port itself (a network printer's address, a serial
// or parallel line) is the label format's port setting. No ranges (flag
// bit 1).
constexpr int kPortModelNoRanges = 0x2;
constexpr int kPortModelDpi = 203;
constexpr PrnPortModel PortModel(int language, const char16_t* name, const char16_t* family) {
  return {language,    language, name, kPortModelDpi,     u"", u"", u"", u"", u"", u"100,100,1040,9990",
          u"1000,700", family,   u"",  kPortModelNoRanges};
}
constexpr PrnPortModel kPortModels[] = {
    PortModel(printer_language::kZpl, u"Port ZPL printer", u"Zebra"),
    PortModel(printer_language::kTspl, u"Port TSPL printer", u"Tsc"),
    PortModel(printer_language::kGpr, u"Port GPR printer", u"GP"),
    PortModel(printer_language::kTpcl, u"Port TPCL printer", u"TEC"),
    PortModel(printer_language::kEpl, u"Port EPL2 printer", u"Zebra"),
    PortModel(printer_language::kPplb, u"Port PPLB printer", u"Postek"),
};

}  // namespace

std::span<const PrnDriverEntry> KnownDriverTable() {
  return kKnownDrivers;
}

std::span<const PrnPortModel> PortModelList() {
  return kPortModels;
}

namespace printer_language {

bool IsWritten(int code) {
  static constexpr int kWritten[] = {kZpl, kTspl,     kTpcl, kEpl,         kPplb,
                                     kGpr, kXprinter, kZmin, kGprinterZpl, kVudivod};
  return std::find(std::begin(kWritten), std::end(kWritten), code) != std::end(kWritten);
}

}  // namespace printer_language
