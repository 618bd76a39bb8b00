#include "engine/data/variable_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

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
class SpareBlocks {
 public:
  SpareBlocks() = default;
  // The library is unloading: the kept blocks go back, and later ones are
  // not kept.
  ~SpareBlocks() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_count; ++i) {
      Unpoison(m_blocks[i], kBlockBytes);
      ::operator delete (m_blocks[i], kBlockBytes, std::align_val_t{VariableBlocks::kHeaderBytes});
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
  // Keeps a block's space of kBlockBytes; false when there is no room.
  bool Keep(void* block) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || m_count == kMaxSpareBlocks) return false;
    Poison(block, kBlockBytes);
    m_blocks[m_count++] = block;
    return true;
  }

 private:
  static constexpr std::size_t kMaxSpareBlocks = 8;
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
  if (bytes == kBlockBytes && g_spareBlocks.Keep(block)) return;
  ::operator delete (static_cast<void*>(block), bytes, std::align_val_t{kHeaderBytes});
}
