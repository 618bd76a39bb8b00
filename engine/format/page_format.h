// A document's page and printer record: paper, printer, quantities, the
// printer driver's settings block and the document's event script.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "engine/core/xml_helpers.h"
#include "platform/print/devmode.h"
#include "platform/text/ustring.h"

// A resolution times 10 as the 0.01 mm conversions use it, saturated so an
// absurd resolution from a template cannot overflow.
int DpiTimes10(int dpi);

// The stored settings of a page format, as its element and its "paper" and
// "printer" children hold them (page_format_xml.cpp): the paper, the
// printer, the quantities and the document's event script. Lengths are in
// 0.01 mm.
struct PageFormatFields {
  platform::UString m_name = u"未命名";  // name of the paper
  platform::UString m_code;              // catalogue code; "0" without m_syslabel
  int m_brand = 0;                       // catalogue brand, kept
  int m_cate = 0;                        // catalogue category, kept
  bool m_syslabel = false;               // a label of the catalogue
  int m_type = 1;                        // 0 label roll, 1 sheet
  int m_maxid = 1;                       // next object id
  int m_size = 9;                        // paper code (9 A4, 256 user-defined)
  int m_autoset = 0;                     // kept and written back
  int m_width = 21000;                   // paper width
  int m_height = 29700;                  // paper height
  int m_orientation = 1;                 // 1 portrait, 2 landscape
  COLORREF m_color = 0xFFFFFF;           // label face colour on screen
  int m_leftoffect = 0;                  // offset added to every label across
  int m_topoffect = 0;                   // offset added to every label down
  platform::UString m_printer;           // printer name
  platform::UString m_dev;               // kept and written back
  int m_dpix = 600;                      // printer resolution across, dots per inch
  int m_dpiy = 600;                      // printer resolution down
  int m_lang = 0;                        // command language; 0 the driver
  std::uint32_t m_set = 0;               // printer flags (kSet...)
  int m_total = 0;                       // labels to print
  int m_repeat = 1;                      // kept and written back
  int m_copy = 1;                        // copies of each label
  int m_startrecord = 1;                 // first data record of a print, from 1
  int m_gcopy = 1;                       // copies asked of the driver
  int m_amount = 0;                      // count handed to the print run
  platform::UString m_script;            // event script of the document

  bool operator==(const PageFormatFields&) const = default;
};

class CPageFormat : public PageFormatFields {
 public:
  // Printer flag bits of `m_set`.
  static constexpr std::uint32_t kSetDriverPrint = 0x20000000;
  static constexpr std::uint32_t kSetStoredForm = 0x10000000;

  // Every field at its default; the script is the engine's default event
  // script.
  CPageFormat();
  virtual ~CPageFormat() = default;

  // ---- XML (page_format_xml.cpp) ----

  // Reads the record from its element without resetting first: what the
  // element lacks keeps its value. Returns 0.
  virtual int ReadXml(pugi::xml_node element);
  // Writes the attributes and the "paper" and "printer" children, the
  // driver settings block as the printer element's text. Returns 0.
  virtual int WriteXml(pugi::xml_node element) const;

  // ---- Settings (page_format.cpp) ----

  // Converts a point from 0.01 mm to printer dots in place.
  void PointToDots(int& x, int& y) const;
  // True when a command language keeps the label as a stored form.
  bool UsesFormFlag() const;

  // The driver settings block, or none. A block read from a template is
  // kept only when its header is whole and it holds the dmSize +
  // dmDriverExtra bytes its own size fields announce; bytes beyond those
  // are dropped.
  bool HasDevMode() const { return !m_devMode.empty(); }
  const platform::DevModeBlock& DevMode() const { return m_devMode; }
  // Replaces the block; an unusable block leaves none. True when kept.
  bool SetDevMode(platform::DevModeBlock block);

  // Working count of a print run, never stored.
  int m_pageCount = 0;

 private:
  platform::DevModeBlock m_devMode;
};
