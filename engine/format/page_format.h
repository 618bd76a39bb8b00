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

class CPageFormat {
 public:
  // Printer flag bits of `m_set`.
  static constexpr std::uint32_t kSetDriverPrint = 0x20000000;
  static constexpr std::uint32_t kSetStoredForm = 0x10000000;

  // Every field at its default; the script is the engine's default event
  // script.
  CPageFormat();
  virtual ~CPageFormat() = default;

  // Reads the record from its element without resetting first: what the
  // element lacks keeps its value. Returns 0.
  virtual int ReadXml(pugi::xml_node element);
  // Writes the attributes and the "paper" and "printer" children. Returns 0.
  virtual int WriteXml(pugi::xml_node element) const;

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

  platform::UString m_name = u"未命名";
  platform::UString m_code;
  int m_brand = 0;
  int m_cate = 0;
  bool m_syslabel = false;
  int m_type = 1;
  int m_size = 9;
  int m_autoset = 0;
  int m_width = 21000;
  int m_height = 29700;
  int m_leftoffect = 0;
  int m_topoffect = 0;
  int m_orientation = 1;
  COLORREF m_color = 0xFFFFFF;
  int m_maxid = 1;
  int m_dpix = 600;
  int m_dpiy = 600;
  platform::UString m_printer;
  platform::UString m_dev;
  int m_lang = 0;
  std::uint32_t m_set = 0;
  int m_total = 0;
  int m_pageCount = 0;
  int m_repeat = 1;
  int m_copy = 1;
  int m_startrecord = 1;
  int m_gcopy = 1;
  int m_amount = 0;
  platform::UString m_script;

 private:
  platform::DevModeBlock m_devMode;
};
