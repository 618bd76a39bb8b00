// The lines of a bound text file, kept as one text and where each line
// ends. A std::u16string per line would cost 32 bytes for every line, so a
// file of nothing but line breaks would take 32 times its size; here a line
// costs its text and four bytes. The line ends are kept in blocks, so that
// millions of lines never copy the whole list as it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/record_arena.h"
#include "platform/text/ustring.h"

class CompactTextRows {
 public:
  // The most units all lines may hold together (offsets are 32-bit).
  static constexpr std::size_t kMaxUnits = std::numeric_limits<std::uint32_t>::max();
  // What a line takes beside its text.
  static constexpr std::size_t kLineBytes = sizeof(std::uint32_t);

  // Makes room for lines of `units` units in all (no more than kMaxUnits),
  // so that the text is not copied as it grows.
  void Reserve(std::size_t units);
  // Appends a line; false (nothing appended) when the lines would hold more
  // than kMaxUnits units.
  bool Append(platform::UStringView line);
  std::size_t size() const { return m_text != nullptr ? m_text->ends.size() : 0; }
  bool empty() const { return size() == 0; }
  // The line at index (from 0), which must be below size().
  platform::UStringView operator[](std::size_t index) const;
  // Forgets every line and gives their memory back.
  void Release();

 private:
  // The text, in a block of the size made room for (huge pages where it is
  // large, so a fresh process does not fault in every page of it), and the
  // line ends. Made with the first line: a document without a text file
  // bound keeps none of it.
  struct Text {
    RecordArena memory;
    std::pmr::u16string units{&memory};
    std::deque<std::uint32_t> ends;
  };
  // The text's length; 0 without text.
  std::size_t TextSize() const { return m_text != nullptr ? m_text->units.size() : 0; }
  Text& TextBlock();

  std::unique_ptr<Text> m_text;
};
