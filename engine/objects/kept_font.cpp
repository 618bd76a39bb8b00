#include "engine/objects/kept_font.h"

#include "engine/objects/object_fonts.h"

const KeptFont::Made& KeptFont::For(const ObjectFonts& fonts, const platform::LogFont& lf) {
  const std::uint64_t stamp = fonts.Stamp();
  const FontResolution res = fonts.Resolution();
  if (m_valid && m_stamp == stamp && m_dpiX == res.dpiX && m_dpiY == res.dpiY && m_logFont == lf) return m_made;
  m_valid = false;
  m_made.entry = fonts.Find(lf.faceName);
  fonts.Create(m_made.font, lf, nullptr, 100);
  m_stamp = stamp;
  m_dpiX = res.dpiX;
  m_dpiY = res.dpiY;
  m_logFont = lf;
  m_valid = true;
  return m_made;
}
