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

// Whether a text is exactly `word`, a lower-case ASCII word, compared in
// place: the names below are a few letters long and checked for every
// object of a template.
bool IsExactly(const char* text, const char16_t* word) {
  for (; *word != u'\0'; ++text, ++word) {
    if (static_cast<unsigned char>(*text) != *word) return false;
  }
  return *text == '\0';
}

// The index in kTypeNames of a type name. The files this engine writes
// spell every type as the table does, which is found without folding case;
// any other spelling is matched as XmlWordIndex matches it. The names are
// distinct, so an exact match is also the first that matches without
// regard to case.
int TypeIndexOf(pugi::xml_attribute type) {
  const char* text = type.value();
  for (std::size_t i = 0; i < std::size(kTypeNames); ++i) {
    if (IsExactly(text, kTypeNames[i])) return static_cast<int>(i);
  }
  return XmlWordIndex<kTypeNames>(type);
}

// The object of a "drawobj" element's type, in the blocks when given. Every known type is an ASCII
// word, matched in the attribute's own text, where a converted string would
// allocate and be case-folded for each object of the template.
std::unique_ptr<CDrawObj> CreateForElement(pugi::xml_node element, VariableBlocks* blocks) {
  return CreateOfKind(KindOfTypeIndex(TypeIndexOf(element.attribute("type"))), blocks);
}

// Whether a child is an object's element: "drawobj" in any case, as written
// by this engine nearly always.
bool IsObjectElement(pugi::xml_node child) {
  if (child.type() != pugi::node_element) return false;
  return IsExactly(child.name(), u"drawobj") || XmlNameIs(child, "drawobj");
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
    if (!IsObjectElement(child)) continue;
    std::unique_ptr<CDrawObj> obj = CreateForElement(child, blocks);
    if (!obj) continue;
    obj->m_layer = layer;
    obj->LoadXml(child);
    objects.push_back(std::move(obj));
  }
}

void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const auto& obj : objects) obj->SaveXml(element.append_child("drawobj"));
}
