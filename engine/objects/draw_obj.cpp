#include "engine/objects/draw_obj.h"

#include <algorithm>

#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/document/label_format.h"
#include "engine/document/label_layer.h"
#include "engine/document/xml_helpers.h"

using platform::UString;

LabelRect LabelRect::Normalized() const {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

const char16_t* RotationName(int rotation) {
  switch (rotation) {
    case 1:
      return u"right";
    case 2:
      return u"invert";
    case 3:
      return u"left";
    default:
      return u"none";
  }
}

int ParseRotationName(platform::UStringView name) {
  if (platform::EqualsNoCase(name, u"right")) return 1;
  if (platform::EqualsNoCase(name, u"left")) return 3;
  if (platform::EqualsNoCase(name, u"invert")) return 2;
  return 0;
}

CDrawObj::CDrawObj() = default;

CDrawObj::CDrawObj(const LabelRect& rect) : m_rect(rect) {}

CDrawObj::~CDrawObj() = default;

void CDrawObj::Refresh() {
  ReloadContent();
  if (m_parentGroup != nullptr) m_parentGroup->Refresh();
}

LabelRect CDrawObj::GetBoundsForDC(const DeviceMetrics* dc) const {
  LabelRect r = m_rect.Normalized();
  if (m_layer != nullptr) m_layer->m_labelFormat.RectToDevice(r.left, r.top, r.right, r.bottom, dc);
  return r;
}

std::unique_ptr<CDrawObj> CDrawObj::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawObj>(rect);
}

std::unique_ptr<CDrawObj> CDrawObj::Clone() const {
  std::unique_ptr<CDrawObj> copy = NewOfSameClass(m_rect);
  copy->CopyFrom(*this);
  return copy;
}

CDrawObj* CDrawObj::CloneInto(CLabelLayer& layer) const {
  std::unique_ptr<CDrawObj> copy = Clone();
  copy->m_layer = &layer;
  if (CMVDocument* doc = layer.Document()) {
    copy->m_id = doc->m_pageFormat.m_maxid;
    if (doc->m_pageFormat.m_maxid < INT32_MAX) ++doc->m_pageFormat.m_maxid;
  }
  CDrawObj* raw = copy.get();
  layer.m_objects.push_back(std::move(copy));
  return raw;
}

int CDrawObj::LoadXml(pugi::xml_node element) {
  XmlReadIntAttr(element, "id", m_id);
  XmlReadStringAttr(element, "name", m_name);
  XmlReadIntAttr(element, "left", m_rect.left);
  XmlReadIntAttr(element, "top", m_rect.top);
  XmlReadIntAttr(element, "right", m_rect.right);
  XmlReadIntAttr(element, "bottom", m_rect.bottom);
  m_rotation = ParseRotationName(XmlAttrText(element, "rotation"));
  XmlReadIntAttr(element, "style", m_style);
  XmlReadIntAttr(element, "halign", m_halign);
  XmlReadIntAttr(element, "valign", m_valign);
  XmlReadIntAttr(element, "tpalign", m_tpalign);
  XmlReadIntAttr(element, "tvalign", m_tvalign);
  return 0;
}

int CDrawObj::SaveXml(pugi::xml_node element) const {
  XmlSetAttr(element, "type", u"objbase");
  XmlSetAttr(element, "id", FormatIntText(m_id));
  XmlSetAttr(element, "name", m_name);
  XmlSetAttr(element, "left", FormatIntText(m_rect.left));
  XmlSetAttr(element, "top", FormatIntText(m_rect.top));
  XmlSetAttr(element, "right", FormatIntText(m_rect.right));
  XmlSetAttr(element, "bottom", FormatIntText(m_rect.bottom));
  XmlSetAttr(element, "rotation", RotationName(m_rotation));
  XmlSetAttr(element, "style", FormatIntText(m_style));
  XmlSetAttr(element, "halign", FormatIntText(m_halign));
  XmlSetAttr(element, "valign", FormatIntText(m_valign));
  XmlSetAttr(element, "tpalign", FormatIntText(m_tpalign));
  XmlSetAttr(element, "tvalign", FormatIntText(m_tvalign));
  return 0;
}

void CDrawObj::Rotate(int n, int cx, int cy, const LabelRect* labelRect) {
  // 64-bit intermediates: coordinates come from templates and may be huge.
  auto clamp = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
  const long long l = m_rect.left, t = m_rect.top, r = m_rect.right, b = m_rect.bottom;
  switch (n) {
    case 1:
      m_rect = {clamp(cx + (t - cy)), clamp(cy - (r - cx)), clamp(cx + (b - cy)), clamp(cy - (l - cx))};
      break;
    case 2:
      m_rect = {clamp(2LL * cx - r), clamp(2LL * cy - b), clamp(2LL * cx - l), clamp(2LL * cy - t)};
      break;
    case 3:
      m_rect = {clamp(cx - (b - cy)), clamp(cy + (l - cx)), clamp(cx - (t - cy)), clamp(cy + (r - cx))};
      break;
    default:
      break;
  }
  m_rotation = (m_rotation + n) % 4;
  if (labelRect != nullptr && (n == 1 || n == 3)) {
    m_rect = m_rect.Normalized();
    long long d = ((static_cast<long long>(labelRect->right) - labelRect->left) -
                   (static_cast<long long>(labelRect->bottom) - labelRect->top)) /
                  2;
    if (n == 1) d = -d;
    m_rect = {clamp(m_rect.left + d), clamp(m_rect.top + d), clamp(m_rect.right + d),
              clamp(m_rect.bottom + d)};
  }
}

LabelPoint CDrawObj::GetHandlePoint(int n, int dx, int dy) const {
  const LabelRect& r = m_rect;
  const int cx = static_cast<int>((static_cast<long long>(r.left) + r.right) / 2);
  const int cy = static_cast<int>((static_cast<long long>(r.top) + r.bottom) / 2);
  switch (n) {
    case 2:
      return {cx, r.top - dy};
    case 3:
      return {r.right + dx, r.top - dy};
    case 4:
      return {r.right + dx, cy};
    case 5:
      return {r.right + dx, r.bottom + dy};
    case 6:
      return {cx, r.bottom + dy};
    case 7:
      return {r.left - dx, r.bottom + dy};
    case 8:
      return {r.left - dx, cy};
    default:
      return {r.left - dx, r.top - dy};
  }
}

bool CDrawObj::Intersects(const LabelRect& rect) const {
  LabelRect a = m_rect.Normalized(), b = rect.Normalized();
  LabelRect i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  return !i.IsEmpty();
}

bool CDrawObj::IsInsideRect(const LabelRect& rect) const {
  LabelRect a = m_rect.Normalized(), b = rect.Normalized();
  // An object of zero width or height counts as inside when its edges lie
  // within the rectangle.
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

int CDrawObj::HitTestBody(LabelPoint p) const {
  if (!IsSelectable()) return 0;
  return (p.x >= m_rect.left && p.x < m_rect.right && p.y >= m_rect.top && p.y < m_rect.bottom) ? 1 : 0;
}

void CDrawObj::MoveTo(const LabelRect& rect) {
  if (rect == m_rect || (m_style & kStyleLocked) != 0) return;
  m_rect = rect;
}

void CDrawObj::MoveHandleTo(int n, int x, int y) {
  LabelRect r = m_rect;
  switch (n) {
    case 2:
      r.top = y;
      break;
    case 3:
      r.right = x;
      r.top = y;
      break;
    case 4:
      r.right = x;
      break;
    case 5:
      r.right = x;
      r.bottom = y;
      break;
    case 6:
      r.bottom = y;
      break;
    case 7:
      r.left = x;
      r.bottom = y;
      break;
    case 8:
      r.left = x;
      break;
    default:
      r.left = x;
      r.top = y;
      break;
  }
  MoveTo(r);
}

void CDrawObj::CopyFrom(const CDrawObj& s) {
  m_kind = s.m_kind;
  m_id = s.m_id;
  m_style = s.m_style;
  m_rect = s.m_rect;
  m_layer = s.m_layer;
  m_rotation = s.m_rotation;
  m_caption = s.m_caption;
  m_halign = s.m_halign;
  m_valign = s.m_valign;
  m_tpalign = s.m_tpalign;
  m_tvalign = s.m_tvalign;
}

int CDrawObj::IsEqual(const CDrawObj& o) const {
  if (&o == this) return 1;
  return (m_kind == o.m_kind && m_style == o.m_style && m_rect == o.m_rect && m_layer == o.m_layer &&
          m_rotation == o.m_rotation && m_caption == o.m_caption && m_halign == o.m_halign &&
          m_valign == o.m_valign && m_tpalign == o.m_tpalign && m_tvalign == o.m_tvalign)
             ? 1
             : 0;
}

void CDrawObj::LinkVariable(CVariable* var) {
  m_variables.push_back(var);
  var->AddDependent(this);
}

void CDrawObj::DeleteWithVariables(std::unique_ptr<CDrawObj> obj) {
  if (!obj) return;
  for (CVariable* var : obj->m_variables) {
    if (var->RemoveDependent(obj.get()) && var->Document() != nullptr) var->Document()->RemoveVariable(var);
  }
  obj->m_variables.clear();
  // Children of a group go the same way.
  if (auto* children = obj->ChildObjects()) {
    std::vector<std::unique_ptr<CDrawObj>> taken = std::move(*children);
    children->clear();
    for (auto& child : taken) DeleteWithVariables(std::move(child));
  }
}
