#include "engine/data/variable_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Room for about a hundred variables: few heap trips for a large template,
// little held for a small one.
constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

// The word before each record, padded so the record keeps the heap's
// alignment.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);

constexpr std::size_t RoundUp(std::size_t size) {
  return (size + kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes;
}

// Under the address checker, freed space that is not given back at once
// stays unreadable, so a use after delete is still caught; a block's space
// is made readable again before it goes back whole.
void Poison(void* address, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}

void Unpoison(void* address, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}

}  // namespace

// A block's bookkeeping, at its start; its records follow.
struct VariableBlocks::Block {
  // Records alive in the block, plus one while it is being filled.
  std::atomic<std::size_t> holds{1};
  std::size_t used = RoundUp(sizeof(Block));
  std::size_t capacity = kBlockBytes;
};

VariableBlocks::~VariableBlocks() {
  if (m_current != nullptr) Drop(m_current);
}

void* VariableBlocks::Allocate(std::size_t size) {
  const std::size_t need = kHeaderBytes + RoundUp(size);
  if (m_current == nullptr || m_current->capacity - m_current->used < need) {
    // A record larger than a block gets a block of its own size.
    const std::size_t bytes = std::max(kBlockBytes, RoundUp(sizeof(Block)) + need);
    Block* block = ::new (::operator new (bytes, std::align_val_t{kHeaderBytes})) Block;
    block->capacity = bytes;
    if (m_current != nullptr) Drop(m_current);
    m_current = block;
  }
  std::byte* header = reinterpret_cast<std::byte*>(m_current) + m_current->used;
  m_current->used += need;
  m_current->holds.fetch_add(1, std::memory_order_relaxed);
  const Block* owner = m_current;
  std::memcpy(header, &owner, sizeof owner);
  return header + kHeaderBytes;
}

void* VariableBlocks::AllocateOnHeap(std::size_t size) {
  auto* header = static_cast<std::byte*>(::operator new(kHeaderBytes + size));
  const Block* owner = nullptr;
  std::memcpy(header, &owner, sizeof owner);
  return header + kHeaderBytes;
}

void VariableBlocks::Free(void* record, std::size_t size) noexcept {
  std::byte* header = static_cast<std::byte*>(record) - kHeaderBytes;
  Block* owner = nullptr;
  std::memcpy(&owner, header, sizeof owner);
  if (owner == nullptr) {
    ::operator delete(header);
    return;
  }
  Poison(header, kHeaderBytes + RoundUp(size));
  Drop(owner);
}

void VariableBlocks::Drop(Block* block) noexcept {
  if (block->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  const std::size_t bytes = block->capacity;
  block->~Block();
  Unpoison(block, bytes);
  ::operator delete (static_cast<void*>(block), bytes, std::align_val_t{kHeaderBytes});
}
