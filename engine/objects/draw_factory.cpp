#include "engine/objects/draw_factory.h"

#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_group.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_picture.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_retained.h"
#include "engine/objects/draw_rfid.h"
#include "engine/objects/draw_text.h"

namespace {

// Lookup order of the type names.
const struct {
  const char16_t* type;
  int kind;
} kFactoryTable[] = {
    {u"drawtext", CDrawObj::kText},       {u"drawrfid", CDrawObj::kRfid},
    {u"drawbarcode", CDrawObj::kBarcode}, {u"drawrect", CDrawObj::kRect},
    {u"drawline", CDrawObj::kLine},       {u"drawgroup", CDrawObj::kGroup},
    {u"drawpicture", CDrawObj::kPicture},
};

}  // namespace

int DrawObjKindOfType(platform::UStringView type) {
  for (const auto& entry : kFactoryTable) {
    if (platform::EqualsNoCase(type, entry.type)) return entry.kind;
  }
  return 0;
}

std::unique_ptr<CDrawObj> CreateDrawObject(platform::UStringView type) {
  int kind = DrawObjKindOfType(type);
  switch (kind) {
    case 0:
      return nullptr;
    case CDrawObj::kBarcode:
      return std::make_unique<CDrawBarcode>();
    case CDrawObj::kText:
      return std::make_unique<CDrawText>();
    case CDrawObj::kLine:
      return std::make_unique<CDrawLine>();
    case CDrawObj::kRect:
      return std::make_unique<CDrawRect>();
    case CDrawObj::kGroup:
      return std::make_unique<CDrawGroup>();
    case CDrawObj::kRfid:
      return std::make_unique<CDrawRfid>();
    case CDrawObj::kPicture:
      return std::make_unique<CDrawPicture>();
    default:
      return std::make_unique<CDrawRetained>(kind);
  }
}
