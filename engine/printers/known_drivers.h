// Built-in knowledge of printer drivers: the known-driver table that tells a
// printer's command language from its driver, and the list of printers that
// are driven through a port instead of a spooler queue.
#pragma once

#include <cstddef>
#include <span>

// One known driver. A driver matches when its settings block reports this
// dmSpecVersion and dmDriverVersion and a private part between the two
// dmDriverExtra sizes, its name starts with the prefix (any case) and, when
// the data-file list is not empty, its data file starts with one of the
// comma-separated items (exact case).
struct PrnDriverEntry {
  const char16_t* prefix;
  const char* data_files;
  unsigned short spec_version;
  unsigned short driver_version;
  unsigned short min_driver_extra;
  unsigned short max_driver_extra;
  int language;
  const char16_t* family;
  const char16_t* maker;  // kept for reference; nothing reads it
  int variant;            // which private settings layout the generators read
};

// The table, searched in order; the first matching row wins.
std::span<const PrnDriverEntry> KnownDriverTable();

// One printer model driven through a port. Ranges, extents and paper size
// are texts of comma-separated numbers; a resolution of 0 marks an empty
// entry.
struct PrnPortModel {
  int model;
  int language;  // 200: fallback language 200 with language 0
  const char16_t* name;
  int dpi;
  const char16_t* first_range;
  const char16_t* second_range;
  const char16_t* unused1;
  const char16_t* unused2;
  const char16_t* unused3;
  const char16_t* extents;     // smallest width, smallest length, largest width, largest length (0.1 mm)
  const char16_t* paper_size;  // width, length (0.1 mm)
  const char16_t* family;
  const char16_t* unused4;
  int flags;  // bit 1: port mode 2 and no ranges
};

// The built-in port-printer list.
std::span<const PrnPortModel> PortModelList();

// Printer language codes.
namespace printer_language {
inline constexpr int kNone = 0;
inline constexpr int kZpl = 1;
inline constexpr int kTspl = 3;
inline constexpr int kTpcl = 10;
inline constexpr int kEpl = 11;
inline constexpr int kPplb = 15;
inline constexpr int kGpr = 20;
inline constexpr int kXprinter = 21;
inline constexpr int kZmin = 22;
inline constexpr int kGprinterZpl = 23;
inline constexpr int kVudivod = 24;
inline constexpr int kLeden = 101;
inline constexpr int kFallbackNone = 255;
inline constexpr int kPortFallback = 200;

// True for a code of a language the engine writes: the six languages and
// the catalogue's other codes of printers that speak one of them.
bool IsWritten(int code);
}  // namespace printer_language
