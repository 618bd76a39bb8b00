#include "engine/data/dependent_list.h"

#include <algorithm>

void DependentList::Grow() {
  // Doubled, as a vector grows: an object linked again and again stays
  // amortised constant.
  const std::uint32_t capacity = m_capacity * 2;
  auto heap = std::make_unique<CVariableDependent*[]>(capacity);
  std::copy(begin(), end(), heap.get());
  m_heap = std::move(heap);
  m_capacity = capacity;
}

void DependentList::RemoveFromList(const CVariableDependent* item) {
  CVariableDependent** items = m_heap ? m_heap.get() : &m_inline;
  CVariableDependent** last = items + m_size;
  CVariableDependent** it = std::find(items, last, item);
  if (it == last) return;
  std::copy(it + 1, last, it);
  --m_size;
}
