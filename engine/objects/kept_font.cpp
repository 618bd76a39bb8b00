/*
 * Gives back the kept measuring font, remaking it through the catalogue only when the stamp,
 * resolution or logical font differ from those it was made from.
 */
#include "engine/objects/kept_font.h"

#include "engine/objects/object_fonts.h"

const KeptFont::Made& KeptFont::For(const ObjectFonts& fonts, const platform::LogFont& lf) {
  const std::uint64_t stamp = fonts.Stamp();
  const FontResolution res = fonts.Resolution();
  if (m_valid && m_stamp == stamp && m_dpiX == res.dpiX && m_dpiY == res.dpiY && m_logFont == lf)
    return m_made;
  // Cleared before the remake, so if CreateMeasuring throws, a half-made font is never taken as
  // kept by For or Kept.
  m_valid = false;
  fonts.CreateMeasuring(m_made, lf);
  m_stamp = stamp;
  m_dpiX = res.dpiX;
  m_dpiY = res.dpiY;
  m_logFont = lf;
  m_valid = true;
  return m_made;
}
