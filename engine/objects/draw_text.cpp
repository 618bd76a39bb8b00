// The text object's data: construction, the logical font, content through
// the display template, the view's marker, copying and comparing.
#include "engine/objects/draw_text.h"

#include "engine/data/variable.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/object_services.h"
#include "engine/objects/same_class.h"

using platform::UString;
using platform::UStringView;

// Every field keeps its default of 0 and both texts stay empty; only the kind is set, so a loader
// can fill the rest.
CDrawText::CDrawText() {
  m_kind = kText;
}

CDrawText::CDrawText(const LabelRect& rect) : CDrawObj(rect) {
  m_kind = kText;
  // m_height is in hundredths of a point, so 1000 is 10 pt.
  m_type = kTypeSingle;
  m_facename = u"Arial";
  m_charset = 1;
  m_height = 1000;
  m_bkcolor = 0xFFFFFF;
}

CDrawText::~CDrawText() = default;

// Weight and italics come from the style bits; underline and strike-out use only the low byte of
// their fields. Orientation always equals the escapement, and fields not set here keep the LogFont
// defaults.
platform::LogFont CDrawText::MakeLogFont(int escapement) const {
  platform::LogFont lf;
  lf.faceName = m_facename;
  lf.height = m_height;
  lf.width = m_fontWidth;
  lf.weight = (m_fontStyle & kFontBold) != 0 ? platform::kFwBold : platform::kFwNormal;
  lf.italic = (m_fontStyle & kFontItalic) != 0;
  lf.underline = (m_underline & 0xFF) != 0;
  lf.strikeOut = (m_steikeout & 0xFF) != 0;
  lf.charSet = static_cast<std::uint8_t>(m_charset & 0xFF);
  lf.pitchAndFamily = static_cast<std::uint8_t>(m_family & 0xFF);
  lf.escapement = escapement;
  lf.orientation = escapement;
  return lf;
}

bool CDrawText::HasLogFont(const platform::LogFont& lf, int escapement) const {
  // The fields MakeLogFont leaves at their defaults are 0; the face last.
  return lf.height == m_height && lf.width == m_fontWidth && lf.escapement == escapement &&
         lf.orientation == escapement &&
         lf.weight == ((m_fontStyle & kFontBold) != 0 ? platform::kFwBold : platform::kFwNormal) &&
         lf.italic == ((m_fontStyle & kFontItalic) != 0) && lf.underline == ((m_underline & 0xFF) != 0) &&
         lf.strikeOut == ((m_steikeout & 0xFF) != 0) &&
         lf.charSet == static_cast<std::uint8_t>(m_charset & 0xFF) && lf.outPrecision == 0 &&
         lf.clipPrecision == 0 && lf.quality == 0 &&
         lf.pitchAndFamily == static_cast<std::uint8_t>(m_family & 0xFF) &&
         platform::SameUnits(lf.faceName, m_facename);
}

// The document's own catalogue is used when its services have one; otherwise the installed outline
// faces are searched by name.
const CMVFont* CDrawText::FindFaceEntry() const {
  const CFontsEnum* fonts = ServicesOf(Document()).fonts;
  const CFontsEnum& list = fonts != nullptr ? *fonts : InstalledOutlineFaces();
  return list.FindFont(m_facename);
}

// An unlisted face counts as not printer-resident.
bool CDrawText::IsPrinterResidentFace() const {
  const CMVFont* entry = FindFaceEntry();
  return entry != nullptr && !entry->IsOutlineFont();
}

// Only a single line with a non-zero m_template goes through the display template; line blocks and
// arcs show the plain value.
UString CDrawText::GetDisplayText(int flag) {
  if (m_template != 0 && m_type == kTypeSingle)
    return ApplyTemplate(m_templtestr, CDrawObj::GetDisplayText(flag));
  return CDrawObj::GetDisplayText(flag);
}

UString CDrawText::GetLabelValue(const CLabelNo* label, int /*flag*/) {
  UString value;
  ReadLabelValue(label, value);
  return value;
}

void CDrawText::ReadLabelValue(const CLabelNo* label, UString& out) {
  CDrawObj::ReadLabelValue(label, out);
  // A display template is rare: laying the value into it may allocate.
  if (m_template != 0 && m_type == kTypeSingle) out = ApplyTemplate(m_templtestr, out);
}

// Without a page format, or with m_lang 0, no marker is shown.
int CDrawText::GetMarkerKind() const {
  const CPageFormat* page = PageFormat();
  if (page == nullptr || page->m_lang == 0) return -1;
  const bool driver = (page->m_set & CPageFormat::kSetDriverPrint) != 0;
  const bool stored = (page->m_set & CPageFormat::kSetStoredForm) != 0;
  // Marker 6 needs a stored form that is not printed through the driver, exactly one variable that
  // is a keyboard field or a serial with source 1, and a face listed as an outline font. For
  // example, one keyboard variable in a listed outline face gives 6.
  if (stored && !driver && m_variables.size() == 1) {
    const CVariable* v = m_variables.front();
    const bool field =
        v->m_kind == CVariable::kKeyboard || (v->m_kind == CVariable::kSerial && v->m_serealsrc == 1);
    if (field) {
      const CMVFont* entry = FindFaceEntry();
      if (entry != nullptr && entry->IsOutlineFont()) return 6;
    }
  }
  // Otherwise marker 2 needs a single line with alignment 3 (fit), no driver printing, and a
  // catalogue entry of font kind 1.
  if (m_type == kTypeSingle && m_align == 3 && !driver) {
    const CMVFont* entry = FindFaceEntry();
    if (entry != nullptr && entry->m_fontKind == 1) return 2;
  }
  return -1;
}

void CDrawText::DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) {
  DrawOutlinedTracker(view, dc, state);
}

void CDrawText::MoveHandleTo(int /*n*/, int /*x*/, int /*y*/, int /*keyFlags*/, CMVViewInfo* /*view*/) {}

std::unique_ptr<CDrawObj> CDrawText::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawText>(rect);
}

// The base fields are copied from any source. The text fields are copied only from another text
// object, and m_lines is not among them.
void CDrawText::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  const auto* s = dynamic_cast<const CDrawText*>(&source);
  if (s == nullptr || s == this) return;
  DrawTextFields::operator=(*s);
}

int CDrawText::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  // The shared settings first: they also tell another kind of object apart.
  if (CDrawObj::IsEqual(other) == 0) return 0;
  const auto* o = AsSameClass<CDrawText>(other);
  // A null here means the other object is not a text object, which compares unequal.
  if (o == nullptr) return 0;
  // Every stored field is compared, including the template and the face name.
  return static_cast<const DrawTextFields&>(*this) == *o ? 1 : 0;
}
