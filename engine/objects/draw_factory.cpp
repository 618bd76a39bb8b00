#include "engine/objects/draw_factory.h"

#include <iterator>
#include <utility>

#include "engine/core/xml_fields.h"
#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_group.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_picture.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_retained.h"
#include "engine/objects/draw_rfid.h"
#include "engine/objects/draw_text.h"
#include "engine/objects/label_layer.h"

namespace {

// Groups inside groups: a template nests a handful at most; a damaged one
// must not exhaust the stack.
constexpr int kMaxGroupDepth = 32;
thread_local int g_readDepth = 0;
// Set when a read met objects nested deeper than that (and left them out).
thread_local bool g_nestedTooDeep = false;

struct DepthGuard {
  DepthGuard() { ++g_readDepth; }
  ~DepthGuard() { --g_readDepth; }
};

// The type names in lookup order, and the kind of each.
constexpr const char16_t* kTypeNames[] = {u"drawtext", u"drawrfid",  u"drawbarcode", u"drawrect",
                                          u"drawline", u"drawgroup", u"drawpicture"};
constexpr int kTypeKinds[] = {CDrawObj::kText, CDrawObj::kRfid,  CDrawObj::kBarcode, CDrawObj::kRect,
                              CDrawObj::kLine, CDrawObj::kGroup, CDrawObj::kPicture};
static_assert(std::size(kTypeNames) == std::size(kTypeKinds));

// The kind of a type name's index in kTypeNames; 0 for none (-1).
int KindOfTypeIndex(int index) {
  return index < 0 ? 0 : kTypeKinds[static_cast<std::size_t>(index)];
}

// A new, empty object of a kind of the factory table; null for 0.
std::unique_ptr<CDrawObj> CreateOfKind(int kind) {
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

// The object of a "drawobj" element's type.
std::unique_ptr<CDrawObj> CreateForElement(pugi::xml_node element) {
  return CreateOfKind(KindOfTypeIndex(XmlWordIndex<kTypeNames>(element.attribute("type"))));
}

}  // namespace

int DrawObjKindOfType(platform::UStringView type) {
  return KindOfTypeIndex(XmlWordIndex<kTypeNames>(type));
}

std::unique_ptr<CDrawObj> CreateDrawObject(platform::UStringView type) {
  return CreateOfKind(DrawObjKindOfType(type));
}

void ReadDrawObjectsXml(pugi::xml_node element, std::vector<std::unique_ptr<CDrawObj>>& objects,
                        CLabelLayer* layer) {
  DepthGuard guard;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !XmlNameIs(child, "drawobj")) continue;
    if (g_readDepth > kMaxGroupDepth) {
      g_nestedTooDeep = true;
      return;
    }
    if (std::unique_ptr<CDrawObj> obj = CreateForElement(child)) {
      obj->m_layer = layer;
      obj->LoadXml(child);
      objects.push_back(std::move(obj));
    }
  }
}

bool TakeObjectsNestedTooDeep() {
  return std::exchange(g_nestedTooDeep, false);
}

void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const auto& obj : objects) obj->SaveXml(element.append_child("drawobj"));
}
