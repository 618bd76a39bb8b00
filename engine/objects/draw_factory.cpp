#include "engine/objects/draw_factory.h"

#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_group.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_picture.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_retained.h"
#include "engine/objects/draw_rfid.h"
#include "engine/objects/draw_text.h"

namespace {

// Groups inside groups: a template nests a handful at most; a damaged one
// must not exhaust the stack.
constexpr int kMaxGroupDepth = 32;
thread_local int g_readDepth = 0;

struct DepthGuard {
  DepthGuard() { ++g_readDepth; }
  ~DepthGuard() { --g_readDepth; }
};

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

// The object of a "drawobj" element's type. Every known type is a short
// ASCII word, widened here on the stack, where a string would allocate for
// each object of the template; other text takes the full conversion.
std::unique_ptr<CDrawObj> CreateForElement(pugi::xml_node element) {
  constexpr std::size_t kShortType = 16;
  const char* text = element.attribute("type").value();
  char16_t wide[kShortType];
  std::size_t n = 0;
  for (; n < kShortType && text[n] != '\0' && static_cast<unsigned char>(text[n]) < 0x80; ++n) {
    wide[n] = static_cast<char16_t>(text[n]);
  }
  if (text[n] == '\0') return CreateDrawObject(platform::UStringView(wide, n));
  return CreateDrawObject(XmlAttrText(element, "type"));
}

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

void ReadDrawObjectsXml(pugi::xml_node element, std::vector<std::unique_ptr<CDrawObj>>& objects,
                        CLabelLayer* layer) {
  DepthGuard guard;
  if (g_readDepth > kMaxGroupDepth) return;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !XmlNameIs(child, "drawobj")) continue;
    std::unique_ptr<CDrawObj> obj = CreateForElement(child);
    if (!obj) continue;
    obj->m_layer = layer;
    obj->LoadXml(child);
    objects.push_back(std::move(obj));
  }
}

void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const auto& obj : objects) obj->SaveXml(element.append_child("drawobj"));
}
