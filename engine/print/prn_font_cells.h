// The printer fonts of a job's text faces (CPrnFontCells): for each face,
// size, width ratio, resolution and printer language a job has asked
// about, the resident font's id and cell in dots, or that the face is no
// resident font. A label's printer-font texts then take their font from
// here instead of looking the face up in the document's catalogue and
// converting its id again on every label. The print processor clears it
// when a job begins or ends, and the language is part of every key since
// the catalogue follows the document's printer language.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/fonts/mv_font.h"
#include "platform/text/ustring.h"

class CPrnFontCells {
 public:
  // A face's printer font at one size; `resident` false when the face is
  // not one of the printer's fonts (the other fields are then 0).
  struct Cell {
    bool resident = false;
    std::string font_code;
    int cell_width = 0;
    int cell_height = 0;
    int base_width = 0;
    int base_height = 0;
    int scale_kind = 0;  // the font's scale kind (CMVFont::m_scaleKind)
  };

  // The cell kept for a face at a size (hundredths of a point) and width
  // ratio; null when none is kept yet.
  const Cell* Find(platform::UStringView face, int size, int ratio, const FontResolution& resolution,
                   int language) const;
  // Keeps and returns the cell of the face's catalogue entry `font` (null
  // when the catalogue has none).
  const Cell& Keep(platform::UStringView face, int size, int ratio, const FontResolution& resolution,
                   int language, const CMVFont* font);
  // Forgets every cell.
  void Clear() { m_entries.clear(); }

 private:
  // The numbers a cell is made from besides the face: size, width ratio,
  // resolution across and down, and printer language.
  using Numbers = std::array<int, 5>;
  struct Entry {
    platform::UString face;
    Numbers numbers{};
    Cell cell;
  };

  static Numbers NumbersOf(int size, int ratio, const FontResolution& resolution, int language) {
    return {size, ratio, resolution.dpiX, resolution.dpiY, language};
  }
  // A job has a few faces and sizes; a job asking about more starts over
  // rather than growing the list without end.
  static constexpr std::size_t kMaxEntries = 64;

  std::vector<Entry> m_entries;
};
