#include "engine/objects/draw_factory.h"

#include "engine/objects/draw_retained.h"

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
  if (kind == 0) return nullptr;
  return std::make_unique<CDrawRetained>(kind);
}
