/*
 * Serves a layout pass its measuring fonts: a kept font for an equal logical font is reused, else
 * a slot is remade.
 */
#include "engine/objects/text_layout_pass.h"

#include "engine/objects/draw_obj.h"
#include "engine/objects/object_services.h"

TextLayoutPass::TextLayoutPass(const CDocumentContext* document)
    : m_document(document), m_catalogue(ServicesOf(document).fonts) {}

const KeptFont::Made& TextLayoutPass::MeasuringFont(const ObjectFonts& fonts, const platform::LogFont& lf) {
  const auto same = [&lf](const platform::LogFont& kept) { return kept == lf; };
  if (const KeptFont::Made* made = KeptFor(fonts, same)) return *made;
  // The fonts are made in turn: the one made longest ago goes.
  m_current = m_next;
  m_next = (m_next + 1) % kKeptFonts;
  Kept& kept = m_kept[m_current];
  // The slot's cached extent and line were measured in the replaced font, so both are invalidated.
  kept.reference.valid = false;
  kept.line.size = 0;
  return kept.font.For(fonts, lf);
}
