// The rectangle object's XML: its stored settings in the "rect" child of
// its "drawobj" element, one table row each.
#include "engine/core/xml_fields.h"
#include "engine/objects/draw_rect.h"

namespace {

using F = DrawRectFields;

// Names of the shapes: three free shapes, then the same kept square.
constexpr const char16_t* kShapeNames[] = {u"rect",   u"roundrect",   u"ellipse",
                                           u"square", u"roundsquare", u"circle"};
constexpr int kShapeCount = 3;

// The shape and its square flag by one name; an unknown name reads as a
// free rectangle, an unknown shape writes as a rectangle.
struct ShapeCodec {
  static bool Read(pugi::xml_attribute attribute, F& r) {
    const int index = XmlWordIndex<kShapeNames>(attribute);
    r.m_shape = index < 0 ? CDrawRect::kShapeRect : index % kShapeCount;
    r.m_square = index < 0 ? 0 : index / kShapeCount;
    return index >= 0;
  }
  static void Write(pugi::xml_node node, const char* name, const F& r) {
    const bool known = r.m_shape == CDrawRect::kShapeRoundRect || r.m_shape == CDrawRect::kShapeEllipse;
    XmlSetAttr(node, name, kShapeNames[(r.m_square != 0 ? kShapeCount : 0) + (known ? r.m_shape : 0)]);
  }
};

// The corner ellipse "w,h", read and written for rounded shapes only (the
// shape is read before it); a missing part reads as 0.
struct RoundnessCodec {
  static bool Read(pugi::xml_attribute attribute, F& r) {
    if (r.m_shape != CDrawRect::kShapeRoundRect) return false;
    const auto pair = ParseIntPair(XmlAttrText(attribute));
    r.m_roundness[0] = pair.first;
    r.m_roundness[1] = pair.second;
    return true;
  }
  static void Write(pugi::xml_node node, const char* name, const F& r) {
    if (r.m_shape == CDrawRect::kShapeRoundRect)
      XmlSetAttr(node, name, FormatIntPair(r.m_roundness[0], r.m_roundness[1]));
  }
};

// "solid" for a filled shape, no attribute for an empty one. Reading also
// clears the reserved fill word.
struct FillCodec {
  static bool Read(pugi::xml_attribute attribute, F& r) {
    r.m_fillReserved = 0;
    r.m_fill = platform::EqualsNoCase(XmlAttrText(attribute), u"solid") ? 1 : 0;
    return r.m_fill == 1;
  }
  static void Write(pugi::xml_node node, const char* name, const F& r) {
    if (r.m_fill == 1) XmlSetAttr(node, name, u"solid");
  }
};

// The fill colour, read and written for filled shapes only (the fill is
// read before it).
struct FillColourCodec {
  static bool Read(pugi::xml_attribute attribute, F& r) {
    return r.m_fill == 1 && XmlColour<&F::m_fillColor>::Read(attribute, r);
  }
  static void Write(pugi::xml_node node, const char* name, const F& r) {
    if (r.m_fill == 1) XmlColour<&F::m_fillColor>::Write(node, name, r);
  }
};

// The attributes in the order they are written.
constexpr XmlField<F> kDrawRectFields[] = {
    {"rect", "type", ShapeCodec{}},
    {"rect", "roundness", RoundnessCodec{}},
    {"rect", "linewidth", XmlInt<&F::m_lineWidth>{}},
    {"rect", "linecolor", XmlColour<&F::m_lineColor>{}},
    {"rect", "fill", FillCodec{}},
    {"rect", "fillcolor", FillColourCodec{}},
};

}  // namespace

int CDrawRect::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  ReadXmlFields<kDrawRectFields>(element, *this);
  return 0;
}

int CDrawRect::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawrect");
  WriteXmlFields(element, *this, kDrawRectFields);
  return 0;
}
