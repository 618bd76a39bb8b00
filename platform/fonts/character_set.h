// The characters a face has, as fontconfig counts them, in a form that can
// be kept in a file and asked without fontconfig: pages of 256 characters,
// each a bit map, in character order.
#pragma once

#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

class CharacterSet {
 public:
  // 256 characters: the first one (a multiple of 256) and one bit each.
  struct Page {
    std::uint32_t first = 0;
    std::array<std::uint32_t, 8> bits{};

    bool operator==(const Page&) const = default;
  };

  CharacterSet() = default;
  // The pages of a fontconfig set.
  static CharacterSet FromFontconfig(const FcCharSet* set);
  // A set of pages as read back from a file; false, with out unchanged,
  // when the pages are out of order, repeated, empty or do not start on a
  // page boundary.
  static bool FromPages(std::vector<Page> pages, CharacterSet& out);

  bool Has(char32_t ch) const;
  const std::vector<Page>& pages() const { return pages_; }

  bool operator==(const CharacterSet&) const = default;

 private:
  std::vector<Page> pages_;
};

}  // namespace platform
