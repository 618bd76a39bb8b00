/*
 * Stores text lines with one in place and more on the heap: a lone line sits in m_first with
 * m_inPlace 1, and adding a second moves it into m_many, which then holds them all.
 */
#include "engine/objects/text_line_list.h"

#include <algorithm>

CTextLineList::CTextLineList(std::initializer_list<CTextLineData> lines) {
  if (lines.size() <= 1) {
    for (const CTextLineData& line : lines) push_back(line);
  } else {
    m_many.assign(lines);
  }
}

CTextLineList::CTextLineList(CTextLineList&& other) noexcept
    : m_first(std::move(other.m_first)), m_inPlace(other.m_inPlace), m_many(std::move(other.m_many)) {
  other.clear();
}

CTextLineList& CTextLineList::operator=(CTextLineList&& other) noexcept {
  if (this != &other) {
    m_first = std::move(other.m_first);
    m_inPlace = other.m_inPlace;
    m_many = std::move(other.m_many);
    other.clear();
  }
  return *this;
}

void CTextLineList::clear() {
  m_many.clear();
  m_first = CTextLineData{};
  m_inPlace = 0;
}

void CTextLineList::reserve(std::size_t n) {
  if (n > 1) m_many.reserve(n);
}

void CTextLineList::resize(std::size_t n) {
  if (n == 0) {
    clear();
  } else if (n == 1) {
    // Shrinking from the heap to one line moves the first back in place.
    if (!m_many.empty()) {
      m_first = std::move(m_many.front());
      m_many.clear();
    }
    m_inPlace = 1;
  } else {
    MoveToHeap(n);
    m_many.resize(n);
  }
}

void CTextLineList::push_back(CTextLineData&& line) {
  if (m_many.empty() && m_inPlace == 0) {
    m_first = std::move(line);
    m_inPlace = 1;
    return;
  }
  // For a lone in-place line m_many is empty, so room is 2 and the line moves over before the new
  // one; once on the heap, MoveToHeap returns at once.
  MoveToHeap(m_many.size() + 2);
  m_many.push_back(std::move(line));
}

void CTextLineList::MoveToHeap(std::size_t room) {
  if (m_inPlace == 0) return;
  m_many.reserve(std::max<std::size_t>(room, 2));
  m_many.push_back(std::move(m_first));
  m_first = CTextLineData{};
  m_inPlace = 0;
}

bool CTextLineList::operator==(const CTextLineList& other) const {
  return size() == other.size() && std::equal(begin(), end(), other.begin());
}
