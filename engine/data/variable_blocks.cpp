#include "engine/data/variable_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>

#include "engine/core/address_poison.h"

namespace {

// Room for about a hundred variables: few heap trips for a large template,
// little held for a small one.
constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

// Under the address checker, freed space that is not given back at once
// stays unreadable, so a use after delete is still caught; a block's space
// is made readable again before it goes back whole.
void Poison(void* address, std::size_t size) {
  PoisonMemory(address, size);
}

void Unpoison(void* address, std::size_t size) {
  UnpoisonMemory(address, size);
}

// Blocks of the usual size whose records are all gone, kept for the blocks
// the next documents fill: a document's blocks go together at its close,
// and handed back at once they let the C library give the top of its heap
// back to the system, so the next open of a template (and its parse)
// faulted every page in again. A few blocks cover a template of hundreds of
// objects; the rest go back to the heap.
//
// Of the blocks that go, those lying highest are kept. The heap gives back
// only free space at its top, above everything still in use, and a large
// template's blocks are the last of its space the heap hands out. Kept, the
// highest of them hold the top in place: the space of the document's other
// blocks, its strings and the parse below them stays with the heap for the
// next open instead of being given back and faulted in again. Kept blocks
// that were made lower, by a smaller template before, give way to them.
class SpareBlocks {
 public:
  SpareBlocks() = default;
  // The library is unloading: the kept blocks go back, and later ones are
  // not kept.
  ~SpareBlocks() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_count; ++i) {
      Unpoison(m_blocks[i], kBlockBytes);
      FreeBlock(m_blocks[i]);
    }
    m_count = 0;
    m_closed = true;
  }
  SpareBlocks(const SpareBlocks&) = delete;
  SpareBlocks& operator=(const SpareBlocks&) = delete;

  // A kept block's space, or null when none is kept.
  void* Take() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0) return nullptr;
    void* block = m_blocks[--m_count];
    Unpoison(block, kBlockBytes);
    return block;
  }
  // Keeps a block's space of kBlockBytes when there is room, or in place
  // of the lowest kept block when it lies higher. Returns the space that
  // goes back to the heap: none (null), the block itself or the one it
  // took the place of.
  void* Keep(void* block) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return block;
    if (m_count < kMaxSpareBlocks) {
      Poison(block, kBlockBytes);
      m_blocks[m_count++] = block;
      return nullptr;
    }
    void** lowest = std::min_element(std::begin(m_blocks), std::end(m_blocks), Lower);
    if (!Lower(*lowest, block)) return block;
    Poison(block, kBlockBytes);
    void* displaced = std::exchange(*lowest, block);
    Unpoison(displaced, kBlockBytes);
    return displaced;
  }

  // Gives a block's space of kBlockBytes back to the heap.
  static void FreeBlock(void* block) {
    ::operator delete (block, kBlockBytes, std::align_val_t{VariableBlocks::kHeaderBytes});
  }

 private:
  static constexpr std::size_t kMaxSpareBlocks = 8;
  // Whether a lies below b in the address space.
  static bool Lower(const void* a, const void* b) { return std::less<const void*>()(a, b); }

  std::mutex m_mutex;
  void* m_blocks[kMaxSpareBlocks] = {};
  std::size_t m_count = 0;
  bool m_closed = false;
};

SpareBlocks g_spareBlocks;

}  // namespace

// A block's bookkeeping, at its start; its records follow.
//
// While a block is filled, a record made in it is counted by its filler
// alone (VariableBlocks::m_made), without an atomic step for each record:
// the block's holds start at one for the filler plus as many records as the
// block could ever hold, and a record that goes takes one off. When the filler lets go, it takes
// off its own hold and the records it did not make, so the holds are then
// the records still alive, and the block goes with the last of them.
struct VariableBlocks::Block {
  explicit Block(std::size_t bytes) : capacity(bytes), holds(1 + MostRecords(bytes)) {}

  // The most records a block of `bytes` can hold: each takes at least its
  // header.
  static constexpr std::size_t MostRecords(std::size_t bytes) { return bytes / kHeaderBytes; }

  std::size_t capacity;
  std::atomic<std::size_t> holds;
};

VariableBlocks::~VariableBlocks() {
  if (m_current != nullptr) LetGo(m_current, m_made);
}

void VariableBlocks::LetGo(Block* block, std::size_t made) noexcept {
  Drop(block, 1 + Block::MostRecords(block->capacity) - made);
}

void* VariableBlocks::AllocateInNewBlock(std::size_t need) {
  // A record larger than a block gets a block of its own size.
  const std::size_t bytes = std::max(kBlockBytes, RoundUp(sizeof(Block)) + need);
  void* space = bytes == kBlockBytes ? g_spareBlocks.Take() : nullptr;
  if (space == nullptr) space = ::operator new (bytes, std::align_val_t{kHeaderBytes});
  Block* block = ::new (space) Block(bytes);
  if (m_current != nullptr) LetGo(m_current, m_made);
  m_current = block;
  m_next = reinterpret_cast<std::byte*>(block) + RoundUp(sizeof(Block));
  m_left = bytes - RoundUp(sizeof(Block));
  m_made = 0;
  return Allocate(need - kHeaderBytes);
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
  Drop(owner, 1);
}

void VariableBlocks::Drop(Block* block, std::size_t holds) noexcept {
  if (block->holds.fetch_sub(holds, std::memory_order_acq_rel) != holds) return;
  const std::size_t bytes = block->capacity;
  block->~Block();
  Unpoison(block, bytes);
  if (bytes != kBlockBytes) {
    ::operator delete (static_cast<void*>(block), bytes, std::align_val_t{kHeaderBytes});
    return;
  }
  if (void* goes = g_spareBlocks.Keep(block)) SpareBlocks::FreeBlock(goes);
}
