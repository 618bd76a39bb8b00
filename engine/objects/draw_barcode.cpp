// The barcode object's data: construction with its defaults, copying,
// comparison and its four child elements of the "drawobj" element.
#include "engine/objects/draw_barcode.h"

#include "engine/document/xml_helpers.h"

using platform::UString;

namespace {

// One stored integer setting: its attribute name and the field it fills.
struct IntField {
  const char* name;
  int CDrawBarcode::*field;
};

// The attributes of each child element in the order they are written.
// "readx" stands before "ready" in the file.
constexpr IntField kBarcodeInts[] = {
    {"btype", &CDrawBarcode::m_btype},         {"barwidth", &CDrawBarcode::m_barwidth},
    {"charextra", &CDrawBarcode::m_charextra}, {"gapwidth", &CDrawBarcode::m_gapwidth},
    {"radio", &CDrawBarcode::m_radio},         {"wide", &CDrawBarcode::m_wide},
    {"reduction", &CDrawBarcode::m_reduction}, {"high", &CDrawBarcode::m_high},
    {"readable", &CDrawBarcode::m_readable},   {"ralign", &CDrawBarcode::m_ralign},
    {"rcolgap", &CDrawBarcode::m_rcolgap},     {"readx", &CDrawBarcode::m_readx},
    {"ready", &CDrawBarcode::m_ready},         {"templet", &CDrawBarcode::m_templet},
};

// "font" between "facename" and the two colours.
constexpr IntField kFontInts[] = {
    {"style", &CDrawBarcode::m_fontStyle},     {"charset", &CDrawBarcode::m_charset},
    {"height", &CDrawBarcode::m_height},       {"width", &CDrawBarcode::m_width},
    {"italic", &CDrawBarcode::m_italic},       {"steikeout", &CDrawBarcode::m_steikeout},
    {"underline", &CDrawBarcode::m_underline}, {"family", &CDrawBarcode::m_family},
};

constexpr IntField kOptionInts[] = {
    {"check", &CDrawBarcode::m_check},
    {"stchar", &CDrawBarcode::m_stchar},
    {"fullascii", &CDrawBarcode::m_fullascii},
    {"c128codeset", &CDrawBarcode::m_c128codeset},
    {"c128ean", &CDrawBarcode::m_c128ean},
    {"codabarschar", &CDrawBarcode::m_codabarschar},
    {"codabarechar", &CDrawBarcode::m_codabarechar},
    {"c25schar", &CDrawBarcode::m_c25schar},
    {"c25echar", &CDrawBarcode::m_c25echar},
    {"eanaddon", &CDrawBarcode::m_eanaddon},
    {"itf14bar", &CDrawBarcode::m_itf14bar},
    {"itf14barwidth", &CDrawBarcode::m_itf14barwidth},
    {"itf14barspace", &CDrawBarcode::m_itf14barspace},
    {"itf14check", &CDrawBarcode::m_itf14check},
    {"rsstype", &CDrawBarcode::m_rsstype},
    {"rssseph", &CDrawBarcode::m_rssseph},
    {"rsssegr", &CDrawBarcode::m_rsssegr},
    {"rsshold", &CDrawBarcode::m_rsshold},
};

// "baroption2" up to "hskey", then after it.
constexpr IntField kOption2IntsBeforeKey[] = {
    {"p417cols", &CDrawBarcode::m_p417cols}, {"p4172rows", &CDrawBarcode::m_p4172rows},
    {"p417ecc", &CDrawBarcode::m_p417ecc},   {"p417t", &CDrawBarcode::m_p417t},
    {"qrecc", &CDrawBarcode::m_qrecc},       {"dmbw", &CDrawBarcode::m_dmbw},
    {"mxsize", &CDrawBarcode::m_mxsize},     {"mxmode", &CDrawBarcode::m_mxmode},
    {"hsecc", &CDrawBarcode::m_hsecc},       {"hsencrypt", &CDrawBarcode::m_hsencrypt},
};
constexpr IntField kOption2IntsAfterKey[] = {
    {"hsver", &CDrawBarcode::m_hsver},       {"codepage", &CDrawBarcode::m_codepage},
    {"stdisx", &CDrawBarcode::m_stdisx},     {"stdisy", &CDrawBarcode::m_stdisy},
    {"stdot", &CDrawBarcode::m_stdot},       {"width2d", &CDrawBarcode::m_width2d},
    {"height2d", &CDrawBarcode::m_height2d},
};

template <std::size_t N>
void WriteInts(pugi::xml_node element, const CDrawBarcode& obj, const IntField (&fields)[N]) {
  for (const IntField& f : fields) XmlSetAttr(element, f.name, FormatIntText(obj.*(f.field)));
}

template <std::size_t N>
void ReadInts(pugi::xml_node element, CDrawBarcode& obj, const IntField (&fields)[N]) {
  for (const IntField& f : fields) XmlReadIntAttr(element, f.name, obj.*(f.field));
}

// Every integer field of the object, for copying and comparing.
template <typename Fn>
void ForEachIntField(Fn fn) {
  for (const IntField& f : kBarcodeInts) fn(f);
  for (const IntField& f : kFontInts) fn(f);
  fn(IntField{"color", &CDrawBarcode::m_color});
  fn(IntField{"bkcolor", &CDrawBarcode::m_bkcolor});
  for (const IntField& f : kOptionInts) fn(f);
  for (const IntField& f : kOption2IntsBeforeKey) fn(f);
  for (const IntField& f : kOption2IntsAfterKey) fn(f);
}

}  // namespace

CDrawBarcode::CDrawBarcode() {
  InitDefaults();
}

CDrawBarcode::CDrawBarcode(const LabelRect& rect) : CDrawObj(rect) {
  InitDefaults();
}

CDrawBarcode::~CDrawBarcode() = default;

void CDrawBarcode::InitDefaults() {
  m_kind = kBarcode;
  m_symbol.reset();
  m_barOffset = 0;
  m_btype = SymbologyNumber(Symbology::kCode39);
  m_barwidth = 1000;
  m_charextra = 0;
  m_gapwidth = 0;
  m_radio = 300;
  m_wide = 300;
  m_reduction = 0;
  m_high = 1000;
  m_readable = 3;
  m_ralign = 2;
  m_rcolgap = 0;
  m_ready = 0;
  m_readx = 0;
  m_templet = 0;
  m_templtestr.clear();
  m_facename.clear();
  m_fontStyle = 0;
  m_charset = 1;
  m_height = 900;
  m_width = 0;
  m_italic = 0;
  m_steikeout = 0;
  m_underline = 0;
  m_family = 0;
  m_color = 0;
  m_bkcolor = 0xFFFFFF;
  m_check = 0;
  m_stchar = 0;
  m_fullascii = 0;
  m_c128codeset = 0;
  m_c128ean = 0;
  m_codabarschar = 0;
  m_codabarechar = 0;
  m_p417cols = 0;
  m_p4172rows = 0;
  m_p417ecc = 0;
  m_p417t = 0;
  m_qrecc = 0;
  m_c25schar = 0;
  m_c25echar = 0;
  m_eanaddon = 0;
  m_dmbw = 0;
  m_mxsize = 0;
  m_mxmode = 0;
  m_hsecc = 0;
  m_hsencrypt = 0;
  m_hskey.clear();
  m_hsver = 0;
  m_itf14bar = 1;
  m_itf14barwidth = 5;
  m_itf14barspace = 10;
  m_itf14check = 1;
  m_rsstype = 0;
  m_rssseph = 1;
  m_rsssegr = 11;
  m_rsshold = 0;
  m_codepage = 0;
  m_stdisx = 4;
  m_stdisy = 4;
  m_stdot = 1;
  m_width2d = 2000;
  m_height2d = 2000;
}

std::unique_ptr<CDrawObj> CDrawBarcode::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawBarcode>(rect);
}

void CDrawBarcode::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  const auto* s = dynamic_cast<const CDrawBarcode*>(&source);
  if (s == nullptr || s == this) return;
  ForEachIntField([&](const IntField& f) { this->*(f.field) = s->*(f.field); });
  m_templtestr = s->m_templtestr;
  m_facename = s->m_facename;
  m_hskey = s->m_hskey;
}

int CDrawBarcode::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  if (CDrawObj::IsEqual(other) == 0) return 0;
  const auto* o = dynamic_cast<const CDrawBarcode*>(&other);
  if (o == nullptr) return 0;
  bool same = true;
  ForEachIntField([&](const IntField& f) { same = same && this->*(f.field) == o->*(f.field); });
  // The symbol caches are not compared: they follow from the settings.
  return (same && m_templtestr == o->m_templtestr && m_facename == o->m_facename && m_hskey == o->m_hskey)
             ? 1
             : 0;
}

int CDrawBarcode::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawbarcode");

  pugi::xml_node barcode = ObjectDataElement(element, "barcode");
  WriteInts(barcode, *this, kBarcodeInts);
  XmlSetAttr(barcode, "templtestr", m_templtestr);

  pugi::xml_node font = ObjectDataElement(element, "font");
  XmlSetAttr(font, "facename", m_facename);
  WriteInts(font, *this, kFontInts);
  XmlSetAttr(font, "color", FormatRgbColor(static_cast<COLORREF>(m_color)));
  XmlSetAttr(font, "bkcolor", FormatRgbColor(static_cast<COLORREF>(m_bkcolor)));

  pugi::xml_node option = ObjectDataElement(element, "baroption");
  WriteInts(option, *this, kOptionInts);

  pugi::xml_node option2 = ObjectDataElement(element, "baroption2");
  WriteInts(option2, *this, kOption2IntsBeforeKey);
  XmlSetAttr(option2, "hskey", m_hskey);
  WriteInts(option2, *this, kOption2IntsAfterKey);
  return 0;
}

int CDrawBarcode::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);

  if (pugi::xml_node barcode = element.child("barcode")) {
    ReadInts(barcode, *this, kBarcodeInts);
    XmlReadStringAttr(barcode, "templtestr", m_templtestr);
  }
  if (pugi::xml_node font = element.child("font")) {
    XmlReadStringAttr(font, "facename", m_facename);
    ReadInts(font, *this, kFontInts);
    // One working text for both colours: a missing "bkcolor" repeats the
    // colour read before it.
    UString colour;
    XmlReadStringAttr(font, "color", colour);
    m_color = static_cast<int>(ParseRgbColor(colour));
    XmlReadStringAttr(font, "bkcolor", colour);
    m_bkcolor = static_cast<int>(ParseRgbColor(colour));
  }
  if (pugi::xml_node option = element.child("baroption")) ReadInts(option, *this, kOptionInts);
  if (pugi::xml_node option2 = element.child("baroption2")) {
    ReadInts(option2, *this, kOption2IntsBeforeKey);
    XmlReadStringAttr(option2, "hskey", m_hskey);
    ReadInts(option2, *this, kOption2IntsAfterKey);
  }
  return 0;
}
