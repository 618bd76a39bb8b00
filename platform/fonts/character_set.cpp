#include "platform/fonts/character_set.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint32_t kPageSize = 256;
constexpr std::uint32_t kBitsPerWord = 32;

}  // namespace

CharacterSet CharacterSet::FromFontconfig(const FcCharSet* set) {
  CharacterSet out;
  if (set == nullptr) return out;
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  for (FcChar32 first = FcCharSetFirstPage(set, map, &next); first != FC_CHARSET_DONE;
       first = FcCharSetNextPage(set, map, &next)) {
    Page page;
    page.first = first;
    std::copy(map, map + FC_CHARSET_MAP_SIZE, page.bits.begin());
    if (std::any_of(page.bits.begin(), page.bits.end(), [](std::uint32_t w) { return w != 0; }))
      out.pages_.push_back(page);
  }
  return out;
}

bool CharacterSet::FromPages(std::vector<Page> pages, CharacterSet& out) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    if (page.first % kPageSize != 0) return false;
    if (i > 0 && page.first <= pages[i - 1].first) return false;
    if (std::all_of(page.bits.begin(), page.bits.end(), [](std::uint32_t w) { return w == 0; })) return false;
  }
  out.pages_ = std::move(pages);
  return true;
}

bool CharacterSet::Has(char32_t ch) const {
  const std::uint32_t first = static_cast<std::uint32_t>(ch) / kPageSize * kPageSize;
  auto it = std::lower_bound(pages_.begin(), pages_.end(), first,
                             [](const Page& page, std::uint32_t f) { return page.first < f; });
  if (it == pages_.end() || it->first != first) return false;
  const std::uint32_t offset = static_cast<std::uint32_t>(ch) - first;
  return (it->bits[offset / kBitsPerWord] >> (offset % kBitsPerWord)) & 1u;
}

}  // namespace platform
