// The RFID tag object: what an RFID-capable printer writes into the tag of
// the label (the object's value and the tag settings). On screen it shows
// its value in a small bold box; it has no handles, prints nothing through
// the driver and renders no bitmap.
//
// The access and kill passwords are kept in memory for comparison and
// copying only; nothing shows or logs them. In templates they are stored
// enciphered (EncryptSettingText), and a stored value is written back as it
// was read unless the password was changed, so a value this installation
// cannot decipher is never lost.
#pragma once

#include "engine/objects/draw_obj.h"
#include "platform/fonts/logfont.h"

// The stored tag settings of an RFID object, as its "rfid" element holds
// them (draw_rfid_xml.cpp); the passwords are the object's own.
struct DrawRfidFields {
  int m_readerType = 0;         // reader type of the printer's RFID unit
  int m_dataField = 0;          // tag data field the value goes to
  int m_startBlock = 0;         // first block written
  int m_dataType = 0;           // 0 hexadecimal text, else the bytes as they are
  int m_epc[4] = {0, 0, 0, 0};  // lock codes 0..6, packed into "epc"
  int m_kill[2] = {0, 0};       // kill codes 0..6, packed into "kill"

  bool operator==(const DrawRfidFields&) const = default;
};

class CDrawRfid : public CDrawObj, public DrawRfidFields {
 public:
  // The three passwords.
  enum Password { kAccessNew = 0, kAccessOld = 1, kKill = 2 };

  CDrawRfid();
  explicit CDrawRfid(const LabelRect& rect);
  // Wipes the passwords from memory.
  ~CDrawRfid() override;

  platform::UString GetDisplayText(int unused = 0) override;
  platform::UString GetLabelValue(const CLabelNo* label, int unused = 0) override;
  void Draw(platform::DeviceContext& dc, const CMVViewInfo* view) override;
  void DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) override;
  int GetHandleCount() const override { return 0; }
  // Sizes the rectangle to the shown text, keeping the corner where the
  // text starts.
  void ReloadContent() override;
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;
  void CopyFrom(const CDrawObj& source) override;
  int IsEqual(const CDrawObj& other) const override;

  // ---- XML (draw_rfid_xml.cpp) ----

  // Reads the common attributes and the "rfid" child; the passwords are
  // deciphered and their stored texts kept. Returns 0.
  int LoadXml(pugi::xml_node element) override;
  // Writes type "drawrfid" and the "rfid" child; an unchanged password
  // keeps the enciphered text it was read as. Returns 0.
  int SaveXml(pugi::xml_node element) const override;

  // The text shown on screen: the display text, cut to its first 5
  // characters and "..." when longer than 8.
  platform::UString ShownText();
  // The screen font: Courier New, 10.5 points, bold, turned with the
  // object.
  platform::LogFont ScreenFont(bool turned) const;

  // A password in clear, for the print processor; never shown.
  const platform::UString& GetPassword(Password which) const { return m_passwords[which]; }
  void SetPassword(Password which, platform::UStringView text);

 private:
  // Overwrites a text's characters before it is released.
  static void Wipe(platform::UString& text);

  platform::UString m_passwords[3];
  // The enciphered texts as read, with the clear text they stood for.
  platform::UString m_stored[3];
  platform::UString m_storedClear[3];
};

// Packs the four EPC lock codes into the "epc" value and back: bytes of a
// 32-bit value, the first code highest. Unpacking gives all zeros when any
// code lies outside 0..6.
int PackEpcCodes(const int codes[4]);
void UnpackEpcCodes(int value, int codes[4]);
// The same for the two kill codes in the "kill" value (higher bits
// dropped).
int PackKillCodes(const int codes[2]);
void UnpackKillCodes(int value, int codes[2]);
