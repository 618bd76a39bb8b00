#include "engine/data/text_rows.h"

#include <algorithm>

CompactTextRows::Text& CompactTextRows::TextBlock() {
  if (m_text == nullptr) m_text = std::make_unique<Text>();
  return *m_text;
}

void CompactTextRows::Reserve(std::size_t units) {
  Text& text = TextBlock();
  const std::size_t wanted = std::min(units, kMaxUnits);
  if (wanted <= text.units.capacity()) return;
  // The block holds the text and its terminator.
  text.memory.Reserve((wanted + 1) * sizeof(char16_t));
  text.units.reserve(wanted);
}

bool CompactTextRows::Append(platform::UStringView line) {
  if (line.size() > kMaxUnits - TextSize()) return false;
  Text& text = TextBlock();
  text.units.append(line);
  text.ends.push_back(static_cast<std::uint32_t>(text.units.size()));
  return true;
}

platform::UStringView CompactTextRows::operator[](std::size_t index) const {
  const std::deque<std::uint32_t>& ends = m_text->ends;
  const std::size_t start = index == 0 ? 0 : ends[index - 1];
  return platform::UStringView(m_text->units).substr(start, ends[index] - start);
}

void CompactTextRows::Release() {
  m_text.reset();
}
