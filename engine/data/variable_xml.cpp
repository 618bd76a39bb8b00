// The variable's XML: its stored settings as attributes of its "variable"
// element and of that element's "limit" and "cut" children, one table row
// each.
#include "engine/core/xml_fields.h"
#include "engine/data/variable.h"

using platform::UString;

namespace {

using F = VariableFields;

// Names of the kinds as written. Each name reads back as its own kind, so a
// date or time variable keeps its kind through a save and reopen.
constexpr const char16_t* kKindNames[] = {u"constant", u"serial",   u"database", u"date",
                                          u"time",     u"keyboard", u"script"};
// The side a short value is filled on (0 left, 1 right) and the side a long
// one is cut on (0 right, 1 left).
constexpr const char16_t* kFilledNames[] = {u"left", u"right"};
constexpr const char16_t* kCutoutNames[] = {u"right", u"left"};
// The part of the value kept, by the keep type.
constexpr const char16_t* kKeepNames[] = {u"left", u"right", u"decimal", u"integer"};

// Which sides of the value lose their blanks: "all", "left" or "right";
// neither side writes no attribute.
struct TrimBlankCodec {
  static bool Read(pugi::xml_attribute attribute, F& v) {
    const UString trim = XmlAttrText(attribute);
    const bool all = platform::EqualsNoCase(trim, u"all");
    v.m_trimLeft = all || platform::EqualsNoCase(trim, u"left");
    v.m_trimRight = all || platform::EqualsNoCase(trim, u"right");
    return static_cast<bool>(attribute);
  }
  static void Write(pugi::xml_node node, const char* name, const F& v) {
    if (v.m_trimLeft && v.m_trimRight) {
      XmlSetAttr(node, name, u"all");
    } else if (v.m_trimLeft) {
      XmlSetAttr(node, name, u"left");
    } else if (v.m_trimRight) {
      XmlSetAttr(node, name, u"right");
    }
  }
};

// The number of characters kept, written only with a keep type; -1 or
// nothing keeps the current number.
struct KeepCharsCodec {
  static constexpr bool kKeepsValueWhenAbsent = true;
  static bool Read(pugi::xml_attribute attribute, F& v) {
    int value = kXmlUnsetInt;
    XmlReadIntAttr(attribute, value);
    if (value == kXmlUnsetInt) return false;
    v.m_keepchars = value;
    return true;
  }
  static void Write(pugi::xml_node node, const char* name, const F& v) {
    if (v.m_keepSet) XmlSetIntAttr(node, name, v.m_keepchars);
  }
};

// The keep type by name: a known name sets it and turns keeping on, any
// other text or none turns keeping off.
struct KeepTypeCodec {
  static bool Read(pugi::xml_attribute attribute, F& v) {
    v.m_keepSet = XmlNamedValue<&F::m_keeptype, kKeepNames>::Read(attribute, v);
    return v.m_keepSet;
  }
  static void Write(pugi::xml_node node, const char* name, const F& v) {
    if (v.m_keepSet) XmlNamedValue<&F::m_keeptype, kKeepNames>::Write(node, name, v);
  }
};

// The stored value: base64 text, or the default value when missing. The
// reader leaves the value empty before this row (a default made only to be
// replaced would allocate), so this row is the one to set the default.
struct DataCodec : XmlBase64Text<&F::m_data> {
  static constexpr bool kKeepsValueWhenAbsent = false;
  static bool Read(pugi::xml_attribute attribute, F& record) {
    if (XmlBase64Text<&F::m_data>::Read(attribute, record)) return true;
    record.m_data = kDefaultVariableData;
    return false;
  }
};

// The attributes in the order they are written.
constexpr XmlField<F> kVariableFields[] = {
    {nullptr, "type", XmlNamedValue<&F::m_kind, kKindNames>{}},
    {nullptr, "id", XmlInt<&F::m_id>{}},
    {nullptr, "name", XmlText<&F::m_name>{}},
    {nullptr, "shareid", XmlText<&F::m_shareid>{}},
    {nullptr, "data", DataCodec{}},
    {nullptr, "serialtype", XmlInt<&F::m_serialtype>{}},
    {nullptr, "serialstep", XmlInt<&F::m_serialstep>{}},
    {nullptr, "serialrepeat", XmlInt<&F::m_serialrepeat>{}},
    {nullptr, "serealreptype", XmlInt<&F::m_serealreptype>{}},
    {nullptr, "serealreset", XmlInt<&F::m_serealreset>{}},
    {nullptr, "serealchars", XmlText<&F::m_serealchars>{}},
    {nullptr, "serealupper", XmlText<&F::m_serealupper>{}},
    {nullptr, "sereallower", XmlText<&F::m_sereallower>{}},
    {nullptr, "serealfield", XmlText<&F::m_serealfield>{}},
    {nullptr, "serealsrc", XmlInt<&F::m_serealsrc>{}},
    {nullptr, "databasefield", XmlText<&F::m_databasefield>{}},
    {nullptr, "keyboardprompt", XmlText<&F::m_keyboardprompt>{}},
    {nullptr, "datatimetype", XmlInt<&F::m_datatimetype>{}},
    {nullptr, "datatimeoffect", XmlInt<&F::m_datatimeoffect>{}},
    {nullptr, "datatimeformat", XmlText<&F::m_datatimeformat>{}},
    {nullptr, "usertc", XmlInt<&F::m_usertc>{}},
    {nullptr, "rtctype", XmlInt<&F::m_rtctype>{}},
    {nullptr, "scripttext", XmlBase64Text<&F::m_scripttext>{}},
    {nullptr, "scriptpriv", XmlBase64Text<&F::m_scriptpriv>{}},
    {"limit", "minlength", XmlOptionalInt<&F::m_minlength, &F::m_minLengthSet>{}},
    {"limit", "filled", XmlWord<&F::m_filled, kFilledNames>{}},
    {"limit", "fillchar", XmlChar<&F::m_fillchar>{}},
    {"limit", "maxlength", XmlOptionalInt<&F::m_maxlength, &F::m_maxLengthSet>{}},
    {"limit", "cutout", XmlWord<&F::m_cutout, kCutoutNames>{}},
    {"cut", "trimblank", TrimBlankCodec{}},
    {"cut", "discardleft", XmlOptionalInt<&F::m_discardleft, &F::m_discardLeftSet>{}},
    {"cut", "discardright", XmlOptionalInt<&F::m_discardright, &F::m_discardRightSet>{}},
    {"cut", "keepchars", KeepCharsCodec{}},
    {"cut", "keeptype", KeepTypeCodec{}},
};

}  // namespace

int CVariable::LoadFromXml(pugi::xml_node element) {
  // Reused for every read, as ResetToDefaults' set is; the data row sets
  // the value.
  static const VariableFields kDefaultsButData{VariableFields::DataLeftToReader{}};
  ResetTo(kDefaultsButData);
  ReadXmlFields<kVariableFields>(element, *this);
  // A "verify" child may be present; it carries nothing the engine uses.
  return 0;
}

std::unique_ptr<CVariable> CVariable::ReadXml(pugi::xml_node element) {
  std::unique_ptr<CVariable> var(new CVariable(DataLeftToReader{}));
  ReadXmlFields<kVariableFields>(element, *var);
  // A "verify" child may be present; it carries nothing the engine uses.
  return var;
}

int CVariable::SaveXml(pugi::xml_node element) const {
  WriteXmlFields(element, *this, kVariableFields);
  return 0;
}
