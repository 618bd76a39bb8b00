#include "engine/objects/draw_obj.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "engine/core/label_units.h"
#include "engine/core/xml_fields.h"
#include "engine/core/xml_helpers.h"
#include "engine/core/xml_records.h"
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
  return index < 0 ? 0 : index;
}

}  // namespace

const char16_t* RotationName(int rotation) {
  return rotation >= 1 && rotation < static_cast<int>(std::size(kRotationNames))
             ? kRotationNames[static_cast<std::size_t>(rotation)]
             : kRotationNames[0];
}

int ParseRotationName(platform::UStringView name) {
  return RotationOfIndex(XmlWordIndex<kRotationNames>(name));
}

namespace {

// The common attributes of a "drawobj" element that LoadXml reads.
enum CommonAttribute {
  kAttrId,
  kAttrName,
  kAttrLeft,
  kAttrTop,
  kAttrRight,
  kAttrBottom,
  kAttrStyle,
  kAttrHalign,
  kAttrValign,
  kAttrTpalign,
  kAttrTvalign,
  kAttrRotation,
  kCommonAttributes
};

// The names of the common attributes, in the order of CommonAttribute.
constexpr std::string_view kCommonNames[] = {"id",    "name",   "left",   "top",     "right",   "bottom",
                                             "style", "halign", "valign", "tpalign", "tvalign", "rotation"};
static_assert(std::size(kCommonNames) == kCommonAttributes);

// Every attribute of every object is looked up here, so a name is placed by
// its first two letters into a small table where at most one common
// attribute waits, and only that one is compared: a scan of the twelve
// would compare most of them, with a branch each that the processor cannot
// foresee. The multiplier spreads the twelve names over distinct slots,
// which building the table checks.
constexpr std::size_t kNameSlots = 32;
constexpr unsigned kSecondLetterWeight = 20;

// The slot of a name of at least one letter.
constexpr std::size_t NameSlot(const char* name) {
  return (static_cast<unsigned char>(name[0]) + kSecondLetterWeight * static_cast<unsigned char>(name[1])) &
         (kNameSlots - 1);
}

// The common attribute waiting in each slot, or -1.
struct CommonNameTable {
  signed char slots[kNameSlots];
};

// Places each common attribute in its slot; two in one slot stop the build.
constexpr CommonNameTable BuildCommonNameTable() {
  CommonNameTable table{};
  for (auto& slot : table.slots) slot = -1;
  for (int i = 0; i < kCommonAttributes; ++i) {
    const std::size_t slot = NameSlot(kCommonNames[i].data());
    if (table.slots[slot] >= 0) throw "two common attribute names share a slot";
    table.slots[slot] = static_cast<signed char>(i);
  }
  return table;
}
constexpr CommonNameTable kCommonNameTable = BuildCommonNameTable();

// Whether a name is exactly common attribute `Which`'s. The names are
// compared for every attribute of every object a template holds, their
// letters as constants in place.
template <std::size_t Which>
bool IsCommonName(const char* name) {
  return XmlTextIsSpelt<kCommonNames[Which].size()>(name, kCommonNames[Which]);
}

// The integer setting of an object that common attribute `Which` holds.
template <std::size_t Which>
int& IntSettingOf(CDrawObj& obj) {
  if constexpr (Which == kAttrId) {
    return obj.m_id;
  } else if constexpr (Which == kAttrLeft) {
    return obj.m_rect.left;
  } else if constexpr (Which == kAttrTop) {
    return obj.m_rect.top;
  } else if constexpr (Which == kAttrRight) {
    return obj.m_rect.right;
  } else if constexpr (Which == kAttrBottom) {
    return obj.m_rect.bottom;
  } else if constexpr (Which == kAttrStyle) {
    return obj.m_style;
  } else if constexpr (Which == kAttrHalign) {
    return obj.m_halign;
  } else if constexpr (Which == kAttrValign) {
    return obj.m_valign;
  } else if constexpr (Which == kAttrTpalign) {
    return obj.m_tpalign;
  } else {
    static_assert(Which == kAttrTvalign);
    return obj.m_tvalign;
  }
}

// What reading one attribute as a common attribute found: another name,
// the attribute read, or a common name seen before on the element.
enum class CommonRead { kOther, kRead, kRepeated };

// Reads attribute `a` as common attribute `Which`. Empty keeps an integer
// setting; text that is no number reads as 0.
template <std::size_t Which>
void ReadCommonValue(CDrawObj& obj, pugi::xml_attribute a) {
  if constexpr (Which == kAttrName) {
    obj.m_name = platform::FromUtf8(XmlAttributeValue(a));
  } else if constexpr (Which == kAttrRotation) {
    obj.m_rotation = RotationOfIndex(XmlWordIndex<kRotationNames>(a));
  } else {
    platform::AtoiUtf8InlineUnlessEmpty(XmlAttributeValue(a), IntSettingOf<Which>(obj));
  }
}

// Reads attribute `a`, named `name`, into its setting when the name is
// common attribute `Which`'s and was not seen before (`seen`: a bit per
// common attribute).
template <std::size_t Which>
CommonRead ReadCommonAttribute(CDrawObj& obj, const char* name, pugi::xml_attribute a, unsigned& seen) {
  if (!IsCommonName<Which>(name)) return CommonRead::kOther;
  constexpr unsigned bit = 1u << Which;
  if ((seen & bit) != 0) return CommonRead::kRepeated;
  seen |= bit;
  ReadCommonValue<Which>(obj, a);
  return CommonRead::kRead;
}

// Reads attribute `a`, named `name` (not empty), as the common attribute
// its name's slot holds: one jump to the code of that attribute, which
// compares the name and reads the value.
template <std::size_t... Which>
CommonRead ReadCommonAttributeOf(CDrawObj& obj, const char* name, pugi::xml_attribute a, unsigned& seen,
                                 std::index_sequence<Which...>) {
  const int which = kCommonNameTable.slots[NameSlot(name)];
  CommonRead read = CommonRead::kOther;
  ((which == static_cast<int>(Which) ? (read = ReadCommonAttribute<Which>(obj, name, a, seen), true)
                                     : false) ||
   ...);
  return read;
}

// The common attributes in the order this engine writes them, after the
// object's type.
constexpr std::size_t kWrittenOrder[] = {kAttrId,     kAttrName,   kAttrLeft,     kAttrTop,
                                         kAttrRight,  kAttrBottom, kAttrRotation, kAttrStyle,
                                         kAttrHalign, kAttrValign, kAttrTpalign,  kAttrTvalign};
static_assert(std::size(kWrittenOrder) == kCommonAttributes);

// Reads the attributes of an element from `a`, named `name`, while they
// stand in the order this engine writes them: the type (not a common
// attribute: it goes to `others`), then the common attributes, any of them
// left out. Each name is compared only with the names that may come next
// in that order, so the attributes of a file the engine wrote are found
// without a lookup. Leaves `a` and `name` at the first attribute out of
// that order, or at the end. Each common attribute stands once in the
// order, so none read here is a repeat.
template <std::size_t... Step>
void ReadInWrittenOrder(CDrawObj& obj, pugi::xml_attribute& a, const char*& name, unsigned& seen,
                        XmlNameList& others, std::index_sequence<Step...>) {
  // The next attribute; past the last, an empty one named "" (its name
  // not asked).
  const auto next = [&] {
    a = XmlNextAttribute(a);
    name = XmlAttributeName(a);
  };
  if (XmlTextIsExactly(name, "type")) {
    others.Add(name);
    next();
  }
  const auto step = [&]<std::size_t Which>() {
    if (!IsCommonName<Which>(name)) return;
    seen |= 1u << Which;
    ReadCommonValue<Which>(obj, a);
    next();
  };
  (step.template operator()<kWrittenOrder[Step]>(), ...);
}

}  // namespace

CDrawObj::CDrawObj() = default;

CDrawObj::CDrawObj(const LabelRect& rect) : m_rect(rect) {}

CDrawObj::~CDrawObj() = default;

void CDrawObj::Refresh() {
  ReloadContent();
  if (m_parentGroup != nullptr) m_parentGroup->Refresh();
}

LabelRect CDrawObj::GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* /*label*/, int /*flag*/) const {
  const platform::Rect r = RectToDevice(m_rect, dc);
  return {r.left, r.top, r.right, r.bottom};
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
  if (CDocumentContext* doc = layer.Document()) {
    CPageFormat& page = doc->PageFormat();
    copy->m_id = page.m_maxid;
    if (page.m_maxid < INT32_MAX) ++page.m_maxid;
  }
  CDrawObj* raw = copy.get();
  layer.m_objects.push_back(std::move(copy));
  return raw;
}

int CDrawObj::LoadXml(pugi::xml_node element) {
  const pugi::xml_attribute first = XmlFirstAttribute(element);
  return LoadXmlFrom(element, {first, XmlAttributeName(first)});
}

int CDrawObj::LoadXmlFrom(pugi::xml_node element, AttributesStart start) {
  const XmlNamesCheck names = ReadCommonAttributes(start);
  if (names != kXmlNamesUnique || XmlHandleIsEmpty(XmlFirstChild(element))) return names;
  return kXmlNamesUnchecked;
}

XmlNamesCheck CDrawObj::ReadCommonAttributes(AttributesStart start) {
  // One pass over the element's attributes: looking each setting up by name
  // would walk the attributes once per setting, for every object of a
  // template. A missing attribute keeps its setting, but for the rotation,
  // which is none without one; of an attribute given twice the first counts,
  // as a lookup by name finds it.
  // A common name seen before, or another name met twice, is an attribute
  // given twice.
  unsigned seen = 0;
  bool repeated = false;
  XmlNameList others;
  m_rotation = 0;
  pugi::xml_attribute first = start.first;
  const char* firstName = start.firstName;
  ReadInWrittenOrder(*this, first, firstName, seen, others, std::make_index_sequence<kCommonAttributes>{});
  // The rest, in any order, each name looked up.
  XmlEachAttribute(first, firstName, [&](pugi::xml_attribute a, const char* name) {
    // An attribute built by hand may have no name, which no common one is.
    const CommonRead read =
        name[0] == '\0'
            ? CommonRead::kOther
            : ReadCommonAttributeOf(*this, name, a, seen, std::make_index_sequence<kCommonAttributes>{});
    if (read == CommonRead::kRepeated) repeated = true;
    if (read == CommonRead::kOther) repeated |= !others.Add(name);
    return true;
  });
  if (repeated) return kXmlNameRepeated;
  return others.Full() ? kXmlNamesUnchecked : kXmlNamesUnique;
}

int CDrawObj::SaveXml(pugi::xml_node element) const {
  XmlSetAttr(element, "type", u"objbase");
  XmlSetIntAttr(element, "id", m_id);
  XmlSetAttr(element, "name", m_name);
  XmlSetIntAttr(element, "left", m_rect.left);
  XmlSetIntAttr(element, "top", m_rect.top);
  XmlSetIntAttr(element, "right", m_rect.right);
  XmlSetIntAttr(element, "bottom", m_rect.bottom);
  XmlSetAttr(element, "rotation", RotationName(m_rotation));
  XmlSetIntAttr(element, "style", m_style);
  XmlSetIntAttr(element, "halign", m_halign);
  XmlSetIntAttr(element, "valign", m_valign);
  XmlSetIntAttr(element, "tpalign", m_tpalign);
  XmlSetIntAttr(element, "tvalign", m_tvalign);
  return 0;
}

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
  m_rotation = (m_rotation + n) % 4;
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

void CDrawObj::MoveTo(const LabelRect& rect, CMVViewInfo* view) {
  if (rect == m_rect || (m_style & kStyleLocked) != 0) return;
  if (view != nullptr) view->InvalidateObject(ToDeviceRect(m_rect), true);
  m_rect = rect;
  if (view != nullptr) view->InvalidateObject(ToDeviceRect(m_rect), true);
}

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

void CDrawObj::MoveHandleTo(int n, int x, int y, int /*keyFlags*/, CMVViewInfo* view) {
  MoveTo(RectWithHandleAt(n, x, y), view);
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
  // Nearly every object shows one variable, which its list keeps in place.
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
  static const CLabelFormat format;
  return format;
}

}  // namespace

DeviceMetrics CDrawObj::MetricsOf(const platform::DeviceContext& dc) {
  return {dc.dpiX(), dc.dpiY(), 0, 0};
}

platform::Rect CDrawObj::RectToDevice(const LabelRect& rect, const DeviceMetrics* dc) const {
  const CLabelFormat* format = LabelFormat();
  if (format == nullptr) format = &DefaultLabelFormat();
  LabelRect r = rect.Normalized();
  format->RectToDevice(r.left, r.top, r.right, r.bottom, dc);
  return ToDeviceRect(r);
}

LabelSize CDrawObj::SizeToDevice(int w, int h, const DeviceMetrics* dc) const {
  const CLabelFormat* format = LabelFormat();
  if (format == nullptr) format = &DefaultLabelFormat();
  format->SizeToDevice(w, h, dc);
  return {w, h};
}

int CDrawObj::ScreenLength(const CMVViewInfo* view, int length) {
  if (view == nullptr) return length;
  platform::Rect r{0, 0, length, length};
  view->ModelToDevice(r, false);
  return r.Width();
}

int CDrawObj::QueryCapability(int capability, int detail) const {
  return QueryDocumentCapability(Document(), capability, detail);
}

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
