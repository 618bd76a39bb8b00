// Storage for the variables a document reads from its file, taken in blocks
// of many rather than one heap allocation each. A template holds as many
// variables as objects, and each one, made and freed alone, cost the open
// and the close a trip through the heap.
//
// Every record made here carries a word before it: the block it lies in, or
// null for one made on the heap (a variable made outside a file read), so
// Free returns either kind rightly. A block lives while anything in it
// does: the document's VariableBlocks holds the block it is filling, and
// every record holds its own. A variable may therefore outlive the document
// that read it and still be deleted rightly; the space of a freed record is
// only reused once its whole block is. Label objects are made the same way
// in their layer's blocks.
#pragma once

#include <cstddef>
#include <cstring>

class VariableBlocks {
 public:
  VariableBlocks() = default;
  // Lets go of the block being filled; each block goes with its last
  // record.
  ~VariableBlocks();
  VariableBlocks(const VariableBlocks&) = delete;
  VariableBlocks& operator=(const VariableBlocks&) = delete;

  // Space for one record of `size` bytes in the block being filled,
  // aligned for any type. Not for use from two threads at once. A record
  // that fits the block being filled (all but one a block) is made here
  // inline, where its size is a constant.
  void* Allocate(std::size_t size) {
    const std::size_t need = kHeaderBytes + RoundUp(size);
    if (need > m_left) return AllocateInNewBlock(need);
    std::byte* header = m_next;
    m_next += need;
    m_left -= need;
    ++m_made;
    std::memcpy(header, &m_current, sizeof m_current);
    return header + kHeaderBytes;
  }

  // Space for one record of `size` bytes on the heap, marked as such.
  static void* AllocateOnHeap(std::size_t size);

  // Gives back a record of `size` bytes made by either: heap space to the
  // heap, block space to its block, which goes when nothing else lies in
  // it. Safe from any thread.
  static void Free(void* record, std::size_t size) noexcept;

  // The word before each record, padded so the record keeps the heap's
  // alignment.
  static constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);
  static constexpr std::size_t RoundUp(std::size_t size) {
    return (size + kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes;
  }

 private:
  struct Block;

  // Starts a block for a record of `need` bytes (its header included) and
  // makes the record there.
  void* AllocateInNewBlock(std::size_t need);
  // Takes `holds` off a block, which goes when none are left.
  static void Drop(Block* block, std::size_t holds) noexcept;
  // The filler lets go of the block it was filling, in which it made
  // `made` records.
  static void LetGo(Block* block, std::size_t made) noexcept;

  // The block being filled (null before the first record), where its free
  // space starts, how much of it is left and how many records were made
  // in it: the filler's own count, kept here rather than in the block.
  Block* m_current = nullptr;
  std::byte* m_next = nullptr;
  std::size_t m_left = 0;
  std::size_t m_made = 0;
};

// The allocation functions of a class T whose records are made either way:
// `new T` on the heap, `new (blocks) T` in the blocks; delete gives back
// either. A class derived from T (deleted through a virtual destructor)
// gives back its own size.
template <class T>
class MadeInBlocks {
 public:
  static void* operator new(std::size_t size) { return VariableBlocks::AllocateOnHeap(size); }
  static void* operator new(std::size_t size, VariableBlocks& blocks) { return blocks.Allocate(size); }
  static void operator delete(void* record, std::size_t size) noexcept { VariableBlocks::Free(record, size); }
  // For a constructor that throws in the blocks. The size of a derived
  // class is not known here; T's lies within it, which is all the block's
  // bookkeeping needs.
  static void operator delete(void* record, VariableBlocks& /*blocks*/) noexcept {
    VariableBlocks::Free(record, sizeof(T));
  }
};
