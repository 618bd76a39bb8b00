// The page format's XML: its stored settings on the "paper" element of the
// label form and in that element's "paper" and "printer" children, one
// table row each, and the driver settings block as the printer element's
// text.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/text_codecs.h"
#include "engine/core/xml_fields.h"
#include "engine/format/page_format.h"

namespace {

using F = PageFormatFields;

// A base64 group: four characters for three bytes.
constexpr std::size_t kBase64Group = 4;
constexpr std::size_t kBase64GroupBytes = 3;

// The attributes in the order they are written.
constexpr XmlField<F> kPageFormatFields[] = {
    {nullptr, "name", XmlText<&F::m_name>{}},
    {nullptr, "code", XmlText<&F::m_code>{}},
    {nullptr, "brand", XmlInt<&F::m_brand>{}},
    {nullptr, "cate", XmlInt<&F::m_cate>{}},
    {nullptr, "syslabel", XmlInt<&F::m_syslabel>{}},
    {nullptr, "type", XmlInt<&F::m_type>{}},
    {nullptr, "maxid", XmlInt<&F::m_maxid>{}},
    {"paper", "size", XmlInt<&F::m_size>{}},
    // The writer has always spelt it "atuoset"; the correct spelling is read
    // too so a value from elsewhere survives a save and reopen.
    {"paper", "atuoset", XmlInt<&F::m_autoset>{}, "autoset"},
    {"paper", "width", XmlInt<&F::m_width>{}},
    {"paper", "height", XmlInt<&F::m_height>{}},
    {"paper", "orientation", XmlInt<&F::m_orientation>{}},
    {"paper", "color", XmlColour<&F::m_color>{}},
    {"paper", "leftoffect", XmlInt<&F::m_leftoffect>{}},
    {"paper", "topoffect", XmlInt<&F::m_topoffect>{}},
    {"printer", "name", XmlText<&F::m_printer>{}},
    {"printer", "dev", XmlText<&F::m_dev>{}},
    {"printer", "dpix", XmlInt<&F::m_dpix>{}},
    {"printer", "dpiy", XmlInt<&F::m_dpiy>{}},
    {"printer", "lang", XmlInt<&F::m_lang>{}},
    {"printer", "set", XmlInt<&F::m_set>{}},
    {"printer", "total", XmlInt<&F::m_total>{}},
    {"printer", "repeat", XmlInt<&F::m_repeat>{}},
    {"printer", "copy", XmlInt<&F::m_copy>{}},
    {"printer", "startrecord", XmlInt<&F::m_startrecord>{}},
    {"printer", "gcopy", XmlInt<&F::m_gcopy>{}},
    {"printer", "amount", XmlInt<&F::m_amount>{}},
    {"printer", "script", XmlBase64Text<&F::m_script>{}},
};

}  // namespace

int CPageFormat::ReadXml(pugi::xml_node element) {
  ReadXmlFields<kPageFormatFields>(element, *this);
  // The code counts only with the syslabel flag; without it the code is "0".
  if (!m_syslabel) m_code = u"0";
  if (pugi::xml_node printer = element.child("printer")) {
    m_devMode = platform::DevModeBlock();
    // Decoded where it stands, checked as it is decoded, straight into the
    // block's bytes; text that is no base64 leaves no block.
    const char* text = printer.child_value();
    if (*text != '\0') {
      std::vector<std::uint8_t> bytes(std::strlen(text) / kBase64Group * kBase64GroupBytes);
      const long size = Base64DecodeInto(text, bytes.data(), bytes.size());
      bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
      SetDevMode(platform::DevModeBlock(std::move(bytes)));
    }
  }
  return 0;
}

int CPageFormat::WriteXml(pugi::xml_node element) const {
  WriteXmlFields(element, *this, kPageFormatFields);
  if (HasDevMode()) {
    const std::string bytes(reinterpret_cast<const char*>(m_devMode.data()), m_devMode.size());
    element.child("printer").text().set(platform::ToUtf8(EncodeBase64Bytes(bytes)).c_str());
  }
  return 0;
}
