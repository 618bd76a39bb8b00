#include "engine/format/page_format.h"

#include <cstdint>

#include "engine/core/engine_resources.h"
#include "platform/base/muldiv.h"

int DpiTimes10(int dpi) {
  long long v = static_cast<long long>(dpi) * 10;
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

CPageFormat::CPageFormat() {
  m_script = LoadScriptResource(kScriptDefaultEvents);
}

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

void CPageFormat::PointToDots(int& x, int& y) const {
  x = platform::HimetricToDots(x, m_dpix);
  y = platform::HimetricToDots(y, m_dpiy);
}

bool CPageFormat::UsesFormFlag() const {
  return m_lang != 0 && (m_set & kSetDriverPrint) == 0 && (m_set & kSetStoredForm) != 0;
}
