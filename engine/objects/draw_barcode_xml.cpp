// The barcode object's XML: its stored settings in the "barcode", "font",
// "baroption" and "baroption2" children of its "drawobj" element, one table
// row each.
#include "engine/core/xml_fields.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/font_element_xml.h"

namespace {

using F = DrawBarcodeFields;

// The attributes of the "barcode" element in the order they are written
// ("readx" stands before "ready"); the "font" element follows.
constexpr XmlField<F> kBarcodeElementFields[] = {
    {"barcode", "btype", XmlInt<&F::m_btype>{}},
    {"barcode", "barwidth", XmlInt<&F::m_barwidth>{}},
    {"barcode", "charextra", XmlInt<&F::m_charextra>{}},
    {"barcode", "gapwidth", XmlInt<&F::m_gapwidth>{}},
    {"barcode", "radio", XmlInt<&F::m_radio>{}},
    {"barcode", "wide", XmlInt<&F::m_wide>{}},
    {"barcode", "reduction", XmlInt<&F::m_reduction>{}},
    {"barcode", "high", XmlInt<&F::m_high>{}},
    {"barcode", "readable", XmlInt<&F::m_readable>{}},
    {"barcode", "ralign", XmlInt<&F::m_ralign>{}},
    {"barcode", "rcolgap", XmlInt<&F::m_rcolgap>{}},
    {"barcode", "readx", XmlInt<&F::m_readx>{}},
    {"barcode", "ready", XmlInt<&F::m_ready>{}},
    {"barcode", "templet", XmlInt<&F::m_templet>{}},
    {"barcode", "templtestr", XmlText<&F::m_templtestr>{}},
};

// The attributes of the two option elements in the order they are written.
constexpr XmlField<F> kOptionElementFields[] = {
    {"baroption", "check", XmlInt<&F::m_check>{}},
    {"baroption", "stchar", XmlInt<&F::m_stchar>{}},
    {"baroption", "fullascii", XmlInt<&F::m_fullascii>{}},
    {"baroption", "c128codeset", XmlInt<&F::m_c128codeset>{}},
    {"baroption", "c128ean", XmlInt<&F::m_c128ean>{}},
    {"baroption", "codabarschar", XmlInt<&F::m_codabarschar>{}},
    {"baroption", "codabarechar", XmlInt<&F::m_codabarechar>{}},
    {"baroption", "c25schar", XmlInt<&F::m_c25schar>{}},
    {"baroption", "c25echar", XmlInt<&F::m_c25echar>{}},
    {"baroption", "eanaddon", XmlInt<&F::m_eanaddon>{}},
    {"baroption", "itf14bar", XmlInt<&F::m_itf14bar>{}},
    {"baroption", "itf14barwidth", XmlInt<&F::m_itf14barwidth>{}},
    {"baroption", "itf14barspace", XmlInt<&F::m_itf14barspace>{}},
    {"baroption", "itf14check", XmlInt<&F::m_itf14check>{}},
    {"baroption", "rsstype", XmlInt<&F::m_rsstype>{}},
    {"baroption", "rssseph", XmlInt<&F::m_rssseph>{}},
    {"baroption", "rsssegr", XmlInt<&F::m_rsssegr>{}},
    {"baroption", "rsshold", XmlInt<&F::m_rsshold>{}},
    {"baroption2", "p417cols", XmlInt<&F::m_p417cols>{}},
    {"baroption2", "p4172rows", XmlInt<&F::m_p4172rows>{}},
    {"baroption2", "p417ecc", XmlInt<&F::m_p417ecc>{}},
    {"baroption2", "p417t", XmlInt<&F::m_p417t>{}},
    {"baroption2", "qrecc", XmlInt<&F::m_qrecc>{}},
    {"baroption2", "dmbw", XmlInt<&F::m_dmbw>{}},
    {"baroption2", "mxsize", XmlInt<&F::m_mxsize>{}},
    {"baroption2", "mxmode", XmlInt<&F::m_mxmode>{}},
    {"baroption2", "hsecc", XmlInt<&F::m_hsecc>{}},
    {"baroption2", "hsencrypt", XmlInt<&F::m_hsencrypt>{}},
    {"baroption2", "hskey", XmlText<&F::m_hskey>{}},
    {"baroption2", "hsver", XmlInt<&F::m_hsver>{}},
    {"baroption2", "codepage", XmlInt<&F::m_codepage>{}},
    {"baroption2", "stdisx", XmlInt<&F::m_stdisx>{}},
    {"baroption2", "stdisy", XmlInt<&F::m_stdisy>{}},
    {"baroption2", "stdot", XmlInt<&F::m_stdot>{}},
    {"baroption2", "width2d", XmlInt<&F::m_width2d>{}},
    {"baroption2", "height2d", XmlInt<&F::m_height2d>{}},
};

}  // namespace

// Reads the base object's settings first, then the three tables in the same order SaveXml writes
// them. Each table is read straight into this object's DrawBarcodeFields members.
int CDrawBarcode::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  ReadXmlFields<kBarcodeElementFields>(element, *this);
  // The shared font table is instantiated for this class with &F::m_width as its width member, so
  // the font's width attribute lands in m_width.
  ReadXmlFields<kFontElementFields<F, &F::m_width>>(element, *this);
  ReadXmlFields<kOptionElementFields>(element, *this);
  // Always 0: none of the reads above can make this method report a failure.
  return 0;
}

// Writes in the same order LoadXml reads: the base object's settings, then the type word, then the
// barcode, font and option tables, each attribute in its table's order. It always returns 0.
int CDrawBarcode::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  // This word is what draw_factory.cpp's kTypeNames matches to make a CDrawBarcode when the
  // element is read again.
  XmlSetAttr(element, "type", u"drawbarcode");
  WriteXmlFields(element, *this, kBarcodeElementFields);
  // Same font table, bound to m_width, as LoadXml uses, so the width round-trips through the same
  // attribute.
  WriteXmlFields(element, *this, kFontElementFields<F, &F::m_width>);
  WriteXmlFields(element, *this, kOptionElementFields);
  return 0;
}
