// The text object's data: construction, the logical font, content through
// the display template, the view's marker, copying, comparing and the
// "text" and "font" elements of its XML.
#include "engine/objects/draw_text.h"

#include "engine/data/variable.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/object_services.h"

using platform::UString;
using platform::UStringView;

CDrawText::CDrawText() {
  m_kind = kText;
}

CDrawText::CDrawText(const LabelRect& rect) : CDrawObj(rect) {
  m_kind = kText;
  m_type = kTypeSingle;
  m_facename = u"Arial";
  m_charset = 1;
  m_height = 1000;
  m_bkcolor = 0xFFFFFF;
}

CDrawText::~CDrawText() = default;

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

const CMVFont* CDrawText::FindFaceEntry() const {
  const CFontsEnum* fonts = ServicesOf(Document()).fonts;
  const CFontsEnum& list = fonts != nullptr ? *fonts : InstalledOutlineFaces();
  const int index = list.FindFontIndex(m_facename);
  return index >= 0 ? list.Fonts()[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CDrawText::IsPrinterResidentFace() const {
  const CMVFont* entry = FindFaceEntry();
  return entry != nullptr && !entry->IsOutlineFont();
}

UString CDrawText::GetDisplayText(int flag) {
  UString value = CDrawObj::GetDisplayText(flag);
  if (m_template != 0 && m_type == kTypeSingle) return ApplyTemplate(m_templtestr, value);
  return value;
}

UString CDrawText::GetLabelValue(const CLabelNo* label, int flag) {
  UString value = CDrawObj::GetLabelValue(label, flag);
  if (m_template != 0 && m_type == kTypeSingle) return ApplyTemplate(m_templtestr, value);
  return value;
}

int CDrawText::GetMarkerKind() const {
  const CPageFormat* page = PageFormat();
  if (page == nullptr || page->m_lang == 0) return -1;
  const bool driver = (page->m_set & CPageFormat::kSetDriverPrint) != 0;
  const bool stored = (page->m_set & CPageFormat::kSetStoredForm) != 0;
  if (stored && !driver && m_variables.size() == 1) {
    const CVariable* v = m_variables.front();
    const bool field =
        v->m_kind == CVariable::kKeyboard || (v->m_kind == CVariable::kSerial && v->m_serealsrc == 1);
    if (field) {
      const CMVFont* entry = FindFaceEntry();
      if (entry != nullptr && entry->IsOutlineFont()) return 6;
    }
  }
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

void CDrawText::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  const auto* s = dynamic_cast<const CDrawText*>(&source);
  if (s == nullptr || s == this) return;
  m_type = s->m_type;
  m_textWidth = s->m_textWidth;
  m_align = s->m_align;
  m_cut = s->m_cut;
  m_spactype = s->m_spactype;
  m_spacing = s->m_spacing;
  m_charextra = s->m_charextra;
  m_template = s->m_template;
  m_templtestr = s->m_templtestr;
  m_facename = s->m_facename;
  m_fontStyle = s->m_fontStyle;
  m_charset = s->m_charset;
  m_height = s->m_height;
  m_fontWidth = s->m_fontWidth;
  m_italic = s->m_italic;
  m_steikeout = s->m_steikeout;
  m_underline = s->m_underline;
  m_family = s->m_family;
  m_color = s->m_color;
  m_bkcolor = s->m_bkcolor;
  m_circr = s->m_circr;
  m_circradian = s->m_circradian;
  m_circstart = s->m_circstart;
  m_circtw = s->m_circtw;
  m_circway = s->m_circway;
}

int CDrawText::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  const auto* o = dynamic_cast<const CDrawText*>(&other);
  if (o == nullptr || CDrawObj::IsEqual(other) == 0) return 0;
  const bool same =
      m_type == o->m_type && m_textWidth == o->m_textWidth && m_align == o->m_align && m_cut == o->m_cut &&
      m_spactype == o->m_spactype && m_spacing == o->m_spacing && m_charextra == o->m_charextra &&
      m_template == o->m_template && m_templtestr == o->m_templtestr && m_facename == o->m_facename &&
      m_fontStyle == o->m_fontStyle && m_charset == o->m_charset && m_height == o->m_height &&
      m_fontWidth == o->m_fontWidth && m_italic == o->m_italic && m_steikeout == o->m_steikeout &&
      m_underline == o->m_underline && m_family == o->m_family && m_color == o->m_color &&
      m_bkcolor == o->m_bkcolor && m_circr == o->m_circr && m_circradian == o->m_circradian &&
      m_circstart == o->m_circstart && m_circtw == o->m_circtw && m_circway == o->m_circway;
  return same ? 1 : 0;
}

int CDrawText::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  if (pugi::xml_node text = element.child("text")) {
    XmlReadIntAttr(text, "type", m_type);
    XmlReadIntAttr(text, "width", m_textWidth);
    XmlReadIntAttr(text, "align", m_align);
    XmlReadIntAttr(text, "cut", m_cut);
    XmlReadIntAttr(text, "spactype", m_spactype);
    XmlReadIntAttr(text, "spacing", m_spacing);
    XmlReadIntAttr(text, "charextra", m_charextra);
    XmlReadIntAttr(text, "template", m_template);
    XmlReadStringAttr(text, "templtestr", m_templtestr);
    XmlReadIntAttr(text, "circr", m_circr);
    XmlReadIntAttr(text, "circradian", m_circradian);
    XmlReadIntAttr(text, "circstart", m_circstart);
    XmlReadIntAttr(text, "circtw", m_circtw);
    XmlReadIntAttr(text, "circway", m_circway);
  }
  if (pugi::xml_node font = element.child("font")) {
    XmlReadStringAttr(font, "facename", m_facename);
    XmlReadIntAttr(font, "style", m_fontStyle);
    XmlReadIntAttr(font, "charset", m_charset);
    XmlReadIntAttr(font, "height", m_height);
    XmlReadIntAttr(font, "width", m_fontWidth);
    XmlReadIntAttr(font, "italic", m_italic);
    XmlReadIntAttr(font, "steikeout", m_steikeout);
    XmlReadIntAttr(font, "underline", m_underline);
    XmlReadIntAttr(font, "family", m_family);
    // One working text serves both colours, so a missing background colour
    // takes the text colour's value.
    UString colour;
    XmlReadStringAttr(font, "color", colour);
    m_color = ParseRgbColor(colour);
    XmlReadStringAttr(font, "bkcolor", colour);
    m_bkcolor = ParseRgbColor(colour);
  }
  return 0;
}

int CDrawText::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawtext");
  pugi::xml_node text = ObjectDataElement(element, "text");
  XmlSetAttr(text, "type", FormatIntText(m_type));
  XmlSetAttr(text, "width", FormatIntText(m_textWidth));
  XmlSetAttr(text, "align", FormatIntText(m_align));
  XmlSetAttr(text, "cut", FormatIntText(m_cut));
  XmlSetAttr(text, "spactype", FormatIntText(m_spactype));
  XmlSetAttr(text, "spacing", FormatIntText(m_spacing));
  XmlSetAttr(text, "charextra", FormatIntText(m_charextra));
  XmlSetAttr(text, "template", FormatIntText(m_template));
  XmlSetAttr(text, "templtestr", m_templtestr);
  XmlSetAttr(text, "circr", FormatIntText(m_circr));
  XmlSetAttr(text, "circradian", FormatIntText(m_circradian));
  XmlSetAttr(text, "circstart", FormatIntText(m_circstart));
  XmlSetAttr(text, "circtw", FormatIntText(m_circtw));
  XmlSetAttr(text, "circway", FormatIntText(m_circway));
  pugi::xml_node font = ObjectDataElement(element, "font");
  XmlSetAttr(font, "facename", m_facename);
  XmlSetAttr(font, "style", FormatIntText(m_fontStyle));
  XmlSetAttr(font, "charset", FormatIntText(m_charset));
  XmlSetAttr(font, "height", FormatIntText(m_height));
  XmlSetAttr(font, "width", FormatIntText(m_fontWidth));
  XmlSetAttr(font, "italic", FormatIntText(m_italic));
  XmlSetAttr(font, "steikeout", FormatIntText(m_steikeout));
  XmlSetAttr(font, "underline", FormatIntText(m_underline));
  XmlSetAttr(font, "family", FormatIntText(m_family));
  XmlSetAttr(font, "color", FormatRgbColor(m_color));
  XmlSetAttr(font, "bkcolor", FormatRgbColor(m_bkcolor));
  return 0;
}
