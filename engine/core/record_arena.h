// The memory of the records read from a data file: a record table's rows
// and fields, the text of a document's bound lines. A data file of 100,000
// records of 10 columns is 100,000 rows and a million fields: taken one
// heap block per row, allocating them was most of the time of an import,
// and in a fresh process every new page of them cost a page fault. Here
// they are cut front to back from a few large blocks, which go back all at
// once when the records go; blocks of 2 MiB and more are asked to be
// backed by huge pages, so a large table costs a handful of faults.
// Kept for the first import: a fresh process importing 100,000 records of
// 10 columns (bench/load/import_probe) took 0.11-0.31 s (median 0.17 s,
// 710 page faults) with this arena, 0.34-0.44 s (median 0.37 s, 13,225
// faults) with std::pmr::monotonic_buffer_resource in its place, in the
// same instructions (475 M).
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

class RecordArena final : public std::pmr::memory_resource {
 public:
  // The first block; each further one doubles up to kLargestGrowth.
  static constexpr std::size_t kFirstBlockBytes = 4096;
  static constexpr std::size_t kLargestGrowth = std::size_t{64} << 20;
  // The size from which a block is mapped on its own, aligned to a huge
  // page and advised to use huge pages.
  static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

  RecordArena() = default;
  ~RecordArena() override;
  RecordArena(const RecordArena&) = delete;
  RecordArena& operator=(const RecordArena&) = delete;

  // Makes the next block hold at least `bytes`, for a reader that can tell
  // from its file's size what its records will take.
  void Reserve(std::size_t bytes);
  // The bytes of every block taken so far.
  std::size_t BlockBytes() const { return m_blockBytes; }

 private:
  struct Block {
    void* base;
    std::size_t size;
    bool mapped;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  // Memory goes back with the whole arena; until then a piece given back
  // is unreadable under the address checker.
  void do_deallocate(void* piece, std::size_t bytes, std::size_t) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  // Takes a block of at least `bytes` and makes it the current one.
  void NewBlock(std::size_t bytes);

  std::vector<Block> m_blocks;
  char* m_next = nullptr;
  char* m_end = nullptr;
  std::size_t m_nextBlockBytes = kFirstBlockBytes;
  std::size_t m_blockBytes = 0;
};
