#include "client/core/global_items.h"

platform::UString CUserInfoExItem::GetValueText() const {
  switch (m_type) {
    case kText:
      return m_strValue;
    case kInteger:
      return platform::Format(u"%d", m_intValue);
    case kReal:
      return platform::Format(u"%.2f", m_doubleValue);
    default:
      return {};
  }
}
