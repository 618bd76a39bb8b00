/*
 * Implements the base label object: rectangle helpers, rotation names, cloning into a layer, the
 * common XML attributes, quarter-turn rotation, handle geometry and hit testing, copying and
 * comparison, variable links, unit conversion and the selection marks. An object reaches its
 * document, label format and page format only through m_layer, so each of those lookups answers
 * null, or a default format or resolution, when the object has no layer. Clone builds an object
 * with NewOfSameClass and then fills it with CopyFrom, so a subclass must override both to carry
 * its own fields. Drawing the tracker asks the virtual GetHandleCount and GetHandlePoint, so a
 * subclass with fewer handles needs no tracker of its own.
 */
#include "engine/objects/draw_obj.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "engine/core/label_units.h"
#include "engine/core/xml_fields.h"
#include "engine/core/xml_helpers.h"
#include "engine/data/variable.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/objects/label_layer.h"
#include "engine/objects/marker_glyphs.h"
#include "engine/objects/object_services.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"
#include "platform/text/decimal_inline.h"

using platform::UString;

LabelRect LabelRect::Normalized() const {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The difference is taken in 64 bits, so edges far apart, such as -2e9 and 2e9, cannot overflow
// before SaturateToInt brings the result back to int.
int LabelRect::Width() const {
  return platform::SaturateToInt(static_cast<long long>(right) - left);
}

int LabelRect::Height() const {
  return platform::SaturateToInt(static_cast<long long>(bottom) - top);
}

namespace {

// The rotation names, each at the index of its quarter-turn code.
constexpr const char16_t* kRotationNames[] = {u"none", u"right", u"invert", u"left"};

// The quarter-turn code of a rotation name's index; 0 for none (-1).
int RotationOfIndex(int index) {
  // kRotationNames is ordered by code, so a found name's index is its code; an unmatched name (-1)
  // becomes 0.
  return index < 0 ? 0 : index;
}

}  // namespace

// Only codes 1 to 3 pick their own name; 0, negatives and anything from 4 up all give "none".
const char16_t* RotationName(int rotation) {
  return rotation >= 1 && rotation < static_cast<int>(std::size(kRotationNames))
             ? kRotationNames[static_cast<std::size_t>(rotation)]
             : kRotationNames[0];
}

int ParseRotationName(platform::UStringView name) {
  return RotationOfIndex(XmlWordIndex<kRotationNames>(name));
}

CDrawObj::CDrawObj() = default;

CDrawObj::CDrawObj(const LabelRect& rect) : m_rect(rect) {}

CDrawObj::~CDrawObj() = default;

// Each level reloads and then passes the call to its parent, so nested groups refresh from the
// innermost outward.
void CDrawObj::Refresh() {
  ReloadContent();
  if (m_parentGroup != nullptr) m_parentGroup->Refresh();
}

// The base ignores the label and flag; RectToDevice normalises, so a reversed m_rect still gives
// ordered device edges.
LabelRect CDrawObj::GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* /*label*/, int /*flag*/) const {
  const platform::Rect r = RectToDevice(m_rect, dc);
  return {r.left, r.top, r.right, r.bottom};
}

std::unique_ptr<CDrawObj> CDrawObj::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawObj>(rect);
}

// The copy starts from this rectangle and CopyFrom then overwrites it along with the other common
// fields.
std::unique_ptr<CDrawObj> CDrawObj::Clone() const {
  std::unique_ptr<CDrawObj> copy = NewOfSameClass(m_rect);
  copy->CopyFrom(*this);
  return copy;
}

// The copy takes the counter's current value as its id before the counter grows; at INT32_MAX the
// counter stops, so later copies share that id. Without a document the copy keeps the source's id
// from CopyFrom.
CDrawObj* CDrawObj::CloneInto(CLabelLayer& layer) const {
  std::unique_ptr<CDrawObj> copy = Clone();
  copy->m_layer = &layer;
  if (CDocumentContext* doc = layer.Document()) {
    CPageFormat& page = doc->PageFormat();
    copy->m_id = page.m_maxid;
    if (page.m_maxid < INT32_MAX) ++page.m_maxid;
  }
  CDrawObj* raw = copy.get();
  layer.m_objects.push_back(std::move(copy));
  return raw;
}

namespace {

// A side of an object's extent, a decimal integer; a missing attribute
// keeps it.
template <int LabelRect::*Side>
struct XmlRectSide {
  // The field reader leaves the side as it was when the attribute is missing.
  static constexpr bool kKeepsValueWhenAbsent = true;
  static bool Read(pugi::xml_attribute attribute, CDrawObj& obj) {
    return XmlReadIntAttr(attribute, obj.m_rect.*Side);
  }
  static void Write(pugi::xml_node node, const char* name, const CDrawObj& obj) {
    XmlSetIntAttr(node, name, obj.m_rect.*Side);
  }
};

using O = CDrawObj;

// The common attributes LoadXml reads and SaveXml writes; the rotation is
// none without its attribute.
constexpr XmlField<CDrawObj> kCommonFields[] = {
    {nullptr, "id", XmlInt<&O::m_id>{}},
    {nullptr, "name", XmlText<&O::m_name>{}},
    {nullptr, "left", XmlRectSide<&LabelRect::left>{}},
    {nullptr, "top", XmlRectSide<&LabelRect::top>{}},
    {nullptr, "right", XmlRectSide<&LabelRect::right>{}},
    {nullptr, "bottom", XmlRectSide<&LabelRect::bottom>{}},
    {nullptr, "rotation", XmlWord<&O::m_rotation, kRotationNames>{}},
    {nullptr, "style", XmlInt<&O::m_style>{}},
    {nullptr, "halign", XmlInt<&O::m_halign>{}},
    {nullptr, "valign", XmlInt<&O::m_valign>{}},
    {nullptr, "tpalign", XmlInt<&O::m_tpalign>{}},
    {nullptr, "tvalign", XmlInt<&O::m_tvalign>{}},
};

}  // namespace

// The same table drives SaveXml, so names and order always agree; the result is 0 whatever was
// read.
int CDrawObj::LoadXml(pugi::xml_node element) {
  ReadXmlFields<kCommonFields>(element, *this);
  return 0;
}

// A subclass calls this first and then sets its own "type", as CDrawLine does.
int CDrawObj::SaveXml(pugi::xml_node element) const {
  XmlSetAttr(element, "type", u"objbase");
  WriteXmlFields(element, *this, kCommonFields);
  return 0;
}

// Each point maps as (x, y) -> (cx + (y - cy), cy - (x - cx)) for n = 1. Example with cx = cy = 0
// and rect {10, 20, 30, 60}: the result is {20, -30, 60, -10}, 40 wide and 20 high, so width and
// height swap.
void CDrawObj::Rotate(int n, int cx, int cy, const LabelRect* labelRect) {
  // 64-bit intermediates: coordinates come from templates and may be huge.
  const long long l = m_rect.left, t = m_rect.top, r = m_rect.right, b = m_rect.bottom;
  switch (n) {
    case 1:
      m_rect = {platform::SaturateToInt(cx + (t - cy)), platform::SaturateToInt(cy - (r - cx)),
                platform::SaturateToInt(cx + (b - cy)), platform::SaturateToInt(cy - (l - cx))};
      break;
    case 2:
      m_rect = {platform::SaturateToInt(2LL * cx - r), platform::SaturateToInt(2LL * cy - b),
                platform::SaturateToInt(2LL * cx - l), platform::SaturateToInt(2LL * cy - t)};
      break;
    case 3:
      m_rect = {platform::SaturateToInt(cx - (b - cy)), platform::SaturateToInt(cy + (l - cx)),
                platform::SaturateToInt(cx - (t - cy)), platform::SaturateToInt(cy + (r - cx))};
      break;
    default:
      break;
  }
  // The count wraps at 4: rotation 3 turned by 2 becomes 1. A value of n outside 1 to 3 leaves the
  // rectangle but still adds n.
  m_rotation = (m_rotation + n) % 4;
  // Example: a label 1000 wide and 600 high gives d = 200; n = 3 shifts both axes by +200 and n =
  // 1 by -200.
  if (labelRect != nullptr && (n == 1 || n == 3)) {
    m_rect = m_rect.Normalized();
    long long d = ((static_cast<long long>(labelRect->right) - labelRect->left) -
                   (static_cast<long long>(labelRect->bottom) - labelRect->top)) /
                  2;
    if (n == 1) d = -d;
    m_rect = {platform::SaturateToInt(m_rect.left + d), platform::SaturateToInt(m_rect.top + d),
              platform::SaturateToInt(m_rect.right + d), platform::SaturateToInt(m_rect.bottom + d)};
  }
}

// The handles run clockwise from the top-left corner (1) through the top middle (2) to the left
// middle (8); any n outside 2 to 8 answers handle 1. The centre is summed in 64 bits so left +
// right cannot overflow.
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

// The overlap must have positive width and height, so edges that only touch do not intersect:
// {0,0,10,10} and {10,0,20,10} give {10,0,10,10}, which is empty.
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

// The stored rectangle is tested as it is: right and bottom are exclusive, and a reversed
// rectangle contains no point.
int CDrawObj::HitTestBody(LabelPoint p) const {
  if (!IsSelectable()) return 0;
  return (p.x >= m_rect.left && p.x < m_rect.right && p.y >= m_rect.top && p.y < m_rect.bottom) ? 1 : 0;
}

// An unchanged rectangle returns early, with no repaint. The old area is invalidated before the
// assignment and the new one after, so both the vacated and the covered pixels are redrawn.
void CDrawObj::MoveTo(const LabelRect& rect, CMVViewInfo* view) {
  if (rect == m_rect || (m_style & kStyleLocked) != 0) return;
  if (view != nullptr) view->InvalidateObject(ToDeviceRect(m_rect), true);
  m_rect = rect;
  if (view != nullptr) view->InvalidateObject(ToDeviceRect(m_rect), true);
}

// No normalisation is done, so dragging an edge past the opposite one leaves the rectangle
// reversed.
LabelRect CDrawObj::RectWithHandleAt(int n, int x, int y) const {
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
  return r;
}

// The lock check and the repaint come from MoveTo; the key flags are ignored here.
void CDrawObj::MoveHandleTo(int n, int x, int y, int /*keyFlags*/, CMVViewInfo* view) {
  MoveTo(RectWithHandleAt(n, x, y), view);
}

// The layer pointer is copied too, so a copy points to the source's layer until CloneInto replaces
// it.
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

// The id and name are not compared, so two objects that differ only in those count as equal.
int CDrawObj::IsEqual(const CDrawObj& o) const {
  if (&o == this) return 1;
  return (m_kind == o.m_kind && m_style == o.m_style && m_rect == o.m_rect && m_layer == o.m_layer &&
          m_rotation == o.m_rotation && m_caption == o.m_caption && m_halign == o.m_halign &&
          m_valign == o.m_valign && m_tpalign == o.m_tpalign && m_tvalign == o.m_tvalign)
             ? 1
             : 0;
}

// No check for a variable already linked: linking it twice stores it twice.
void CDrawObj::LinkVariable(CVariable* var) {
  // Nearly every object shows one variable, which its list keeps in place.
  m_variables.push_back(var);
  var->AddDependent(this);
}

// The children are moved out first, so the group's own list is empty while each child is deleted.
// The object itself is destroyed when obj goes out of scope at the end.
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

// Example: {5,5,5,9} is empty, so uniting it with {0,0,10,10} returns {0,0,10,10} unchanged.
LabelRect UnionRect(const LabelRect& a, const LabelRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? LabelRect{} : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

CDocumentContext* CDrawObj::Document() const {
  return m_layer != nullptr ? m_layer->m_document : nullptr;
}

const CLabelFormat* CDrawObj::LabelFormat() const {
  return m_layer != nullptr ? &m_layer->m_labelFormat : nullptr;
}

// The label format's own page format takes precedence over the document's.
const CPageFormat* CDrawObj::PageFormat() const {
  if (m_layer == nullptr) return nullptr;
  if (m_layer->m_labelFormat.m_pageFormat != nullptr) return m_layer->m_labelFormat.m_pageFormat;
  return m_layer->m_document != nullptr ? &m_layer->m_document->PageFormat() : nullptr;
}

void CDrawObj::PageDpi(int& dpiX, int& dpiY) const {
  const CPageFormat* page = PageFormat();
  dpiX = page != nullptr ? page->m_dpix : 600;
  dpiY = page != nullptr ? page->m_dpiy : 600;
}

namespace {

// A label format for objects that have no layer (being built, or in a
// clipboard): the default format at the default resolution.
const CLabelFormat& DefaultLabelFormat() {
  // Built once on first use and shared by every object without a layer.
  static const CLabelFormat format;
  return format;
}

}  // namespace

// Only the resolution is taken; the other two fields stay 0.
DeviceMetrics CDrawObj::MetricsOf(const platform::DeviceContext& dc) {
  return {dc.dpiX(), dc.dpiY(), 0, 0};
}

// Normalised before conversion, so the device rectangle is ordered even for a reversed stored one.
platform::Rect CDrawObj::RectToDevice(const LabelRect& rect, const DeviceMetrics* dc) const {
  const CLabelFormat* format = LabelFormat();
  if (format == nullptr) format = &DefaultLabelFormat();
  LabelRect r = rect.Normalized();
  format->RectToDevice(r.left, r.top, r.right, r.bottom, dc);
  return ToDeviceRect(r);
}

// The format converts its copies of w and h in place; the caller's values are not touched.
LabelSize CDrawObj::SizeToDevice(int w, int h, const DeviceMetrics* dc) const {
  const CLabelFormat* format = LabelFormat();
  if (format == nullptr) format = &DefaultLabelFormat();
  format->SizeToDevice(w, h, dc);
  return {w, h};
}

// Without a view the length comes back unchanged, still in 0.01 mm.
int CDrawObj::ScreenLength(const CMVViewInfo* view, int length) {
  if (view == nullptr) return length;
  platform::Rect r{0, 0, length, length};
  view->ModelToDevice(r, false);
  return r.Width();
}

int CDrawObj::QueryCapability(int capability, int detail) const {
  return QueryDocumentCapability(Document(), capability, detail);
}

// Example: mode 1 on an upright object flips left to right, so in a bitmap 100 wide column 0 lands
// at 99. Turned a quarter, the same mode flips top to bottom. Modes 0 and 3 return the bitmap
// untouched.
void CDrawObj::ApplyMirrorMode(platform::MonoBitmap& bitmap) const {
  const int mirror = MirrorMode();
  if ((mirror != 1 && mirror != 2) || bitmap.empty()) return;
  const bool sideways = m_rotation == 1 || m_rotation == 3;
  const bool horizontal = mirror == 1 ? !sideways : sideways;
  platform::MonoBitmap turned(bitmap.width(), bitmap.height());
  const int w = bitmap.width(), h = bitmap.height();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (bitmap.IsDark(x, y)) turned.SetDark(horizontal ? w - 1 - x : x, horizontal ? y : h - 1 - y);
    }
  }
  bitmap = std::move(turned);
}

// The outline goes first so the handles paint over it; the pen and brush are restored. The base
// tracker is called by its qualified name, so an override of DrawTracker is not entered again.
void CDrawObj::DrawOutlinedTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) {
  if (view != nullptr && state >= 2 && state <= 4) {
    platform::Rect r = ToDeviceRect(m_rect);
    view->ModelToDevice(r, false);
    const platform::ColorRef color =
        (m_style & kStyleNotPrinted) != 0 ? platform::Rgb(0xA0, 0xA0, 0xA0) : platform::Rgb(0xFF, 0, 0);
    platform::Pen old = dc.SelectPen({platform::PenStyle::kDot, 1, color});
    platform::Brush oldBrush = dc.SelectBrush(platform::Brush::Null());
    dc.Rectangle(r.left, r.top, r.right, r.bottom);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(old);
  }
  CDrawObj::DrawTracker(view, dc, state);
}

// An existing child is reused, so repeated calls never add a second element of the same name.
pugi::xml_node ObjectDataElement(pugi::xml_node drawobj, const char* name) {
  pugi::xml_node child = drawobj.child(name);
  if (!child) child = drawobj.append_child(name);
  return child;
}

platform::UniqueBitmap CDrawObj::RenderBitmap(const CLabelNo* /*label*/, int /*flag*/) {
  return nullptr;
}

void CDrawObj::Draw(platform::DeviceContext& /*dc*/, const CMVViewInfo* /*view*/) {}

void CDrawObj::DrawOutput(platform::DeviceContext& /*dc*/, const CLabelNo* /*label*/,
                          platform::Point /*offset*/, bool /*preview*/) {}

// The handle count is virtual, so a line draws only its two handles. An inverted 7 x 7 square
// vanishes when the same state is drawn again over it.
void CDrawObj::DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) {
  if (view == nullptr) return;
  if (state >= 2 && state <= 4) {
    for (int n = 1; n <= GetHandleCount(); ++n) {
      const LabelPoint p = GetHandlePoint(n, 0, 0);
      platform::Rect handle = {p.x, p.y, p.x, p.y};
      view->ModelToDevice(handle, false);
      const int x = handle.left, y = handle.top;
      if (state == 3) {
        dc.FillSolidRect({x - 3, y - 3, x + 3, y + 3}, platform::Rgb(0, 0, 0xFF));
      } else {
        dc.PatBlt(x - 3, y - 3, 7, 7, platform::RasterOp::kDstInvert);
      }
    }
  }
  const int marker = GetMarkerKind();
  // view is known non-null here from the early return; the glyph sits at the rectangle's top-left
  // device corner.
  if (marker >= 0) {
    platform::Rect r = ToDeviceRect(m_rect);
    view->ModelToDevice(r, false);
    DrawMarkerGlyph(dc, r.left, r.top, marker);
  }
}

void CDrawObj::DrawFocusRect(const CMVViewInfo* view, platform::DeviceContext& dc, int /*unused*/) {
  if (view == nullptr) return;
  platform::Rect r = ToDeviceRect(m_rect);
  view->ModelToDevice(r, false);
  // Grown 3 pixels outward so the frame clears the object's own edge.
  r.Inflate(3, 3);
  platform::Pen old = dc.SelectPen({platform::PenStyle::kDot, 3, platform::Rgb(0xFF, 0x80, 0)});
  platform::Brush oldBrush = dc.SelectBrush(platform::Brush::Null());
  dc.Rectangle(r.left, r.top, r.right, r.bottom);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(old);
}

LabelRect CDrawObj::GetHandleRect(int n, const CMVViewInfo* view) const {
  LabelPoint p = GetHandlePoint(n, 3, 3);
  const ViewSettings& s = view != nullptr ? view->settings() : EngineViewSettings();
  const int zoom = view != nullptr ? view->zoom : 100;
  const int hw = units::ScreenToHimetric(3, s.screenDpiX, zoom);
  const int hh = units::ScreenToHimetric(3, s.screenDpiY, zoom);
  return {p.x - hw, p.y - hh, p.x + hw, p.y + hh};
}

// Opposite handles resize along the same axis, so they share a cursor.
int CDrawObj::GetHandleCursor(int n) const {
  switch (n) {
    case 2:
    case 6:
      return kCursorSizeNS;
    case 3:
    case 7:
      return kCursorSizeNESW;
    case 4:
    case 8:
      return kCursorSizeWE;
    default:
      return kCursorSizeNWSE;
  }
}

// Handles are tried from 1 upward and the first square holding the point wins where squares
// overlap on a small object.
int CDrawObj::HitTest(LabelPoint point, const CMVViewInfo* view, bool handles) const {
  if (!IsSelectable()) return 0;
  if (handles) {
    for (int n = 1; n <= GetHandleCount(); ++n) {
      LabelRect r = GetHandleRect(n, view);
      if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return n;
    }
    return 0;
  }
  return HitTestBody(point);
}
