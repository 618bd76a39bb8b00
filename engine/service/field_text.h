// The text of one record field. A record table holds a text in every field
// of every row (a data file of 100,000 records of 10 columns is a million
// of them), and most are short: codes, names, quantities. A std::u16string
// keeps only 7 units inside itself, so nearly every field would cost a heap
// block of its own, and allocating and freeing those blocks was most of the
// time of an import. FieldText keeps up to kInlineUnits units inside the
// field (the field stays the size it had with a std::u16string) and only a
// longer text on the heap, in a block of exactly its length. Kept for
// memory and the import: in the benchmark's file of 100,000 records
// (bench/record_source_bench.cpp), nine of ten fields hold 13 units; as
// std::u16string each would take a heap block of 32 bytes, 29 MB more
// beside the import's 64 MB peak (45%), and 900,000 blocks to allocate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text/ustring.h"

class FieldText {
 public:
  // The longest text kept without a heap block: what fits beside the length
  // in the 32 bytes a std::u16string takes.
  static constexpr std::size_t kInlineUnits = 14;

  FieldText() noexcept = default;
  explicit FieldText(platform::UStringView text) { Assign(text); }
  FieldText(const FieldText& other) { Assign(other.view()); }
  FieldText(FieldText&& other) noexcept;
  FieldText& operator=(const FieldText& other);
  FieldText& operator=(FieldText&& other) noexcept;
  FieldText& operator=(platform::UStringView text);
  ~FieldText() {
    if (OnHeap()) Release();
  }

  // Replaces the text with a copy of `text` (which may lie inside this one).
  void Assign(platform::UStringView text);
  // Makes the text `size` units long with undefined units and returns where
  // they are, for a producer that writes them all itself (no copy through a
  // temporary string).
  char16_t* Overwrite(std::size_t size) {
    // The common case, a short text replacing a short one, stays inline.
    if (size <= kInlineUnits && !OnHeap()) {
      m_size = static_cast<std::uint32_t>(size);
      return m_units;
    }
    return OverwriteLong(size);
  }
  void clear() noexcept { Release(); }
  void swap(FieldText& other) noexcept;

  const char16_t* data() const noexcept { return OnHeap() ? HeapUnits() : m_units; }
  std::size_t size() const noexcept { return m_size; }
  bool empty() const noexcept { return m_size == 0; }
  platform::UStringView view() const noexcept { return {data(), m_size}; }
  operator platform::UStringView() const noexcept { return view(); }
  // A copy as a standard string, for callers that keep or build on it.
  platform::UString str() const { return platform::UString(view()); }

  friend bool operator==(const FieldText& a, const FieldText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const FieldText& a, platform::UStringView b) noexcept { return a.view() == b; }

 private:
  bool OnHeap() const noexcept { return m_size > kInlineUnits; }
  // The heap block's address, kept in the first bytes of m_units while the
  // text is longer than they hold.
  char16_t* HeapUnits() const noexcept;
  void SetHeapUnits(char16_t* units) noexcept;
  // Overwrite where a heap block is freed or taken.
  char16_t* OverwriteLong(std::size_t size);
  // Frees the heap block, if any, leaving an empty text.
  void Release() noexcept;

  alignas(char16_t*) char16_t m_units[kInlineUnits] = {};
  std::uint32_t m_size = 0;
};

static_assert(sizeof(FieldText) == 32, "a field's text takes what a std::u16string took");
