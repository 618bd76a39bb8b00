#include "engine/data/variable.h"

#include <algorithm>

#include "engine/core/xml_helpers.h"

using platform::UString;

const char16_t kDefaultVariableScript[] =
    u"Function OnGetData()\r\n    OnGetData = \"12345678\"\r\nEnd Function";

namespace {

// Names of the kinds as written. Each name reads back as its own kind, so a
// date or time variable keeps its kind through a save and reopen.
const char* const kKindNames[] = {"constant", "serial", "database", "date", "time", "keyboard", "script"};

const char* const kKeepNames[] = {"left", "right", "decimal", "integer"};

}  // namespace

CVariable::CVariable() {
  ResetToDefaults();
}

CVariable::~CVariable() = default;

void CVariable::ResetToDefaults() {
  m_kind = kConstant;
  m_id = -1;
  m_name.clear();
  m_shareid.clear();
  m_data = u"12345678";
  m_minLengthSet = m_maxLengthSet = false;
  m_minlength = 1;
  m_filled = 0;
  m_fillchar = u'0';
  m_maxlength = 8;
  m_cutout = 0;
  m_trimLeft = m_trimRight = false;
  m_discardLeftSet = m_discardRightSet = false;
  m_discardleft = m_discardright = 0;
  m_keepSet = false;
  m_keeptype = 0;
  m_keepchars = 1;
  m_serialtype = 0;
  m_serialstep = 1;
  m_serialrepeat = 1;
  m_serealreptype = 0;
  m_serealchars.clear();
  m_serealupper.clear();
  m_sereallower.clear();
  m_serealfield.clear();
  m_serealsrc = 0;
  m_databasefield.clear();
  m_datatimetype = 0;
  m_datatimeoffect = 0;
  m_datatimeformat.clear();
  m_usertc = 0;
  m_rtctype = 0;
  m_keyboardprompt.clear();
  m_scripttext.clear();
  m_serealreset = 0;
  m_scriptpriv = kDefaultVariableScript;
  m_printerField = -1;
}

UString CVariable::FormatKey(int keyKind) const {
  switch (keyKind) {
    case 1:
      return platform::Format(u"%d%d", m_kind, m_id);
    case 2:
      return platform::Format(u"%d%d%d%d%d", m_minlength, m_maxlength, m_discardleft, m_discardright,
                              m_keepchars);
    case 3:
      return m_data;
    default:
      return UString();
  }
}

UString CVariable::AddressName() const {
  if (!m_shareid.empty()) return m_shareid;
  return platform::Format(u"_VARIABLE_%d", m_id);
}

void CVariable::AddDependent(CVariableDependent* obj) {
  m_dependents.push_back(obj);
}

bool CVariable::RemoveDependent(CVariableDependent* obj) {
  auto it = std::find(m_dependents.begin(), m_dependents.end(), obj);
  if (it != m_dependents.end()) m_dependents.erase(it);
  return m_dependents.empty();
}

int CVariable::LoadFromXml(pugi::xml_node element) {
  ResetToDefaults();
  UString type;
  if (XmlReadStringAttr(element, "type", type)) {
    static const struct {
      const char16_t* name;
      int kind;
    } kRead[] = {{u"serial", kSerial}, {u"database", kDatabase}, {u"keyboard", kKeyboard},
                 {u"date", kDate},     {u"time", kTime},         {u"script", kScript}};
    for (const auto& k : kRead) {
      if (platform::EqualsNoCase(type, k.name)) m_kind = k.kind;
    }
  }
  XmlReadIntAttr(element, "id", m_id);
  XmlReadStringAttr(element, "name", m_name);
  XmlReadStringAttr(element, "shareid", m_shareid);
  XmlReadBase64TextAttr(element, "data", m_data);
  XmlReadIntAttr(element, "serialtype", m_serialtype);
  XmlReadIntAttr(element, "serialstep", m_serialstep);
  XmlReadIntAttr(element, "serialrepeat", m_serialrepeat);
  XmlReadIntAttr(element, "serealreptype", m_serealreptype);
  XmlReadIntAttr(element, "serealreset", m_serealreset);
  XmlReadStringAttr(element, "serealchars", m_serealchars);
  XmlReadStringAttr(element, "serealupper", m_serealupper);
  XmlReadStringAttr(element, "sereallower", m_sereallower);
  XmlReadStringAttr(element, "serealfield", m_serealfield);
  XmlReadIntAttr(element, "serealsrc", m_serealsrc);
  XmlReadStringAttr(element, "databasefield", m_databasefield);
  XmlReadStringAttr(element, "keyboardprompt", m_keyboardprompt);
  XmlReadIntAttr(element, "datatimetype", m_datatimetype);
  XmlReadIntAttr(element, "datatimeoffect", m_datatimeoffect);
  XmlReadStringAttr(element, "datatimeformat", m_datatimeformat);
  XmlReadIntAttr(element, "usertc", m_usertc);
  XmlReadIntAttr(element, "rtctype", m_rtctype);
  XmlReadBase64TextAttr(element, "scripttext", m_scripttext);
  XmlReadBase64TextAttr(element, "scriptpriv", m_scriptpriv);

  if (pugi::xml_node limit = element.child("limit")) {
    int value = -1;
    XmlReadIntAttr(limit, "minlength", value);
    m_minLengthSet = value != -1;
    if (m_minLengthSet) m_minlength = value;
    m_filled = platform::EqualsNoCase(XmlAttrText(limit, "filled"), u"right") ? 1 : 0;
    UString fill;
    if (XmlReadStringAttr(limit, "fillchar", fill) && !fill.empty()) m_fillchar = fill[0];
    value = -1;
    XmlReadIntAttr(limit, "maxlength", value);
    m_maxLengthSet = value != -1;
    if (m_maxLengthSet) m_maxlength = value;
    m_cutout = platform::EqualsNoCase(XmlAttrText(limit, "cutout"), u"left") ? 1 : 0;
  }
  if (pugi::xml_node cut = element.child("cut")) {
    UString trim = XmlAttrText(cut, "trimblank");
    m_trimLeft = platform::EqualsNoCase(trim, u"all") || platform::EqualsNoCase(trim, u"left");
    m_trimRight = platform::EqualsNoCase(trim, u"all") || platform::EqualsNoCase(trim, u"right");
    int value = -1;
    XmlReadIntAttr(cut, "discardleft", value);
    m_discardLeftSet = value != -1;
    if (m_discardLeftSet) m_discardleft = value;
    value = -1;
    XmlReadIntAttr(cut, "discardright", value);
    m_discardRightSet = value != -1;
    if (m_discardRightSet) m_discardright = value;
    UString keep = XmlAttrText(cut, "keeptype");
    m_keepSet = false;
    for (int i = 0; i < 4; ++i) {
      if (platform::EqualsNoCase(keep, platform::FromAscii(kKeepNames[i]))) {
        m_keepSet = true;
        m_keeptype = i;
      }
    }
    value = -1;
    XmlReadIntAttr(cut, "keepchars", value);
    if (value != -1) m_keepchars = value;
  }
  // A "verify" child may be present; it carries nothing the engine uses.
  return 0;
}

int CVariable::SaveXml(pugi::xml_node element) const {
  if (m_kind >= 0 && m_kind <= 6) XmlSetAttr(element, "type", platform::FromAscii(kKindNames[m_kind]));
  XmlSetAttr(element, "id", FormatIntText(m_id));
  XmlSetAttr(element, "name", m_name);
  XmlSetAttr(element, "shareid", m_shareid);
  XmlSetAttr(element, "data", EncodeBase64Utf8(m_data));
  XmlSetAttr(element, "serialtype", FormatIntText(m_serialtype));
  XmlSetAttr(element, "serialstep", FormatIntText(m_serialstep));
  XmlSetAttr(element, "serialrepeat", FormatIntText(m_serialrepeat));
  XmlSetAttr(element, "serealreptype", FormatIntText(m_serealreptype));
  XmlSetAttr(element, "serealreset", FormatIntText(m_serealreset));
  XmlSetAttr(element, "serealchars", m_serealchars);
  XmlSetAttr(element, "serealupper", m_serealupper);
  XmlSetAttr(element, "sereallower", m_sereallower);
  XmlSetAttr(element, "serealfield", m_serealfield);
  XmlSetAttr(element, "serealsrc", FormatIntText(m_serealsrc));
  XmlSetAttr(element, "databasefield", m_databasefield);
  XmlSetAttr(element, "keyboardprompt", m_keyboardprompt);
  XmlSetAttr(element, "datatimetype", FormatIntText(m_datatimetype));
  XmlSetAttr(element, "datatimeoffect", FormatIntText(m_datatimeoffect));
  XmlSetAttr(element, "datatimeformat", m_datatimeformat);
  XmlSetAttr(element, "usertc", FormatIntText(m_usertc));
  XmlSetAttr(element, "rtctype", FormatIntText(m_rtctype));
  XmlSetAttr(element, "scripttext", EncodeBase64Utf8(m_scripttext));
  XmlSetAttr(element, "scriptpriv", EncodeBase64Utf8(m_scriptpriv));

  pugi::xml_node limit = element.append_child("limit");
  if (m_minLengthSet) XmlSetAttr(limit, "minlength", FormatIntText(m_minlength));
  XmlSetAttr(limit, "filled", m_filled == 1 ? u"right" : u"left");
  XmlSetAttr(limit, "fillchar", FormatCharText(m_fillchar));
  if (m_maxLengthSet) XmlSetAttr(limit, "maxlength", FormatIntText(m_maxlength));
  XmlSetAttr(limit, "cutout", m_cutout == 1 ? u"left" : u"right");

  pugi::xml_node cut = element.append_child("cut");
  if (m_trimLeft && m_trimRight) {
    XmlSetAttr(cut, "trimblank", u"all");
  } else if (m_trimLeft) {
    XmlSetAttr(cut, "trimblank", u"left");
  } else if (m_trimRight) {
    XmlSetAttr(cut, "trimblank", u"right");
  }
  if (m_discardLeftSet) XmlSetAttr(cut, "discardleft", FormatIntText(m_discardleft));
  if (m_discardRightSet) XmlSetAttr(cut, "discardright", FormatIntText(m_discardright));
  if (m_keepSet) {
    XmlSetAttr(cut, "keepchars", FormatIntText(m_keepchars));
    if (m_keeptype >= 0 && m_keeptype <= 3)
      XmlSetAttr(cut, "keeptype", platform::FromAscii(kKeepNames[m_keeptype]));
  }
  return 0;
}
