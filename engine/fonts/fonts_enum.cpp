#include "engine/fonts/fonts_enum.h"

#include <cstdlib>

#include "engine/fonts/font_average_size.h"
#include "platform/base/muldiv.h"

using platform::MulDiv;

CFontsEnum::~CFontsEnum() {
  RemoveAllFonts();
}

void CFontsEnum::EnumFontProc(const platform::EnumeratedFace& face, int fontType, CFontsEnum* catalogue) {
  bool outline = (fontType & platform::kTrueTypeFontType) ||
                 (face.metrics.ntmFlags & (platform::kNtmPsOpenType | platform::kNtmTtOpenType));
  if (outline && catalogue) catalogue->AddSystemFont(face);
}

void CFontsEnum::AddSystemFont(const platform::EnumeratedFace& face) {
  if (face.logFont.charSet == platform::kMacCharset) return;
  if (platform::IsDbcsEnabled() && !face.logFont.faceName.empty() && face.logFont.faceName[0] == u'@') return;
  if (face.script.empty()) return;
  int index = FindFontIndex(face.logFont.faceName);
  if (index >= 0) {
    m_fontList[index]->AddCharSet(face.logFont.charSet, face.script);
    return;
  }
  auto font = std::make_unique<CMVFont>(face);
  font->m_fontKind = (face.metrics.ntmFlags & (platform::kNtmPsOpenType | platform::kNtmTtOpenType)) ? 2 : 0;
  m_fontList.push_back(std::move(font));
  IndexFont(m_fontList.size() - 1);
}

void CFontsEnum::ReadInstalledFaces() {
  RemoveAllFonts();
  for (const platform::EnumeratedFace& face : platform::EnumFontFamilies(platform::kDefaultCharset))
    EnumFontProc(face, face.fontType, this);
}

void CFontsEnum::AddDeviceFont(const PrnDeviceFont& row, const char16_t* family, std::uint8_t driverFlag) {
  platform::UString name = row.name ? row.name : u"";
  if (family && *family) {
    // The printer's family word replaces the row name's first word.
    size_t blank = name.find(u' ');
    if (blank != platform::UString::npos && blank > 0) name = platform::UString(family) + name.substr(blank);
  }
  auto font = std::make_unique<CMVFont>(row, std::move(name));
  if (driverFlag) {
    m_driverFontList.push_back(std::move(font));
  } else {
    m_fontList.push_back(std::move(font));
    IndexFont(m_fontList.size() - 1);
  }
}

void CFontsEnum::AddPrinterFonts(int language, int dpiX, const char16_t* family, std::uint8_t driverFlag) {
  for (const PrnDeviceFont& row : DeviceFontTable(language, dpiX)) AddDeviceFont(row, family, driverFlag);
}

namespace {

int IndexIn(const std::vector<std::unique_ptr<CMVFont>>& list, platform::UStringView name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->HasFaceName(name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

void CFontsEnum::IndexFont(std::size_t i) {
  m_fontIndex.emplace(m_fontList[i]->GetFaceName(), static_cast<int>(i));
}

void CFontsEnum::RebuildFontIndex() {
  m_fontIndex.clear();
  for (std::size_t i = 0; i < m_fontList.size(); ++i) IndexFont(i);
}

int CFontsEnum::FindFontIndex(platform::UStringView name) const {
  auto it = m_fontIndex.find(name);
  if (it == m_fontIndex.end()) return -1;
  const int index = it->second;
  // The entries' names are public fields; one renamed since it was listed
  // is found the slow way.
  if (index < static_cast<int>(m_fontList.size()) &&
      m_fontList[static_cast<std::size_t>(index)]->HasFaceName(name))
    return index;
  return IndexIn(m_fontList, name);
}
int CFontsEnum::FindDriverFontIndex(platform::UStringView name) const {
  return IndexIn(m_driverFontList, name);
}

CMVFont* CFontsEnum::FindFont(platform::UStringView name) const {
  int index = FindFontIndex(name);
  return index < 0 ? nullptr : m_fontList[index].get();
}

void CFontsEnum::RemoveAllFonts() {
  m_fontList.clear();
  m_fontIndex.clear();
  m_driverFontList.clear();
}

void CFontsEnum::RemovePrinterFonts() {
  std::erase_if(m_fontList, [](const std::unique_ptr<CMVFont>& f) { return !f->IsOutlineFont(); });
  RebuildFontIndex();
  m_driverFontList.clear();
}

FontResolution CFontsEnum::Resolution() const {
  FontResolution res{203, 203};
  if (m_resolutionSource) res = m_resolutionSource();
  // A page format read from a damaged template may carry no resolution;
  // the size rules divide by it.
  if (res.dpiX <= 0) res.dpiX = 203;
  if (res.dpiY <= 0) res.dpiY = 203;
  return res;
}

int CFontsEnum::CreateFontObject(platform::Font& target, platform::LogFont lf,
                                 const platform::DeviceContext* dc, int zoom) const {
  target = platform::Font();
  const int size = lf.height, ratio = lf.width;
  const CMVFont* entry = nullptr;
  int index = FindFontIndex(lf.faceName);
  if (index >= 0) {
    if (!m_fontList[index]->IsOutlineFont()) entry = m_fontList[index].get();
  } else {
    int driverIndex = FindDriverFontIndex(lf.faceName);
    if (driverIndex >= 0) entry = m_driverFontList[driverIndex].get();
  }
  const FontResolution res = Resolution();
  int W = 0, H = 0;
  if (entry) {
    lf.faceName = entry->m_screenFace;
    entry->GetScreenCellSize(ratio, size, zoom, res, W, H);
    lf.weight = entry->m_weight;
    lf.italic = lf.underline = lf.strikeOut = false;
  } else {
    H = MulDiv(size, zoom, 100);
    W = 0;
  }
  if (dc) {
    // Device units of the context; with only an origin between device and
    // logical units the difference of two converted points is unchanged.
    long long y = static_cast<long long>(dc->dpiY()) * H / 7200;
    long long x = static_cast<long long>(dc->dpiX()) * W / 7200;
    platform::Point p = dc->DPtoLP({static_cast<int>(x), static_cast<int>(y)}), o = dc->DPtoLP({0, 0});
    lf.height = -std::abs(p.y - o.y);
    lf.width = -std::abs(p.x - o.x);
  } else {
    lf.height = -std::abs(static_cast<int>(static_cast<long long>(H) * res.dpiX / 7200));
    lf.width = -std::abs(static_cast<int>(static_cast<long long>(W) * res.dpiX / 7200));
  }
  if (W == 0) {
    int a = GetFontAverageSize(platform::Font::Create(lf)).first;
    if (ratio != 10000) lf.width = -MulDiv(a, ratio, 10000);
  } else if (W < 0) {
    lf.width = 0;
    int a = GetFontAverageSize(platform::Font::Create(lf)).first;
    lf.width = -MulDiv(std::abs(W), a, 10000);
  }
  target = platform::Font::Create(lf);
  return target ? 1 : 0;
}
