#include "engine/objects/text_layout_pass.h"

#include "engine/objects/draw_obj.h"
#include "engine/objects/object_services.h"

TextLayoutPass::TextLayoutPass(const CDocumentContext* document)
    : m_document(document), m_catalogue(ServicesOf(document).fonts) {}

ObjectFonts TextLayoutPass::FontsOf(const CDrawObj& obj) const {
  if (obj.Document() != m_document) return ObjectFonts(obj);
  return ObjectFonts(obj, m_catalogue);
}
