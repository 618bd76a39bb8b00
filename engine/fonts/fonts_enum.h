// The font catalogue of a document: the installed outline faces, then the
// fonts resident in the document's printer, added from the built-in tables
// when the printer is chosen; and the making of font objects for any face
// of it, a printer-resident font shown by its screen face at the size the
// printer will use.
//
// The installed faces change only when fonts are installed, so they are
// listed once per process and every document's catalogue shares that list
// read-only (UseInstalledFaces); a catalogue copies it only when faces are
// added to it one by one. The resident fonts of a printer language are
// shared the same way: one list per language, resolution and family word.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/fonts/mv_font.h"
#include "platform/fonts/font.h"
#include "platform/gdi/device_context.h"

class CFontsEnum {
 public:
  // The text a block of lines measures in its font for the line height and
  // the shortest length of a line.
  static constexpr std::u16string_view kReferenceText = u"ABC";
  // What measuring text in a logical font needs: the font (null when none
  // can be made), the catalogue entry of its face (null when the face is
  // not listed) and the font's own extent of kReferenceText, which every
  // block of lines measures.
  struct MeasuringFont {
    platform::Font font;
    const CMVFont* entry = nullptr;
    platform::Size reference;
  };

  CFontsEnum();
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
  // Empties the catalogue and lists the installed faces by enumerating them
  // anew.
  void ReadInstalledFaces();
  // Empties the catalogue and gives it the process's list of installed
  // faces, made on the first call: what every document starts from.
  void UseInstalledFaces();
  // Adds a printer-resident font under its display name (the family word
  // replacing the row name's first word); to the driver-font list when
  // driverFlag is set.
  void AddDeviceFont(const PrnDeviceFont& row, const char16_t* family, std::uint8_t driverFlag);
  // Adds the resident fonts of a printer language at a resolution, in table
  // order; nothing for a language without a table.
  void AddPrinterFonts(int language, int dpiX, const char16_t* family, std::uint8_t driverFlag);

  // Index in the font list (installed faces first, then the printer's) of
  // the first face named exactly name, or -1.
  int FindFontIndex(platform::UStringView name) const;
  int FindDriverFontIndex(platform::UStringView name) const;
  const CMVFont* FindFont(platform::UStringView name) const;
  // The number of faces of the font list and its entry i (i below the count).
  std::size_t FontCount() const;
  const CMVFont& FontAt(std::size_t i) const;
  void RemoveAllFonts();
  // Removes the printer-resident fonts, keeping the installed faces in
  // their order, and empties the driver-font list.
  void RemovePrinterFonts();

  // Makes target hold a font for a logical font whose height holds the size
  // (hundredths of a point) and whose width holds the width ratio; with a
  // device context its pixels are that context's, without one printer dots.
  // Non-zero when the target holds a font.
  int CreateFontObject(platform::Font& target, const platform::LogFont& logFont,
                       const platform::DeviceContext* dc, int zoom) const;
  // CreateFontObject without a device context into target.font, with the
  // rest of what measuring needs (the face's entry as FindFont gives it,
  // the reference extent): answered by the memo below in one look when the
  // font was made last.
  int CreateMeasuringFont(MeasuringFont& target, const platform::LogFont& logFont, int zoom) const;

  // The printer resolution of the owning document, for the size rules.
  FontResolution Resolution() const;
  // A number that names the catalogue's faces as they are now: it changes
  // with every face added or removed, and no other catalogue, before or
  // after, has the same number. Whoever keeps a font made from a catalogue
  // keeps its stamp and makes the font again when the stamp differs (the
  // resolution is not part of it).
  std::uint64_t Stamp() const { return m_stamp; }
  // Where Resolution comes from: the document sets a reader of its page
  // format; without one 203 x 203 dots per inch is assumed.
  void SetResolutionSource(std::function<FontResolution()> source) { m_resolutionSource = std::move(source); }

  const std::vector<std::unique_ptr<CMVFont>>& DriverFonts() const;

 private:
  // Hashes a face name for lookups by view.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(platform::UStringView name) const {
      return std::hash<platform::UStringView>{}(name);
    }
  };
  // An ordered list of faces with an index of their names: a catalogue
  // holds hundreds of installed faces and every text measured or printed
  // looks its face up.
  struct FaceList {
    std::vector<std::unique_ptr<CMVFont>> fonts;
    // Face name to the index of its first entry (lookups find the first
    // entry of a name).
    std::unordered_map<platform::UString, int, NameHash, std::equal_to<>> index;

    // Index of the first entry named name, or -1.
    int Find(platform::UStringView name) const;
    // Appends a face and notes its name unless the name is already there.
    void Add(std::unique_ptr<CMVFont> font);
    // Rebuilds the name index after entries were removed.
    void Reindex();
  };

  // The process's list of installed faces, listed on the first call.
  static std::shared_ptr<const FaceList> SharedInstalledFaces();
  // The process's list of the resident fonts of a printer language at a
  // resolution under a family word, made on the first call for them.
  static std::shared_ptr<const FaceList> SharedResidentFonts(int language, int dpiX,
                                                             platform::UStringView family);
  // The entry of a printer-resident font under its display name.
  static std::unique_ptr<CMVFont> MakeDeviceFont(const PrnDeviceFont& row, const char16_t* family);
  // Number of faces of the shared installed list this catalogue uses.
  std::size_t SharedCount() const { return m_installed ? m_installed->fonts.size() : 0; }
  // Number of faces of the shared resident list this catalogue uses.
  std::size_t ResidentCount() const { return m_resident ? m_resident->fonts.size() : 0; }
  // Copies the shared installed faces and resident fonts into the
  // catalogue's own list, ahead of its own faces, before a face is added to
  // them one by one.
  void Unshare();
  // Gives the catalogue a new stamp: its faces have changed.
  void Restamp();
  // Makes a font as CreateFontObject describes, every time: the memo below
  // keeps the last one made without a device context.
  int MakeFont(platform::Font& target, platform::LogFont logFont, const platform::DeviceContext* dc,
               int zoom) const;

  // The last font made without a device context, with what it was made
  // from. Opening a template measures every text object, and most share
  // one logical font; the memo answers all but the first of them without
  // the face lookups and the two shared-font lookups a font takes; it keeps
  // the face's entry too, valid while the stamp is (the entries live as
  // long as the faces they list), and the reference extent. The
  // catalogue may be shared between threads (the installed faces of
  // objects without a document), so the memo has a lock of its own.
  struct MadeFont {
    std::uint64_t stamp = 0;
    FontResolution resolution;
    int zoom = 0;
    platform::LogFont logFont;
    MeasuringFont measuring;
    int result = 0;
  };
  mutable std::mutex m_memoMutex;
  mutable std::optional<MadeFont> m_memo;
  std::uint64_t m_stamp = 0;

  // Fonts made for catalogues that hold shared lists alone, kept for every
  // such catalogue: each document's first text measures in a font an
  // earlier document made. Keyed by the lists themselves, which an entry
  // holds so that no other list can take their addresses.
  struct SharedMadeFont {
    std::shared_ptr<const FaceList> installed;
    std::shared_ptr<const FaceList> resident;
    std::shared_ptr<const FaceList> driver;
    MadeFont made;
  };
  class SharedMadeFonts;
  // Fills `made` (its key filled already) from the kept fonts; false when
  // none is kept for it or the catalogue holds faces of its own.
  bool TakeSharedMadeFont(MadeFont& made) const;
  // Keeps a font just made, when the catalogue holds shared lists alone.
  void KeepSharedMadeFont(const MadeFont& made) const;

  // The installed faces shared with every other document, or null.
  std::shared_ptr<const FaceList> m_installed;
  // The printer's resident fonts shared with every document of that
  // printer, listed after the installed faces; or null.
  std::shared_ptr<const FaceList> m_resident;
  // The faces of this catalogue alone, listed after the shared ones.
  FaceList m_own;
  // The driver-font list: a printer's resident fonts as shared, or a list
  // of the catalogue's own once a font is added to it alone; null when
  // empty.
  std::shared_ptr<const FaceList> m_driverFonts;
  std::function<FontResolution()> m_resolutionSource;
};
