// The font catalogue a label object measures and draws its text with: its
// document's, or the installed faces at its page format's resolution.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/fonts/fonts_enum.h"
#include "platform/fonts/font.h"
#include "platform/fonts/logfont.h"
#include "platform/text/ustring.h"

class CDrawObj;

// The font catalogue an object uses: its document's when one is attached,
// else the installed faces with the page format's resolution for the size
// rules. Made for one question or one layout (it keeps the resolution it
// reads); it holds no font.
class ObjectFonts {
 public:
  // Looks the object's document up once (a lock of the process's table).
  explicit ObjectFonts(const CDrawObj& obj);
  // The same with the catalogue the object's document has attached
  // (ServicesOf(document).fonts) looked up beforehand: a pass over a
  // document's objects looks it up once.
  ObjectFonts(const CDrawObj& obj, const CFontsEnum* catalogue) : m_catalogue(catalogue) {
    if (m_catalogue == nullptr) m_resolution = PageResolution(obj);
  }

  // The catalogue entry of a face; null when the face is not listed.
  const CMVFont* Find(platform::UStringView face) const;
  // True for a printer-resident face of the catalogue.
  bool IsPrinterResident(platform::UStringView face) const;
  // Makes target hold the font of a logical font as the catalogue makes it
  // (CFontsEnum::CreateFontObject); non-zero when it holds one.
  int Create(platform::Font& target, const platform::LogFont& lf, const platform::DeviceContext* dc,
             int zoom) const;
  // Create without a device context at zoom 100 into target.font, with
  // the face's entry as Find gives it and the font's reference extent
  // (CFontsEnum::CreateMeasuringFont).
  int CreateMeasuring(CFontsEnum::MeasuringFont& target, const platform::LogFont& lf) const;
  FontResolution Resolution() const;
  // The stamp of the catalogue's faces (CFontsEnum::Stamp); 0 for the
  // installed faces of an object without a document, which never change.
  std::uint64_t Stamp() const { return m_catalogue != nullptr ? m_catalogue->Stamp() : 0; }

 private:
  // The catalogue that makes fonts for an object without a document.
  const CFontsEnum& Maker() const;
  // The resolution of the size rules for an object without a document: its
  // page format's, or a new page format's without one.
  static FontResolution PageResolution(const CDrawObj& obj);

  const CFontsEnum* m_catalogue = nullptr;
  FontResolution m_resolution;
  // The catalogue's resolution once asked: it reads the document's page
  // format through a callback, and a layout asks for it with every
  // measurement while nothing can change it.
  mutable std::optional<FontResolution> m_askedResolution;
  mutable std::optional<CFontsEnum> m_scratch;
};
