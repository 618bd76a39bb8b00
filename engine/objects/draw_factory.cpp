#include "engine/objects/draw_factory.h"

#include <iterator>

#include "engine/core/xml_fields.h"
#include "engine/core/xml_helpers.h"
#include "engine/data/variable_blocks.h"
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

// A new object of class T, in the blocks when given, else on the heap.
template <class T, class... Args>
std::unique_ptr<CDrawObj> MakeObject(VariableBlocks* blocks, Args... args) {
  return std::unique_ptr<CDrawObj>(blocks != nullptr ? new (*blocks) T(args...) : new T(args...));
}

// A new, empty object of a kind of the factory table, in the blocks when
// given; null for 0.
std::unique_ptr<CDrawObj> CreateOfKind(int kind, VariableBlocks* blocks = nullptr) {
  switch (kind) {
    case 0:
      return nullptr;
    case CDrawObj::kBarcode:
      return MakeObject<CDrawBarcode>(blocks);
    case CDrawObj::kText:
      return MakeObject<CDrawText>(blocks);
    case CDrawObj::kLine:
      return MakeObject<CDrawLine>(blocks);
    case CDrawObj::kRect:
      return MakeObject<CDrawRect>(blocks);
    case CDrawObj::kGroup:
      return MakeObject<CDrawGroup>(blocks);
    case CDrawObj::kRfid:
      return MakeObject<CDrawRfid>(blocks);
    case CDrawObj::kPicture:
      return MakeObject<CDrawPicture>(blocks);
    default:
      return MakeObject<CDrawRetained>(blocks, kind);
  }
}

// The object of a "drawobj" element's type, in the blocks when given.
std::unique_ptr<CDrawObj> CreateForElement(pugi::xml_node element, VariableBlocks* blocks) {
  return CreateOfKind(KindOfTypeIndex(XmlWordIndex<kTypeNames>(element.attribute("type"))), blocks);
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
  if (g_readDepth > kMaxGroupDepth) return;
  VariableBlocks* blocks = layer != nullptr ? &layer->m_objectBlocks : nullptr;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !XmlNameIs(child, "drawobj")) continue;
    if (std::unique_ptr<CDrawObj> obj = CreateForElement(child, blocks)) {
      obj->m_layer = layer;
      obj->LoadXml(child);
      objects.push_back(std::move(obj));
    }
  }
}

void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const auto& obj : objects) obj->SaveXml(element.append_child("drawobj"));
}
