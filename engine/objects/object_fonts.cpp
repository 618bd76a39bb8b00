#include "engine/objects/object_fonts.h"

#include "engine/format/page_format.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/object_services.h"

namespace {

// Text is measured at its own size: zoom 100 %.
constexpr int kMeasuringZoom = 100;

}  // namespace

FontResolution ObjectFonts::PageResolution(const CDrawObj& obj) {
  const CPageFormat* page = obj.PageFormat();
  return page != nullptr ? FontResolution{page->m_dpix, page->m_dpiy} : FontResolution{600, 600};
}

ObjectFonts::ObjectFonts(const CDrawObj& obj) : ObjectFonts(obj, ServicesOf(obj.Document()).fonts) {}

const CMVFont* ObjectFonts::Find(platform::UStringView face) const {
  const CFontsEnum& list = m_catalogue != nullptr ? *m_catalogue : InstalledOutlineFaces();
  return list.FindFont(face);
}

bool ObjectFonts::IsPrinterResident(platform::UStringView face) const {
  const CMVFont* entry = Find(face);
  return entry != nullptr && !entry->IsOutlineFont();
}

const CFontsEnum& ObjectFonts::Maker() const {
  if (m_catalogue != nullptr) return *m_catalogue;
  // Outline faces are made the same way whether the catalogue lists them or
  // not; only printer-resident faces need the document's catalogue, so an
  // empty one at the page's resolution makes them.
  if (!m_scratch) {
    m_scratch.emplace();
    m_scratch->SetResolutionSource([res = m_resolution] { return res; });
  }
  return *m_scratch;
}

int ObjectFonts::Create(platform::Font& target, const platform::LogFont& lf,
                        const platform::DeviceContext* dc, int zoom) const {
  return Maker().CreateFontObject(target, lf, dc, zoom);
}

int ObjectFonts::CreateMeasuring(CFontsEnum::MeasuringFont& target, const platform::LogFont& lf) const {
  // A document's catalogue both lists and makes the face: one look at its
  // memo. Without one the installed faces list it and a scratch catalogue
  // makes it.
  if (m_catalogue != nullptr) return m_catalogue->CreateMeasuringFont(target, lf, kMeasuringZoom);
  target.entry = Find(lf.faceName);
  const int result = Create(target.font, lf, nullptr, kMeasuringZoom);
  target.reference = target.font.TextExtent(CFontsEnum::kReferenceText);
  return result;
}

FontResolution ObjectFonts::Resolution() const {
  if (!m_askedResolution) m_askedResolution = Maker().Resolution();
  return *m_askedResolution;
}
