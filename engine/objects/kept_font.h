// The font an object keeps for measuring its text until its logical font
// or its catalogue changes.
#pragma once

#include <cstdint>

#include "engine/fonts/fonts_enum.h"
#include "engine/objects/object_fonts.h"
#include "platform/fonts/font.h"
#include "platform/fonts/logfont.h"

// The font an object measures with and its face's catalogue entry, kept
// from one measurement to the next: made again only when the logical font,
// the catalogue's faces or its resolution differ from what it was made
// from. A template's text is measured when it is read and again for every
// label printed, always in the same font, and making a font looks the face
// up and asks the process's font cache twice.
class KeptFont {
 public:
  // What a measurement needs: the font, its face's catalogue entry and its
  // reference extent.
  using Made = CFontsEnum::MeasuringFont;

  // The font of a logical font from an object's catalogue at zoom 100
  // without a device context, made now unless kept.
  const Made& For(const ObjectFonts& fonts, const platform::LogFont& lf);
  // The kept font when it was made from the catalogue as it is now and
  // from a logical font for which `same` holds (a test cheaper than
  // making the logical font to compare it); null otherwise.
  template <class Same>
  const Made* Kept(const ObjectFonts& fonts, const Same& same) const;
  // The logical font the kept font was made from.
  const platform::LogFont& LogFont() const { return m_logFont; }

 private:
  bool m_valid = false;
  std::uint64_t m_stamp = 0;
  int m_dpiX = 0;
  int m_dpiY = 0;
  platform::LogFont m_logFont;
  Made m_made;
};

template <class Same>
const KeptFont::Made* KeptFont::Kept(const ObjectFonts& fonts, const Same& same) const {
  if (!m_valid || m_stamp != fonts.Stamp()) return nullptr;
  const FontResolution res = fonts.Resolution();
  return m_dpiX == res.dpiX && m_dpiY == res.dpiY && same(m_logFont) ? &m_made : nullptr;
}
