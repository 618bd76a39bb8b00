// The label format's XML: its name on the "labelformat" element and its
// stored settings in the "page", "label" and "form" children, one table row
// each.
#include <algorithm>

#include "engine/core/xml_fields.h"
#include "engine/format/label_format.h"

using platform::UString;

namespace {

using F = LabelFormatFields;

// Names of the numbering corners, by the start corner's number.
const char16_t* const kCornerNames[] = {u"LT", u"RT", u"RB", u"LB"};

// The numbering order: the start corner's name and "V" (down the columns
// first) or "H". Only a text of exactly three characters is read; an
// unknown corner reads as the first.
struct OrderCodec {
  static bool Read(pugi::xml_attribute attribute, F& f) {
    const UString order = XmlAttrText(attribute);
    if (order.size() != 3) return false;
    const UString corner = order.substr(0, 2);
    f.m_startCorner = 0;
    for (int i = 1; i < 4; ++i) {
      if (platform::EqualsNoCase(corner, kCornerNames[i])) f.m_startCorner = i;
    }
    f.m_vertical = platform::EqualsNoCase(order.substr(2, 1), u"V") ? 1 : 0;
    return true;
  }
  static void Write(pugi::xml_node node, const char* name, const F& f) {
    UString order = (f.m_startCorner >= 1 && f.m_startCorner <= 3) ? kCornerNames[f.m_startCorner] : u"LT";
    order += f.m_vertical == 1 ? u'V' : u'H';
    XmlSetAttr(node, name, order);
  }
};

// The unit of the lengths: always 0 (0.01 mm), never read.
struct UnitCodec {
  static bool Read(pugi::xml_attribute /*attribute*/, F& /*f*/) { return false; }
  static void Write(pugi::xml_node node, const char* name, const F& /*f*/) { XmlSetAttr(node, name, u"0"); }
};

// The attributes in the order they are written.
constexpr XmlField<F> kLabelFormatFields[] = {
    {nullptr, "name", XmlText<&F::m_name>{}},
    {nullptr, "uint", UnitCodec{}},
    {"page", "left", XmlInt<&F::m_left>{}},
    {"page", "top", XmlInt<&F::m_top>{}},
    {"page", "right", XmlInt<&F::m_right>{}},
    {"page", "bottom", XmlInt<&F::m_bottom>{}},
    {"page", "viewrotate", XmlInt<&F::m_viewrotate>{}},
    {"label", "width", XmlInt<&F::m_width>{}},
    {"label", "height", XmlInt<&F::m_height>{}},
    {"label", "rows", XmlInt<&F::m_rows>{}},
    {"label", "cols", XmlInt<&F::m_cols>{}},
    {"label", "rowgap", XmlInt<&F::m_rowgap>{}},
    {"label", "colgap", XmlInt<&F::m_colgap>{}},
    {"label", "rotation", XmlInt<&F::m_rotation>{}},
    {"form", "corner", XmlInt<&F::m_corner>{}},
    {"form", "hole", XmlInt<&F::m_hole>{}},
    {"form", "holesize", XmlInt<&F::m_holesize>{}},
    {"form", "order", OrderCodec{}},
};

// The port a port printer sends the label's jobs to: its settings text
// (PortSettings' nine numbers) and, for the port kind "another printer",
// that printer's name.
constexpr char kPortElement[] = "port";
constexpr char kPortSettingsAttribute[] = "settings";
constexpr char kPortPrinterAttribute[] = "printer";

}  // namespace

int CLabelFormat::ReadXml(pugi::xml_node element) {
  Reset();
  ReadXmlFields<kLabelFormatFields>(element, *this);
  // No page holds more rows or columns than that; counts below one are
  // kept as written (they count as one cell).
  m_rows = std::min(m_rows, kMaxGridLines);
  m_cols = std::min(m_cols, kMaxGridLines);
  m_portSettings.clear();
  m_portPrinter.clear();
  if (pugi::xml_node port = element.child(kPortElement)) {
    m_portSettings = XmlAttrText(port.attribute(kPortSettingsAttribute));
    m_portPrinter = XmlAttrText(port.attribute(kPortPrinterAttribute));
  }
  return 0;
}

int CLabelFormat::WriteXml(pugi::xml_node element) const {
  WriteXmlFields(element, *this, kLabelFormatFields);
  // A label format without a port keeps the element out, so templates that
  // never name one are written as they always were.
  if (!m_portSettings.empty() || !m_portPrinter.empty()) {
    pugi::xml_node port = element.append_child(kPortElement);
    XmlSetAttr(port, kPortSettingsAttribute, m_portSettings);
    XmlSetAttr(port, kPortPrinterAttribute, m_portPrinter);
  }
  return 0;
}
