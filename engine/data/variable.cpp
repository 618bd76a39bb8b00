#include "engine/data/variable.h"

#include "engine/core/xml_helpers.h"

using platform::UString;

const char16_t kDefaultVariableScript[] =
    u"Function OnGetData()\r\n    OnGetData = \"12345678\"\r\nEnd Function";

CVariable::CVariable() = default;

CVariable::~CVariable() = default;

void CVariable::ResetToDefaults() {
  // Copied from one set of defaults: the copy reuses the strings' buffers,
  // where a fresh set would allocate its default texts on every reset.
  static const VariableFields kDefaults{};
  ResetTo(kDefaults);
}

void CVariable::ResetTo(const VariableFields& defaults) {
  static_cast<VariableFields&>(*this) = defaults;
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
