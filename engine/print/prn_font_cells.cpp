/*
 * Finds and records printer-font cells keyed by face plus size, ratio, both resolutions and
 * language. Find scans the kept entries linearly, and Keep adds one after a miss.
 */
#include "engine/print/prn_font_cells.h"

#include <utility>

#include "engine/core/text_codecs.h"

const CPrnFontCells::Cell* CPrnFontCells::Find(platform::UStringView face, int size, int ratio,
                                               const FontResolution& resolution, int language) const {
  const Numbers numbers = NumbersOf(size, ratio, resolution, language);
  for (const Entry& entry : m_entries) {
    if (entry.numbers == numbers && entry.face == face) return &entry.cell;
  }
  return nullptr;
}

const CPrnFontCells::Cell& CPrnFontCells::Keep(platform::UStringView face, int size, int ratio,
                                               const FontResolution& resolution, int language,
                                               const CMVFont* font) {
  // Reaching kMaxEntries drops every kept cell first, so the 65th distinct key starts a fresh
  // list.
  if (m_entries.size() >= kMaxEntries) m_entries.clear();
  Entry entry;
  entry.face.assign(face.begin(), face.end());
  entry.numbers = NumbersOf(size, ratio, resolution, language);
  // A null or outline font leaves the cell at its defaults (resident false, numbers 0), so later
  // Finds of that key need no catalogue lookup.
  if (font != nullptr && !font->IsOutlineFont()) {
    Cell& cell = entry.cell;
    cell.resident = true;
    cell.font_code = WideToAnsiCString(font->m_fontId);
    font->GetDeviceCellSize(ratio, size, resolution, cell.cell_width, cell.cell_height);
    cell.base_width = font->m_cellWidth;
    cell.base_height = font->m_cellHeight;
    cell.scale_kind = font->m_scaleKind;
  }
  m_entries.push_back(std::move(entry));
  return m_entries.back().cell;
}
