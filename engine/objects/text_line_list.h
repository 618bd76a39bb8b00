// A text object's laid-out lines: one line and the list that holds them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/text/ustring.h"

// One laid-out line: its characters (without line feed or carriage return)
// and its measured extent in printer dots.
class CTextLineData {
 public:
  platform::UString text;
  int width = 0;
  int height = 0;

  bool operator==(const CTextLineData&) const = default;
};

// The lines of a text in reading order; the list owns its lines. Nearly
// every text is one line, and every text object keeps a list: the first
// line is held in place, so a one-line list allocates nothing for itself
// (a template of thousands of texts read and closed made and freed as
// many one-line blocks). A second line moves the list to the heap, where
// it stays until cleared. The lines are contiguous either way.
class CTextLineList {
 public:
  using value_type = CTextLineData;
  using iterator = CTextLineData*;
  using const_iterator = const CTextLineData*;
  using size_type = std::size_t;

  CTextLineList() = default;
  CTextLineList(std::initializer_list<CTextLineData> lines);
  CTextLineList(const CTextLineList&) = default;
  CTextLineList& operator=(const CTextLineList&) = default;
  // A list moved from is empty.
  CTextLineList(CTextLineList&& other) noexcept;
  CTextLineList& operator=(CTextLineList&& other) noexcept;

  std::size_t size() const { return m_many.empty() ? m_inPlace : m_many.size(); }
  bool empty() const { return size() == 0; }
  CTextLineData* data() { return m_many.empty() ? &m_first : m_many.data(); }
  const CTextLineData* data() const { return m_many.empty() ? &m_first : m_many.data(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  CTextLineData& operator[](std::size_t i) { return data()[i]; }
  const CTextLineData& operator[](std::size_t i) const { return data()[i]; }
  CTextLineData& front() { return *data(); }
  const CTextLineData& front() const { return *data(); }
  CTextLineData& back() { return data()[size() - 1]; }
  const CTextLineData& back() const { return data()[size() - 1]; }

  void clear();
  // Room for n lines without moving them again (more than one: the heap).
  void reserve(std::size_t n);
  // n lines: the first ones kept, new ones empty.
  void resize(std::size_t n);
  void push_back(const CTextLineData& line) { push_back(CTextLineData(line)); }
  void push_back(CTextLineData&& line);
  template <class... Args>
  CTextLineData& emplace_back(Args&&... args) {
    push_back(CTextLineData{std::forward<Args>(args)...});
    return back();
  }

  bool operator==(const CTextLineList& other) const;

 private:
  // Moves the line held in place, when there is one, to the heap with room
  // for `room` lines.
  void MoveToHeap(std::size_t room);

  // With m_many empty the list is m_first when m_inPlace is 1 and empty
  // when it is 0; otherwise m_many holds every line and m_first is unused.
  CTextLineData m_first;
  std::size_t m_inPlace = 0;
  std::vector<CTextLineData> m_many;
};
