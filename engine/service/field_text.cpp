#include "engine/service/field_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {

// The heap blocks of long texts: exactly their length, no terminator.
std::allocator<char16_t> Blocks() {
  return {};
}

}  // namespace

FieldText::FieldText(FieldText&& other) noexcept {
  std::memcpy(m_units, other.m_units, sizeof m_units);
  m_size = other.m_size;
  other.m_size = 0;  // the heap block, if any, now belongs to this text
}

FieldText& FieldText::operator=(const FieldText& other) {
  if (&other != this) Assign(other.view());
  return *this;
}

FieldText& FieldText::operator=(FieldText&& other) noexcept {
  if (&other != this) {
    Release();
    std::memcpy(m_units, other.m_units, sizeof m_units);
    m_size = other.m_size;
    other.m_size = 0;
  }
  return *this;
}

FieldText& FieldText::operator=(platform::UStringView text) {
  Assign(text);
  return *this;
}

void FieldText::Assign(platform::UStringView text) {
  if (OnHeap()) {
    // The source may lie in this text's own heap block: copy before freeing.
    FieldText copy(text);
    swap(copy);
    return;
  }
  if (text.size() > kInlineUnits) {
    std::copy(text.begin(), text.end(), OverwriteLong(text.size()));
    return;
  }
  // The source may overlap the inline units (a part of this very text).
  if (!text.empty()) std::memmove(m_units, text.data(), text.size() * sizeof(char16_t));
  m_size = static_cast<std::uint32_t>(text.size());
}

char16_t* FieldText::OverwriteLong(std::size_t size) {
  if (size == m_size) return const_cast<char16_t*>(data());
  if (size > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  char16_t* units = size > kInlineUnits ? Blocks().allocate(size) : nullptr;
  Release();
  if (units != nullptr) SetHeapUnits(units);
  m_size = static_cast<std::uint32_t>(size);
  return units != nullptr ? units : m_units;
}

void FieldText::swap(FieldText& other) noexcept {
  char16_t units[kInlineUnits];
  std::memcpy(units, m_units, sizeof units);
  std::memcpy(m_units, other.m_units, sizeof units);
  std::memcpy(other.m_units, units, sizeof units);
  std::swap(m_size, other.m_size);
}

char16_t* FieldText::HeapUnits() const noexcept {
  char16_t* units;
  std::memcpy(&units, m_units, sizeof units);
  return units;
}

void FieldText::SetHeapUnits(char16_t* units) noexcept {
  std::memcpy(m_units, &units, sizeof units);
}

void FieldText::Release() noexcept {
  if (OnHeap()) Blocks().deallocate(HeapUnits(), m_size);
  m_size = 0;
}
