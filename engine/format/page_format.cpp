/*
 * Builds a page format with the engine's default event script, keeps the printer driver's settings
 * block cut to its announced size, and converts 0.01 mm points to printer dots.
 */
#include "engine/format/page_format.h"

#include <cstdint>

#include "engine/core/engine_resources.h"
#include "engine/core/label_units.h"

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
  x = units::HimetricToDots(x, m_dpix);
  y = units::HimetricToDots(y, m_dpiy);
}

bool CPageFormat::UsesFormFlag() const {
  // Only a command-language printer that bypasses the driver and has the stored-form bit set.
  return m_lang != 0 && (m_set & kSetDriverPrint) == 0 && (m_set & kSetStoredForm) != 0;
}
