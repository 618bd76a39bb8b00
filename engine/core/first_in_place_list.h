// A list, in the order entries were added, that keeps its first entry in
// itself. Nearly every such list holds one entry (the variable a label
// object shows, the one line of a text): a template of thousands of objects
// then allocates nothing for their lists, where a vector allocates for
// each, and its close frees nothing for them. A second entry moves the list
// to the heap, where it stays until cleared. The entries are contiguous
// either way; the interface is the part of a vector's such lists are used
// through. Kept for memory: an object's one variable in a std::vector
// would cost a heap block of 32 bytes beside the vector's 24, 16 bytes an
// object more than the 40 of this list, and a heap block to make and free
// for each object at an open and a close.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

template <class T>
class FirstInPlaceList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = std::size_t;

  FirstInPlaceList() = default;
  FirstInPlaceList(std::initializer_list<T> items) {
    if (items.size() > 1) {
      m_many.assign(items);
    } else {
      for (const T& item : items) push_back(item);
    }
  }
  FirstInPlaceList(const FirstInPlaceList&) = default;
  FirstInPlaceList& operator=(const FirstInPlaceList&) = default;
  // A list moved from is empty.
  FirstInPlaceList(FirstInPlaceList&& other) noexcept
      : m_first(std::move(other.m_first)), m_inPlace(other.m_inPlace), m_many(std::move(other.m_many)) {
    other.clear();
  }
  FirstInPlaceList& operator=(FirstInPlaceList&& other) noexcept {
    if (this != &other) {
      m_first = std::move(other.m_first);
      m_inPlace = other.m_inPlace;
      m_many = std::move(other.m_many);
      other.clear();
    }
    return *this;
  }

  std::size_t size() const { return m_many.empty() ? m_inPlace : m_many.size(); }
  bool empty() const { return size() == 0; }
  // Entries the list holds without moving them again.
  std::size_t capacity() const { return std::max<std::size_t>(1, m_many.capacity()); }
  T* data() { return m_many.empty() ? &m_first : m_many.data(); }
  const T* data() const { return m_many.empty() ? &m_first : m_many.data(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return *data(); }
  const T& front() const { return *data(); }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  void clear() {
    m_many.clear();
    m_first = T{};
    m_inPlace = 0;
  }
  // Room for n entries without moving them again (more than one: the heap).
  void reserve(std::size_t n) {
    if (n > 1) m_many.reserve(n);
  }
  // n entries: the first ones kept, new ones made empty.
  void resize(std::size_t n) {
    if (n == 0) {
      clear();
    } else if (n == 1) {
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
  void push_back(const T& item) { push_back(T(item)); }
  void push_back(T&& item) {
    if (m_many.empty() && m_inPlace == 0) {
      m_first = std::move(item);
      m_inPlace = 1;
      return;
    }
    MoveToHeap(m_many.size() + 2);
    m_many.push_back(std::move(item));
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    push_back(T{std::forward<Args>(args)...});
    return back();
  }

  bool operator==(const FirstInPlaceList& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
  }

 private:
  // Moves the entry held in place, when there is one, to the heap with room
  // for `room` entries.
  void MoveToHeap(std::size_t room) {
    if (m_inPlace == 0) return;
    m_many.reserve(std::max<std::size_t>(room, 2));
    m_many.push_back(std::move(m_first));
    m_first = T{};
    m_inPlace = 0;
  }

  // With m_many empty the list is m_first when m_inPlace is 1 and empty
  // when it is 0; otherwise m_many holds every entry and m_first is unused.
  T m_first{};
  std::size_t m_inPlace = 0;
  std::vector<T> m_many;
};
