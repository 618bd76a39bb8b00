#include "engine/core/record_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/core/address_poison.h"

namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// Anonymous memory of `bytes` (a multiple of the huge page size) that starts
// on a huge page, advised to be backed by huge pages; null when the system
// has none left.
void* MapHugeAligned(std::size_t bytes) {
  const std::size_t extra = RecordArena::kHugePageBytes;
  void* mapped = mmap(nullptr, bytes + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = RoundUp(start, extra);
  // The unaligned head and the tail beyond the block go back at once.
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t tail = aligned + bytes;
  const std::uintptr_t end = start + bytes + extra;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Only advice: without huge pages the block works the same.
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

}  // namespace

RecordArena::~RecordArena() {
  for (const Block& block : m_blocks) {
    UnpoisonMemory(block.base, block.size);
    if (block.mapped)
      munmap(block.base, block.size);
    else
      ::operator delete(block.base);
  }
}

void RecordArena::Reserve(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(m_end - m_next)) m_nextBlockBytes = std::max(m_nextBlockBytes, bytes);
}

void RecordArena::NewBlock(std::size_t bytes) {
  std::size_t size = std::max(bytes, m_nextBlockBytes);
  Block block{nullptr, size, size >= kHugePageBytes};
  if (block.mapped) {
    block.size = RoundUp(size, kHugePageBytes);
    block.base = MapHugeAligned(block.size);
    if (block.base == nullptr) throw std::bad_alloc();
  } else {
    block.base = ::operator new(size);
  }
  try {
    m_blocks.push_back(block);
  } catch (...) {
    if (block.mapped)
      munmap(block.base, block.size);
    else
      ::operator delete(block.base);
    throw;
  }
  // Unreadable until handed out: a piece's overrun is caught.
  PoisonMemory(block.base, block.size);
  m_next = static_cast<char*>(block.base);
  m_end = m_next + block.size;
  m_blockBytes += block.size;
  m_nextBlockBytes = std::min(std::max(m_nextBlockBytes, block.size / 2) * 2, kLargestGrowth);
}

void* RecordArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  const auto aligned = [&] {
    const auto at = reinterpret_cast<std::uintptr_t>(m_next);
    return reinterpret_cast<char*>(RoundUp(at, alignment));
  };
  char* at = m_next != nullptr ? aligned() : nullptr;
  if (at == nullptr || at > m_end || bytes > static_cast<std::size_t>(m_end - at)) {
    NewBlock(bytes + alignment);
    at = aligned();
  }
  m_next = at + bytes;
  UnpoisonMemory(at, bytes);
  return at;
}

void RecordArena::do_deallocate(void* piece, std::size_t bytes, std::size_t) {
  PoisonMemory(piece, bytes);
}
