#include "engine/objects/draw_factory.h"

#include <iterator>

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

// Object lists inside groups inside lists: a template nests a handful at
// most; a damaged one must not exhaust the stack.
constexpr int kMaxListDepth = 32;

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

namespace {

bool IsObjectElement(pugi::xml_node node) {
  return node.type() == pugi::node_element && XmlNameIs(node, "drawobj");
}

// Whether the object list `list` and the lists of its groups, read as
// ReadDrawObjectsXml reads them, nest no more than `lists` deep. Goes no
// deeper than that itself.
bool ListsNestWithin(pugi::xml_node list, int lists) {
  for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
    if (!IsObjectElement(child)) continue;
    if (lists < 1) return false;
    if (KindOfTypeIndex(XmlWordIndex<kTypeNames>(child.attribute("type"))) != CDrawObj::kGroup) continue;
    if (pugi::xml_node objects = child.child("objects"); objects && !ListsNestWithin(objects, lists - 1))
      return false;
  }
  return true;
}

}  // namespace

bool ReadDrawObjectsXml(pugi::xml_node element, std::vector<std::unique_ptr<CDrawObj>>& objects,
                        CLabelLayer* layer) {
  // Measured before anything is read, so that a group's own read below
  // (through LoadXml) finds its lists within bounds too.
  if (!ListsNestWithin(element, kMaxListDepth)) return false;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (!IsObjectElement(child)) continue;
    if (std::unique_ptr<CDrawObj> obj = CreateForElement(child)) {
      obj->m_layer = layer;
      obj->LoadXml(child);
      objects.push_back(std::move(obj));
    }
  }
  return true;
}

void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const auto& obj : objects) obj->SaveXml(element.append_child("drawobj"));
}
