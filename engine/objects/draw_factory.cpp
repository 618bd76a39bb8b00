#include "engine/objects/draw_factory.h"

#include <iterator>
#include <utility>

#include "engine/core/xml_fields.h"
#include "engine/core/xml_helpers.h"
#include "engine/core/xml_records.h"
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

// Whether a node, child of a list that is no document, is a "drawobj"
// element (name without regard to case): the name as this engine writes it
// is compared in place. Its type is not asked: below an element, only an
// element carries attributes (pugixml gives none to other nodes and puts a
// declaration only at the document's level), so another node of that name,
// a processing instruction, has no type attribute and makes no object.
bool IsDrawObjElementBelowElement(pugi::xml_node node) {
  const char* name = XmlNodeName(node);
  return XmlTextIsExactly(name, "drawobj") || (name[0] != '\0' && XmlNameIs(node, "drawobj"));
}

// The "type" attribute of an element whose attributes start at `start`,
// the first of that name. This engine writes it first, where it is taken
// without a search.
pugi::xml_attribute TypeAttributeOf(pugi::xml_node element, const CDrawObj::AttributesStart& start) {
  if (XmlTextIsExactly(start.firstName, "type")) return start.first;
  return element.attribute("type");
}

// The object of a "drawobj" element's type, in the blocks when given. Every
// known type is an ASCII word, matched in the attribute's own text, where a
// converted string would allocate and be case-folded for each object of the
// template; the names as this engine writes them are found before any case
// is folded.
std::unique_ptr<CDrawObj> CreateForElement(pugi::xml_node element, const CDrawObj::AttributesStart& start,
                                           VariableBlocks* blocks) {
  static_assert(XmlWordsFoldApart<kTypeNames>(), "type names are matched as written first");
  return CreateOfKind(KindOfTypeIndex(XmlWordIndex<kTypeNames>(TypeAttributeOf(element, start))), blocks);
}

}  // namespace

int DrawObjKindOfType(platform::UStringView type) {
  return KindOfTypeIndex(XmlWordIndex<kTypeNames>(type));
}

std::unique_ptr<CDrawObj> CreateDrawObject(platform::UStringView type) {
  return CreateOfKind(DrawObjKindOfType(type));
}

XmlNamesCheck ReadDrawObjectsXml(pugi::xml_node element, std::vector<std::unique_ptr<CDrawObj>>& objects,
                                 CLabelLayer* layer, bool checkNames) {
  DepthGuard guard;
  if (g_readDepth > kMaxGroupDepth) {
    for (pugi::xml_node child = XmlFirstChild(element); !XmlHandleIsEmpty(child) && !g_nestedTooDeep;
         child = XmlNextSibling(child)) {
      g_nestedTooDeep = IsDrawObjElementBelowElement(child);
    }
    if (!checkNames) return kXmlNamesUnchecked;
    return XmlTreeAttributesUnique(element) ? kXmlNamesUnique : kXmlNameRepeated;
  }
  VariableBlocks* blocks = layer != nullptr ? &layer->m_objectBlocks : nullptr;
  XmlListNamesCheck names(element, checkNames);
  // The children of a document may be declarations, which carry attributes.
  const bool belowDocument = XmlNodeType(element) == pugi::node_document;
  objects.reserve(objects.size() + kXmlListRoomAtFirst);
  for (pugi::xml_node child = XmlFirstChild(element); !XmlHandleIsEmpty(child);
       child = XmlNextSibling(child)) {
    XmlNamesCheck answer = kXmlNamesUnchecked;
    if (IsDrawObjElementBelowElement(child) && (!belowDocument || XmlNodeType(child) == pugi::node_element)) {
      // The attributes are met once: the type found, the object reads on
      // from the same start.
      const pugi::xml_attribute first = XmlFirstAttribute(child);
      const CDrawObj::AttributesStart start{first, XmlAttributeName(first)};
      if (std::unique_ptr<CDrawObj> obj = CreateForElement(child, start, blocks)) {
        obj->m_layer = layer;
        answer = static_cast<XmlNamesCheck>(obj->LoadXmlFrom(child, start));
        objects.push_back(std::move(obj));
      }
    }
    names.Child(child, answer);
  }
  return names.Answer();
}

bool TakeObjectsNestedTooDeep() {
  return std::exchange(g_nestedTooDeep, false);
}

void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const auto& obj : objects) obj->SaveXml(element.append_child("drawobj"));
}
