#include "engine/fonts/fonts_enum.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "engine/core/process_stamp.h"
#include "engine/fonts/font_average_size.h"
#include "platform/base/muldiv.h"

using platform::MulDiv;

CFontsEnum::CFontsEnum() : m_stamp(NextProcessStamp()) {}

CFontsEnum::~CFontsEnum() = default;

void CFontsEnum::Restamp() {
  m_stamp = NextProcessStamp();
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
  Unshare();
  Restamp();
  const int index = m_own.Find(face.logFont.faceName);
  if (index >= 0) {
    m_own.fonts[static_cast<std::size_t>(index)]->AddCharSet(face.logFont.charSet, face.script);
    return;
  }
  auto font = std::make_unique<CMVFont>(face);
  font->m_fontKind = (face.metrics.ntmFlags & (platform::kNtmPsOpenType | platform::kNtmTtOpenType)) ? 2 : 0;
  m_own.Add(std::move(font));
}

void CFontsEnum::ReadInstalledFaces() {
  RemoveAllFonts();
  for (const platform::EnumeratedFace& face : platform::EnumFontFamilies(platform::kDefaultCharset))
    EnumFontProc(face, face.fontType, this);
}

void CFontsEnum::UseInstalledFaces() {
  std::shared_ptr<const FaceList> installed = SharedInstalledFaces();
  // A catalogue that holds the installed faces alone already is what this
  // makes (a document reading a template after it was made).
  if (m_installed == installed && !m_resident && m_own.fonts.empty() && !m_driverFonts) return;
  RemoveAllFonts();
  m_installed = std::move(installed);
}

std::shared_ptr<const CFontsEnum::FaceList> CFontsEnum::SharedInstalledFaces() {
  // Enumeration reads one face of every installed family; the list is made
  // once, under the static's own lock, and never changes afterwards, so documents on any
  // thread read it without one.
  static const std::shared_ptr<const FaceList> installed = [] {
    CFontsEnum reader;
    reader.ReadInstalledFaces();
    return std::make_shared<const FaceList>(std::move(reader.m_own));
  }();
  return installed;
}

std::shared_ptr<const CFontsEnum::FaceList> CFontsEnum::SharedResidentFonts(int language, int dpiX,
                                                                            platform::UStringView family) {
  // A process meets few printers, so the lists are kept for its life.
  static std::mutex mutex;
  static std::map<std::tuple<int, int, platform::UString>, std::shared_ptr<const FaceList>, std::less<>>
      lists;
  const std::lock_guard lock(mutex);
  auto key = std::make_tuple(language, dpiX, platform::UString(family));
  auto it = lists.find(key);
  if (it != lists.end()) return it->second;
  FaceList list;
  for (const PrnDeviceFont& row : DeviceFontTable(language, dpiX))
    list.Add(MakeDeviceFont(row, std::get<2>(key).c_str()));
  auto shared = std::make_shared<const FaceList>(std::move(list));
  lists.emplace(std::move(key), shared);
  return shared;
}

void CFontsEnum::Unshare() {
  if (!m_installed && !m_resident) return;
  FaceList copy;
  for (const std::shared_ptr<const FaceList>& shared : {m_installed, m_resident}) {
    if (!shared) continue;
    for (const std::unique_ptr<CMVFont>& font : shared->fonts) copy.Add(std::make_unique<CMVFont>(*font));
  }
  for (std::unique_ptr<CMVFont>& font : m_own.fonts) copy.Add(std::move(font));
  m_own = std::move(copy);
  m_installed.reset();
  m_resident.reset();
  // The entries now live at other addresses.
  Restamp();
}

std::unique_ptr<CMVFont> CFontsEnum::MakeDeviceFont(const PrnDeviceFont& row, const char16_t* family) {
  platform::UString name = row.name ? row.name : u"";
  if (family && *family) {
    // The printer's family word replaces the row name's first word.
    size_t blank = name.find(u' ');
    if (blank != platform::UString::npos && blank > 0) name = platform::UString(family) + name.substr(blank);
  }
  return std::make_unique<CMVFont>(row, std::move(name));
}

void CFontsEnum::AddDeviceFont(const PrnDeviceFont& row, const char16_t* family, std::uint8_t driverFlag) {
  auto font = MakeDeviceFont(row, family);
  Restamp();
  if (driverFlag) {
    auto list = std::make_shared<FaceList>();
    if (m_driverFonts)
      for (const std::unique_ptr<CMVFont>& listed : m_driverFonts->fonts)
        list->Add(std::make_unique<CMVFont>(*listed));
    list->Add(std::move(font));
    m_driverFonts = std::move(list);
  } else {
    m_own.Add(std::move(font));
  }
}

void CFontsEnum::AddPrinterFonts(int language, int dpiX, const char16_t* family, std::uint8_t driverFlag) {
  // A catalogue of installed faces alone takes the printer's list as it is
  // shared; one that holds faces of its own adds the fonts after them.
  std::shared_ptr<const FaceList>& tier = driverFlag ? m_driverFonts : m_resident;
  if (!tier && (driverFlag || m_own.fonts.empty())) {
    std::shared_ptr<const FaceList> resident = SharedResidentFonts(
        language, dpiX, family != nullptr ? platform::UStringView(family) : platform::UStringView());
    if (resident->fonts.empty()) return;
    tier = std::move(resident);
    Restamp();
    return;
  }
  for (const PrnDeviceFont& row : DeviceFontTable(language, dpiX)) AddDeviceFont(row, family, driverFlag);
}

namespace {

int IndexIn(const std::vector<std::unique_ptr<CMVFont>>& list, platform::UStringView name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->HasFaceName(name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

int CFontsEnum::FaceList::Find(platform::UStringView name) const {
  auto it = index.find(name);
  if (it == index.end()) return -1;
  const int i = it->second;
  // The entries' names are public fields; one renamed since it was listed
  // is found the slow way.
  if (i < static_cast<int>(fonts.size()) && fonts[static_cast<std::size_t>(i)]->HasFaceName(name)) return i;
  return IndexIn(fonts, name);
}

void CFontsEnum::FaceList::Add(std::unique_ptr<CMVFont> font) {
  index.emplace(font->GetFaceName(), static_cast<int>(fonts.size()));
  fonts.push_back(std::move(font));
}

void CFontsEnum::FaceList::Reindex() {
  index.clear();
  for (std::size_t i = 0; i < fonts.size(); ++i) index.emplace(fonts[i]->GetFaceName(), static_cast<int>(i));
}

int CFontsEnum::FindFontIndex(platform::UStringView name) const {
  if (m_installed) {
    const int shared = m_installed->Find(name);
    if (shared >= 0) return shared;
  }
  if (m_resident) {
    const int resident = m_resident->Find(name);
    if (resident >= 0) return static_cast<int>(SharedCount()) + resident;
  }
  const int own = m_own.Find(name);
  return own < 0 ? -1 : static_cast<int>(SharedCount() + ResidentCount()) + own;
}

const std::vector<std::unique_ptr<CMVFont>>& CFontsEnum::DriverFonts() const {
  static const std::vector<std::unique_ptr<CMVFont>> kNone;
  return m_driverFonts ? m_driverFonts->fonts : kNone;
}

int CFontsEnum::FindDriverFontIndex(platform::UStringView name) const {
  return IndexIn(DriverFonts(), name);
}

const CMVFont* CFontsEnum::FindFont(platform::UStringView name) const {
  const int index = FindFontIndex(name);
  return index < 0 ? nullptr : &FontAt(static_cast<std::size_t>(index));
}

std::size_t CFontsEnum::FontCount() const {
  return SharedCount() + ResidentCount() + m_own.fonts.size();
}

const CMVFont& CFontsEnum::FontAt(std::size_t i) const {
  const std::size_t shared = SharedCount();
  if (i < shared) return *m_installed->fonts[i];
  const std::size_t resident = ResidentCount();
  return i - shared < resident ? *m_resident->fonts[i - shared] : *m_own.fonts[i - shared - resident];
}

void CFontsEnum::RemoveAllFonts() {
  m_installed.reset();
  m_resident.reset();
  m_own.fonts.clear();
  m_own.index.clear();
  m_driverFonts.reset();
  Restamp();
}

void CFontsEnum::RemovePrinterFonts() {
  // The faces change only when the catalogue holds printer fonts.
  const bool printerFonts =
      m_resident || m_driverFonts ||
      std::any_of(m_own.fonts.begin(), m_own.fonts.end(), [](const auto& f) { return !f->IsOutlineFont(); });
  if (!printerFonts) return;
  m_resident.reset();
  std::erase_if(m_own.fonts, [](const std::unique_ptr<CMVFont>& f) { return !f->IsOutlineFont(); });
  m_own.Reindex();
  m_driverFonts.reset();
  Restamp();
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

int CFontsEnum::CreateFontObject(platform::Font& target, const platform::LogFont& lf,
                                 const platform::DeviceContext* dc, int zoom) const {
  if (dc != nullptr) return MakeFont(target, lf, dc, zoom);
  MeasuringFont made;
  const int result = CreateMeasuringFont(made, lf, zoom);
  target = std::move(made.font);
  return result;
}

int CFontsEnum::CreateMeasuringFont(MeasuringFont& target, const platform::LogFont& lf, int zoom) const {
  // Without a context the font depends only on the logical font, the zoom,
  // the faces (the stamp) and the resolution.
  const FontResolution res = Resolution();
  std::lock_guard lock(m_memoMutex);
  if (!m_memo || m_memo->stamp != m_stamp || m_memo->resolution != res || m_memo->zoom != zoom ||
      m_memo->logFont != lf) {
    MadeFont made{m_stamp, res, zoom, lf, {}, 0};
    if (!TakeSharedMadeFont(made)) {
      made.result = MakeFont(made.measuring.font, lf, nullptr, zoom);
      made.measuring.entry = FindFont(lf.faceName);
      made.measuring.reference = made.measuring.font.TextExtent(kReferenceText);
      KeepSharedMadeFont(made);
    }
    m_memo = std::move(made);
  }
  target = m_memo->measuring;
  return m_memo->result;
}

// The kept fonts live on the heap from the first one kept; their owner's
// destructor, a static made after the first font (and so after the font
// store it came from), gives them back before that store goes at exit or
// unload.
class CFontsEnum::SharedMadeFonts {
 public:
  // The fonts, made on the first call with `make`; null before that.
  static std::vector<SharedMadeFont>* Get(bool make) {
    if (s_fonts == nullptr && make) {
      s_fonts = new std::vector<SharedMadeFont>();
      static const SharedMadeFonts owner;
    }
    return s_fonts;
  }
  static std::mutex& Mutex() { return s_mutex; }
  // A few fonts cover the texts of a printer's templates; more start the
  // list again.
  static constexpr std::size_t kMostFonts = 32;

  SharedMadeFonts(const SharedMadeFonts&) = delete;
  SharedMadeFonts& operator=(const SharedMadeFonts&) = delete;

 private:
  SharedMadeFonts() = default;
  ~SharedMadeFonts() {
    const std::lock_guard lock(s_mutex);
    delete s_fonts;
    s_fonts = nullptr;
  }

  static inline std::mutex s_mutex;
  static inline std::vector<SharedMadeFont>* s_fonts = nullptr;
};

bool CFontsEnum::TakeSharedMadeFont(MadeFont& made) const {
  if (!m_own.fonts.empty()) return false;
  const std::lock_guard lock(SharedMadeFonts::Mutex());
  const std::vector<SharedMadeFont>* fonts = SharedMadeFonts::Get(false);
  if (fonts == nullptr) return false;
  for (const SharedMadeFont& kept : *fonts) {
    if (kept.installed == m_installed && kept.resident == m_resident && kept.driver == m_driverFonts &&
        kept.made.resolution == made.resolution && kept.made.zoom == made.zoom &&
        kept.made.logFont == made.logFont) {
      made.measuring = kept.made.measuring;
      made.result = kept.made.result;
      return true;
    }
  }
  return false;
}

void CFontsEnum::KeepSharedMadeFont(const MadeFont& made) const {
  if (!m_own.fonts.empty()) return;
  const std::lock_guard lock(SharedMadeFonts::Mutex());
  std::vector<SharedMadeFont>& fonts = *SharedMadeFonts::Get(true);
  if (fonts.size() == SharedMadeFonts::kMostFonts) fonts.clear();
  fonts.push_back(SharedMadeFont{m_installed, m_resident, m_driverFonts, made});
}

int CFontsEnum::MakeFont(platform::Font& target, platform::LogFont lf, const platform::DeviceContext* dc,
                         int zoom) const {
  target = platform::Font();
  const int size = lf.height, ratio = lf.width;
  const CMVFont* entry = nullptr;
  const CMVFont* listed = FindFont(lf.faceName);
  if (listed != nullptr) {
    if (!listed->IsOutlineFont()) entry = listed;
  } else {
    int driverIndex = FindDriverFontIndex(lf.faceName);
    if (driverIndex >= 0) entry = DriverFonts()[static_cast<std::size_t>(driverIndex)].get();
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
