// A list of pointers, in the order they were added, that keeps its first
// entry in itself. Nearly every such list holds one entry (the variable a
// label object shows): a template of thousands of objects then allocates
// nothing for their lists, where a vector allocates for each; a second
// entry moves them all to the heap. Its interface is the part of a
// vector's that such lists are used through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

template <class T>
class PointerList {
  static_assert(std::is_pointer_v<T>, "a list of pointers");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  PointerList() = default;
  // Not copied: entries belong to their list's owner.
  PointerList(const PointerList&) = delete;
  PointerList& operator=(const PointerList&) = delete;

  // The entries of `items`, in their order, instead of the list's.
  PointerList& operator=(std::initializer_list<T> items) {
    clear();
    reserve(items.size());
    for (T item : items) push_back(item);
    return *this;
  }

  // Adds an entry at the end.
  void push_back(T item) {
    if (m_size == m_capacity) Grow(std::size_t{m_capacity} * 2);
    data()[m_size++] = item;
  }
  // Makes room for `count` entries in all.
  void reserve(std::size_t count) {
    if (count > m_capacity) Grow(count);
  }
  // Removes every entry; the room stays.
  void clear() { m_size = 0; }

  std::size_t size() const { return m_size; }
  std::size_t capacity() const { return m_capacity; }
  bool empty() const { return m_size == 0; }

  T* data() { return m_heap ? m_heap.get() : &m_inline; }
  const T* data() const { return m_heap ? m_heap.get() : &m_inline; }
  T* begin() { return data(); }
  T* end() { return data() + m_size; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + m_size; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }

  // The same entries in the same order as a vector's.
  friend bool operator==(const PointerList& list, const std::vector<T>& items) {
    return std::equal(list.begin(), list.end(), items.begin(), items.end());
  }

 private:
  // Moves the entries into heap room for `capacity` of them.
  void Grow(std::size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("a pointer list of more than 2^32 entries");
    auto heap = std::make_unique<T[]>(capacity);
    std::copy(begin(), end(), heap.get());
    m_heap = std::move(heap);
    m_capacity = static_cast<std::uint32_t>(capacity);
  }

  // The one entry while there is room for no more.
  T m_inline = nullptr;
  // Every entry, once there were more than one.
  std::unique_ptr<T[]> m_heap;
  std::uint32_t m_size = 0;
  std::uint32_t m_capacity = 1;
};
