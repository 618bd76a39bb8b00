// The picture object's XML: its stored settings in the "picture" child of
// its "drawobj" element, one table row each, and an embedded image as that
// child's text.
#include "engine/core/xml_fields.h"
#include "engine/objects/draw_picture.h"

namespace {

using F = DrawPictureFields;

// The "compress" value of an embedded image: zlib, then base64.
constexpr int kCompressZlibBase64 = 2;

// The attributes in the order they are written; an embedded image's
// "compress" and "srclength" follow.
constexpr XmlField<F> kDrawPictureFields[] = {
    {"picture", "type", XmlInt<&F::m_sourceType>{}},     {"picture", "scale", XmlInt<&F::m_scaleMode>{}},
    {"picture", "keep", XmlInt<&F::m_keep>{}},           {"picture", "srcwidth", XmlInt<&F::m_srcWidth>{}},
    {"picture", "srcheight", XmlInt<&F::m_srcHeight>{}}, {"picture", "change", XmlInt<&F::m_change>{}},
    {"picture", "onerr", XmlInt<&F::m_onError>{}},       {"picture", "dbscale", XmlInt<&F::m_dataScale>{}},
    {"picture", "dbalign", XmlInt<&F::m_alignment>{}},   {"picture", "file", XmlText<&F::m_file>{}},
};

}  // namespace

int CDrawPicture::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  pugi::xml_node picture = element.child("picture");
  if (!picture) return 1;
  ReadXmlFields<kDrawPictureFields>(element, *this);
  int compress = -1, length = 0;
  XmlReadIntAttr(picture, "compress", compress);
  XmlReadIntAttr(picture, "srclength", length);
  const char* text = picture.text().get();
  if (text != nullptr && *text != '\0' && compress == kCompressZlibBase64) {
    DibBlock block = DecodeEmbeddedPicture(platform::FromUtf8(text), length);
    if (m_bitmap->Attach(std::move(block))) {
      // The stored pixels are already turned to the object's rotation and
      // carry the change flags.
      m_bitmap->m_rotationAngle = (m_rotation & 3) * 90;
    }
  }
  return 0;
}

int CDrawPicture::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawpicture");
  WriteXmlFields(element, *this, kDrawPictureFields);
  pugi::xml_node picture = element.child("picture");
  if (m_sourceType == kEmbedded) {
    XmlSetIntAttr(picture, "compress", kCompressZlibBase64);
    XmlSetIntAttr(picture, "srclength", m_bitmap->BlockSize());
    picture.text().set(platform::ToUtf8(EncodeEmbeddedPicture(m_bitmap->Block())).c_str());
  } else {
    picture.remove_attribute("compress");
    picture.remove_attribute("srclength");
    for (pugi::xml_node child = picture.first_child(); child;) {
      pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) picture.remove_child(child);
      child = next;
    }
  }
  return 0;
}
