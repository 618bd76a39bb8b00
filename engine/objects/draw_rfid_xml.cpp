// The RFID object's XML: its tag settings in the "rfid" child of its
// "drawobj" element, one table row each, then the three passwords
// enciphered.
#include "engine/core/setting_cipher.h"
#include "engine/core/xml_fields.h"
#include "engine/objects/draw_rfid.h"

using platform::UString;

namespace {

using F = DrawRfidFields;

// The password attributes, by CDrawRfid::Password.
const char* const kPasswordAttrs[3] = {"wdaccnew", "wdaccold", "wdkill"};

// Lock codes packed into one decimal by Pack and taken apart by Unpack: the
// four EPC codes and the two kill codes. A packed value with a code outside
// 0..6, or none, reads as all zeros.
template <auto Codes, auto Pack, auto Unpack>
struct PackedCodesCodec {
  static bool Read(pugi::xml_attribute attribute, F& r) {
    int packed = 0;
    const bool found = XmlReadIntAttr(attribute, packed);
    Unpack(packed, r.*Codes);
    return found;
  }
  static void Write(pugi::xml_node node, const char* name, const F& r) {
    XmlSetIntAttr(node, name, Pack(r.*Codes));
  }
};

// The attributes in the order they are written; the passwords follow.
constexpr XmlField<F> kDrawRfidFields[] = {
    {"rfid", "readertype", XmlInt<&F::m_readerType>{}},
    {"rfid", "datafield", XmlInt<&F::m_dataField>{}},
    {"rfid", "startblock", XmlInt<&F::m_startBlock>{}},
    {"rfid", "datatype", XmlInt<&F::m_dataType>{}},
    {"rfid", "epc", PackedCodesCodec<&F::m_epc, &PackEpcCodes, &UnpackEpcCodes>{}},
    {"rfid", "kill", PackedCodesCodec<&F::m_kill, &PackKillCodes, &UnpackKillCodes>{}},
};

}  // namespace

int CDrawRfid::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  ReadXmlFields<kDrawRfidFields>(element, *this);
  pugi::xml_node rfid = element.child("rfid");
  if (!rfid) return 0;
  for (int i = 0; i < 3; ++i) {
    UString stored;
    XmlReadStringAttr(rfid, kPasswordAttrs[i], stored);
    const UString clear = stored.empty() ? UString() : DecryptSettingText(stored);
    SetPassword(static_cast<Password>(i), clear);
    m_stored[i] = stored;
    Wipe(m_storedClear[i]);
    m_storedClear[i] = clear;
  }
  return 0;
}

int CDrawRfid::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawrfid");
  WriteXmlFields(element, *this, kDrawRfidFields);
  pugi::xml_node rfid = element.child("rfid");
  for (int i = 0; i < 3; ++i) {
    // An unchanged password keeps the enciphered text it was read as.
    const bool unchanged = !m_stored[i].empty() && m_passwords[i] == m_storedClear[i];
    XmlSetAttr(rfid, kPasswordAttrs[i], unchanged ? m_stored[i] : EncryptSettingText(m_passwords[i]));
  }
  return 0;
}
