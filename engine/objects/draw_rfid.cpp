/*
 * Holds an RFID label object. Its code settings are packed into ints, and its three passwords and
 * stored clear texts are zeroed before they are dropped. On screen it shows as a short text in a
 * box that ReloadContent sizes to that text.
 */
#include "engine/objects/draw_rfid.h"

#include <algorithm>

#include "engine/core/setting_cipher.h"
#include "engine/core/xml_helpers.h"
#include "engine/view/view_info.h"
#include "platform/gdi/device_context.h"

using platform::UString;

namespace {

bool InCodeRange(int c) {
  return c >= 0 && c <= 6;
}

}  // namespace

int PackEpcCodes(const int codes[4]) {
  // Packs one byte per code, first code highest: {1,2,3,4} packs to 0x01020304. Unsigned
  // arithmetic keeps a large first code from overflowing a signed int.
  const unsigned v = ((static_cast<unsigned>(codes[0]) * 256u + static_cast<unsigned>(codes[1])) * 256u +
                      static_cast<unsigned>(codes[2])) *
                         256u +
                     static_cast<unsigned>(codes[3]);
  return static_cast<int>(v);
}

void UnpackEpcCodes(int value, int codes[4]) {
  int v = value;
  codes[3] = v % 256;
  v /= 256;
  codes[2] = v % 256;
  v /= 256;
  codes[1] = v % 256;
  codes[0] = v / 256;
  // If any unpacked code lies outside 0..6, all four become 0; this also catches negative values,
  // whose remainders are negative.
  if (!std::all_of(codes, codes + 4, InCodeRange)) std::fill(codes, codes + 4, 0);
}

int PackKillCodes(const int codes[2]) {
  // Packs two codes, first code high: {2,5} gives 517, which unpacks back to 2 and 5.
  return static_cast<int>(static_cast<unsigned>(codes[0]) * 256u + static_cast<unsigned>(codes[1]));
}

void UnpackKillCodes(int value, int codes[2]) {
  codes[1] = value % 256;
  codes[0] = (value / 256) % 256;
  if (!InCodeRange(codes[0]) || !InCodeRange(codes[1])) codes[0] = codes[1] = 0;
}

void CDrawRfid::Wipe(UString& text) {
  // Writes go through a volatile pointer so the zeroing is not dropped as dead stores before the
  // clear.
  volatile char16_t* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

CDrawRfid::CDrawRfid() {
  m_kind = kRfid;
}

CDrawRfid::CDrawRfid(const LabelRect& rect) : CDrawObj(rect) {
  m_kind = kRfid;
}

CDrawRfid::~CDrawRfid() {
  for (int i = 0; i < 3; ++i) {
    Wipe(m_passwords[i]);
    Wipe(m_storedClear[i]);
  }
}

void CDrawRfid::SetPassword(Password which, platform::UStringView text) {
  // The old text is zeroed before its storage is replaced.
  Wipe(m_passwords[which]);
  m_passwords[which] = UString(text);
}

UString CDrawRfid::GetDisplayText(int unused) {
  return CDrawObj::GetDisplayText(unused);
}

UString CDrawRfid::GetLabelValue(const CLabelNo* label, int unused) {
  return CDrawObj::GetLabelValue(label, unused);
}

UString CDrawRfid::ShownText() {
  UString text = GetDisplayText(0);
  // Texts over 8 characters keep their first 5 and add "...": "ABCDEFGHIJ" shows as "ABCDE...".
  if (text.size() > 8) text = text.substr(0, 5) + u"...";
  return text;
}

platform::LogFont CDrawRfid::ScreenFont(bool turned) const {
  platform::LogFont font;
  font.height = 1050;
  font.weight = platform::kFwBold;
  // GDI escapement is in tenths of a degree, so each quarter turn of m_rotation adds 900.
  font.escapement = font.orientation = turned ? m_rotation * 900 : 0;
  font.charSet = platform::kAnsiCharset;
  font.faceName = u"Courier New";
  return font;
}

void CDrawRfid::Draw(platform::DeviceContext& dc, const CMVViewInfo* view) {
  if (view == nullptr) return;
  // This normalizes the stored rectangle itself, not a copy.
  m_rect = m_rect.Normalized();
  const int oldMode = dc.SetBkMode(platform::kOpaque);
  const platform::ColorRef oldBk = dc.SetBkColor(0xC4FFFF);
  const platform::ColorRef oldText = dc.SetTextColor(0x008000);
  platform::Rect box = ToDeviceRect(m_rect);
  view->ModelToDevice(box, false);
  DrawTextInBox(view, dc, ShownText(), ScreenFont(true), box, 0, 0);
  dc.SetTextColor(oldText);
  dc.SetBkColor(oldBk);
  dc.SetBkMode(oldMode);
}

void CDrawRfid::DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) {
  DrawOutlinedTracker(view, dc, state);
}

void CDrawRfid::ReloadContent() {
  // The text is measured unturned. Turns 1 and 3 swap its width and height, and each turn keeps a
  // different corner fixed: bottom-left for 1, bottom-right for 2, top-right for 3, and top-left
  // for any other value.
  const LabelSize size = MeasureText(ShownText(), ScreenFont(false), 0);
  const int w = size.cx, h = size.cy;
  LabelRect& r = m_rect;
  r = r.Normalized();
  switch (m_rotation) {
    case 1:
      r.top = r.bottom - w, r.right = r.left + h;
      break;
    case 2:
      r.left = r.right - w, r.top = r.bottom - h;
      break;
    case 3:
      r.bottom = r.top + w, r.left = r.right - h;
      break;
    default:
      r.right = r.left + w, r.bottom = r.top + h;
      break;
  }
}

std::unique_ptr<CDrawObj> CDrawRfid::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawRfid>(rect);
}

void CDrawRfid::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  const auto* s = dynamic_cast<const CDrawRfid*>(&source);
  // Copying from itself is skipped, because the loop would wipe the very strings it copies.
  if (s == nullptr || s == this) return;
  DrawRfidFields::operator=(*s);
  for (int i = 0; i < 3; ++i) {
    SetPassword(static_cast<Password>(i), s->m_passwords[i]);
    m_stored[i] = s->m_stored[i];
    Wipe(m_storedClear[i]);
    m_storedClear[i] = s->m_storedClear[i];
  }
}

int CDrawRfid::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  const auto* o = dynamic_cast<const CDrawRfid*>(&other);
  if (o == nullptr || !CDrawObj::IsEqual(other)) return 0;
  // The passwords are compared, but the stored values and their clear texts are not.
  return (static_cast<const DrawRfidFields&>(*this) == *o && m_passwords[0] == o->m_passwords[0] &&
          m_passwords[1] == o->m_passwords[1] && m_passwords[2] == o->m_passwords[2])
             ? 1
             : 0;
}
