// The font catalogue of a document: the installed outline faces, enumerated
// when the document is read, then the fonts resident in the document's
// printer, added from the built-in tables when the printer is chosen; and
// the making of font objects for any face of it, a printer-resident font
// shown by its screen face at the size the printer will use.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/fonts/mv_font.h"
#include "platform/fonts/font.h"
#include "platform/gdi/device_context.h"

class CFontsEnum {
 public:
  CFontsEnum() = default;
  virtual ~CFontsEnum();
  CFontsEnum(const CFontsEnum&) = delete;
  CFontsEnum& operator=(const CFontsEnum&) = delete;

  // The enumeration step of one installed face: passes TrueType and
  // OpenType faces to AddSystemFont.
  static void EnumFontProc(const platform::EnumeratedFace& face, int fontType, CFontsEnum* catalogue);
  // Adds an installed face, or one more character set of a listed one.
  // Skips Mac character sets, "@" faces on double-byte systems and faces
  // without a script name.
  void AddSystemFont(const platform::EnumeratedFace& face);
  // Empties the catalogue and lists the installed faces again (what the
  // document does each time it is read).
  void ReadInstalledFaces();
  // Adds a printer-resident font under its display name (the family word
  // replacing the row name's first word); to the driver-font list when
  // driverFlag is set.
  void AddDeviceFont(const PrnDeviceFont& row, const char16_t* family, std::uint8_t driverFlag);
  // Adds the resident fonts of a printer language at a resolution, in table
  // order; nothing for a language without a table.
  void AddPrinterFonts(int language, int dpiX, const char16_t* family, std::uint8_t driverFlag);

  // Index in the font list of the first face named exactly name, or -1.
  int FindFontIndex(platform::UStringView name) const;
  int FindDriverFontIndex(platform::UStringView name) const;
  CMVFont* FindFont(platform::UStringView name) const;
  void RemoveAllFonts();
  // Removes the printer-resident fonts, keeping the installed faces in
  // their order, and empties the driver-font list.
  void RemovePrinterFonts();

  // Makes target hold a font for a logical font whose height holds the size
  // (hundredths of a point) and whose width holds the width ratio; with a
  // device context its pixels are that context's, without one printer dots.
  // Non-zero when the target holds a font.
  int CreateFontObject(platform::Font& target, platform::LogFont logFont, const platform::DeviceContext* dc,
                       int zoom) const;

  // The printer resolution of the owning document, for the size rules.
  FontResolution Resolution() const;
  // Where Resolution comes from: the document sets a reader of its page
  // format; without one 203 x 203 dots per inch is assumed.
  void SetResolutionSource(std::function<FontResolution()> source) { m_resolutionSource = std::move(source); }

  const std::vector<std::unique_ptr<CMVFont>>& Fonts() const { return m_fontList; }
  const std::vector<std::unique_ptr<CMVFont>>& DriverFonts() const { return m_driverFontList; }

 private:
  // Hashes a face name for lookups by view.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(platform::UStringView name) const {
      return std::hash<platform::UStringView>{}(name);
    }
  };
  // Notes the font list's entry i in the name index unless its name is
  // already there (lookups find the first entry of a name).
  void IndexFont(std::size_t i);
  // Rebuilds the name index after entries were removed.
  void RebuildFontIndex();

  std::vector<std::unique_ptr<CMVFont>> m_fontList;
  // Face name to the index of its first entry in the font list: a
  // catalogue holds hundreds of installed faces and every text measured or
  // printed looks its face up.
  std::unordered_map<platform::UString, int, NameHash, std::equal_to<>> m_fontIndex;
  std::vector<std::unique_ptr<CMVFont>> m_driverFontList;
  std::function<FontResolution()> m_resolutionSource;
};
