// The label objects that show a variable, in the order they were linked.
// Nearly every variable is shown by one object: that one is kept in the
// list itself, so a template of thousands of variables read from a file
// allocates nothing for their lists; a second object moves them to the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CVariableDependent;

class DependentList {
 public:
  DependentList() = default;
  DependentList(const DependentList&) = delete;
  DependentList& operator=(const DependentList&) = delete;

  // Adds an object at the end. Inline, as a template's links add one to
  // every variable they name.
  void push_back(CVariableDependent* item) {
    if (m_size == m_capacity) Grow();
    (m_heap ? m_heap.get() : &m_inline)[m_size++] = item;
  }
  // Removes the first entry of `item`, keeping the order of the rest;
  // nothing when it is not there. The usual list of one is handled inline:
  // a document's close removes an object from every variable it shows.
  void Remove(const CVariableDependent* item) {
    if (m_size == 1 && !m_heap && m_inline == item) {
      m_size = 0;
      return;
    }
    RemoveFromList(item);
  }

  CVariableDependent* const* begin() const { return m_heap ? m_heap.get() : &m_inline; }
  CVariableDependent* const* end() const { return begin() + m_size; }
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // A copy, for a caller that changes the links while it walks them.
  explicit operator std::vector<CVariableDependent*>() const { return {begin(), end()}; }

 private:
  // Doubles the room, moving the objects to the heap.
  void Grow();
  // Remove for any list.
  void RemoveFromList(const CVariableDependent* item);

  // The one object while there is room for no more.
  CVariableDependent* m_inline = nullptr;
  // Every object, once there were more than one.
  std::unique_ptr<CVariableDependent*[]> m_heap;
  std::uint32_t m_size = 0;
  std::uint32_t m_capacity = 1;
};
