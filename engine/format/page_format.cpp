#include "engine/format/page_format.h"

#include <cstdint>

#include "engine/core/engine_resources.h"
#include "platform/base/muldiv.h"

int DpiTimes10(int dpi) {
  long long v = static_cast<long long>(dpi) * 10;
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

CPageFormat::CPageFormat() : m_script(LoadScriptResource(kScriptDefaultEvents)) {}

bool CPageFormat::SetDevMode(platform::DevModeBlock block) {
  if (!block.IsUsable()) {
    m_devMode = platform::DevModeBlock();
    return false;
  }
  // Keep exactly the bytes the block announces.
  const std::size_t announced = static_cast<std::size_t>(*block.HeaderSize()) + *block.DriverExtra();
  m_devMode = platform::DevModeBlock(block.data(), announced);
  return true;
}

int CPageFormat::ReadXml(pugi::xml_node element) {
  XmlReadStringAttr(element, "name", m_name);
  XmlReadStringAttr(element, "code", m_code);
  XmlReadIntAttr(element, "brand", m_brand);
  XmlReadIntAttr(element, "cate", m_cate);
  int flag = 0;
  if (XmlReadIntAttr(element, "syslabel", flag)) m_syslabel = flag != 0;
  XmlReadIntAttr(element, "type", m_type);
  XmlReadIntAttr(element, "maxid", m_maxid);
  if (!m_syslabel) m_code = u"0";

  if (pugi::xml_node paper = element.child("paper")) {
    XmlReadIntAttr(paper, "size", m_size);
    // The writer has always spelt it "atuoset"; both spellings are read so
    // the value survives a save and reopen.
    if (!XmlReadIntAttr(paper, "atuoset", m_autoset)) XmlReadIntAttr(paper, "autoset", m_autoset);
    XmlReadIntAttr(paper, "width", m_width);
    XmlReadIntAttr(paper, "height", m_height);
    XmlReadIntAttr(paper, "orientation", m_orientation);
    m_color = ParseRgbColor(XmlAttrText(paper, "color"));
    XmlReadIntAttr(paper, "leftoffect", m_leftoffect);
    XmlReadIntAttr(paper, "topoffect", m_topoffect);
  }
  if (pugi::xml_node printer = element.child("printer")) {
    XmlReadStringAttr(printer, "name", m_printer);
    XmlReadStringAttr(printer, "dev", m_dev);
    XmlReadIntAttr(printer, "dpix", m_dpix);
    XmlReadIntAttr(printer, "dpiy", m_dpiy);
    XmlReadIntAttr(printer, "lang", m_lang);
    int set = static_cast<int>(m_set);
    XmlReadIntAttr(printer, "set", set);
    m_set = static_cast<std::uint32_t>(set);
    XmlReadIntAttr(printer, "total", m_total);
    XmlReadIntAttr(printer, "repeat", m_repeat);
    XmlReadIntAttr(printer, "copy", m_copy);
    XmlReadIntAttr(printer, "startrecord", m_startrecord);
    XmlReadIntAttr(printer, "gcopy", m_gcopy);
    XmlReadIntAttr(printer, "amount", m_amount);
    XmlReadBase64TextAttr(printer, "script", m_script);
    m_devMode = platform::DevModeBlock();
    std::string text = printer.child_value();
    if (!text.empty()) {
      std::string bytes = DecodeBase64Bytes(text);
      SetDevMode(platform::DevModeBlock(bytes.data(), bytes.size()));
    }
  }
  return 0;
}

int CPageFormat::WriteXml(pugi::xml_node element) const {
  XmlSetAttr(element, "name", m_name);
  XmlSetAttr(element, "code", m_code);
  XmlSetAttr(element, "brand", FormatIntText(m_brand));
  XmlSetAttr(element, "cate", FormatIntText(m_cate));
  XmlSetAttr(element, "syslabel", m_syslabel ? u"1" : u"0");
  XmlSetAttr(element, "type", FormatIntText(m_type));
  XmlSetAttr(element, "maxid", FormatIntText(m_maxid));

  pugi::xml_node paper = element.append_child("paper");
  XmlSetAttr(paper, "size", FormatIntText(m_size));
  XmlSetAttr(paper, "atuoset", FormatIntText(m_autoset));
  XmlSetAttr(paper, "width", FormatIntText(m_width));
  XmlSetAttr(paper, "height", FormatIntText(m_height));
  XmlSetAttr(paper, "orientation", FormatIntText(m_orientation));
  XmlSetAttr(paper, "color", FormatRgbColor(m_color));
  XmlSetAttr(paper, "leftoffect", FormatIntText(m_leftoffect));
  XmlSetAttr(paper, "topoffect", FormatIntText(m_topoffect));

  pugi::xml_node printer = element.append_child("printer");
  XmlSetAttr(printer, "name", m_printer);
  XmlSetAttr(printer, "dev", m_dev);
  XmlSetAttr(printer, "dpix", FormatIntText(m_dpix));
  XmlSetAttr(printer, "dpiy", FormatIntText(m_dpiy));
  XmlSetAttr(printer, "lang", FormatIntText(m_lang));
  XmlSetAttr(printer, "set", FormatIntText(static_cast<int>(m_set)));
  XmlSetAttr(printer, "total", FormatIntText(m_total));
  XmlSetAttr(printer, "repeat", FormatIntText(m_repeat));
  XmlSetAttr(printer, "copy", FormatIntText(m_copy));
  XmlSetAttr(printer, "startrecord", FormatIntText(m_startrecord));
  XmlSetAttr(printer, "gcopy", FormatIntText(m_gcopy));
  XmlSetAttr(printer, "amount", FormatIntText(m_amount));
  if (HasDevMode()) {
    std::string bytes(reinterpret_cast<const char*>(m_devMode.data()), m_devMode.size());
    printer.text().set(platform::ToUtf8(EncodeBase64Bytes(bytes)).c_str());
  }
  XmlSetAttr(printer, "script", EncodeBase64Utf8(m_script));
  return 0;
}

void CPageFormat::PointToDots(int& x, int& y) const {
  x = platform::HimetricToDots(x, m_dpix);
  y = platform::HimetricToDots(y, m_dpiy);
}

bool CPageFormat::UsesFormFlag() const {
  return m_lang != 0 && (m_set & kSetDriverPrint) == 0 && (m_set & kSetStoredForm) != 0;
}
