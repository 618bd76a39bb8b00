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

// The kind of a type name that is all ASCII, compared without regard to
// ASCII case (which is all the case folding an ASCII text can have); 0 for
// none.
int KindOfAsciiType(const char* text) {
  for (const auto& entry : kFactoryTable) {
    std::size_t i = 0;
    for (; text[i] != '\0' && entry.type[i] != u'\0'; ++i) {
      char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (static_cast<char16_t>(c) != entry.type[i]) break;
    }
    if (text[i] == '\0' && entry.type[i] == u'\0') return entry.kind;
  }
  return 0;
}

// Whether a text holds only ASCII characters.
bool IsAscii(const char* text) {
  for (; *text != '\0'; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

// The object of a "drawobj" element's type. Every known type is an ASCII
// word, matched here in the attribute's own text, where a converted string
// would allocate and be case-folded for each object of the template; other
// text takes the full conversion.
std::unique_ptr<CDrawObj> CreateForElement(pugi::xml_node element) {
  const char* text = element.attribute("type").value();
  if (IsAscii(text)) return CreateOfKind(KindOfAsciiType(text));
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
  return CreateOfKind(DrawObjKindOfType(type));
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
