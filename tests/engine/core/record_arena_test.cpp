// The blocks record tables and bound lines are cut from: every piece is
// aligned as asked, lies apart from every other and can be written whole,
// across block ends, beyond the size of any block and inside a block made
// room for in advance.
#include "engine/core/record_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Piece {
  unsigned char* at;
  std::size_t size;
  unsigned char fill;
};

}  // namespace

TEST(RecordArena, PiecesAreAlignedApartAndWhole) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // size, alignment
    std::size_t reserve;
  } cases[] = {
      {"small pieces over many blocks", std::vector<std::pair<std::size_t, std::size_t>>(5000, {48, 8}), 0},
      {"mixed sizes and alignments", {{1, 1}, {3, 2}, {40, 8}, {7, 16}, {5000, 64}, {1, 1}, {100, 32}}, 0},
      {"one piece larger than any block", {{8, 8}, {3u << 20, 16}, {8, 8}}, 0},
      {"pieces inside a reserved huge block",
       std::vector<std::pair<std::size_t, std::size_t>>(1000, {4096, 8}), std::size_t{5} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordArena arena;
    arena.Reserve(c.reserve);
    std::vector<Piece> pieces;
    for (std::size_t k = 0; k < c.pieces.size(); ++k) {
      const auto [size, alignment] = c.pieces[k];
      auto* at = static_cast<unsigned char*>(arena.allocate(size, alignment));
      ASSERT_NE(at, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignment, 0u) << k;
      const auto fill = static_cast<unsigned char>(k * 37 + 1);
      std::memset(at, fill, size);
      pieces.push_back({at, size, fill});
    }
    // Every piece still holds what was written into it: none overlaps
    // another.
    for (const Piece& piece : pieces) {
      EXPECT_TRUE(
          std::all_of(piece.at, piece.at + piece.size, [&](unsigned char b) { return b == piece.fill; }));
    }
    std::size_t used = 0;
    for (const Piece& piece : pieces) used += piece.size;
    EXPECT_GE(arena.BlockBytes(), used);
    if (c.reserve != 0) {
      // Everything fitted the block made room for.
      EXPECT_LT(arena.BlockBytes(), c.reserve + RecordArena::kHugePageBytes);
    }
  }
}

// Blocks grow as a table does: a million small pieces take a few dozen
// blocks, not one each, and no more than twice what they need.
TEST(RecordArena, BlocksGrowWithTheirUse) {
  RecordArena arena;
  constexpr std::size_t kPieces = 1000000;
  constexpr std::size_t kPieceBytes = 48;
  std::size_t blocks = 0;
  std::size_t last = 0;
  for (std::size_t k = 0; k < kPieces; ++k) {
    EXPECT_NE(arena.allocate(kPieceBytes, alignof(std::max_align_t)), nullptr);
    if (arena.BlockBytes() != last) ++blocks;
    last = arena.BlockBytes();
  }
  EXPECT_LT(blocks, 40u);
  EXPECT_LT(arena.BlockBytes(), 2 * kPieces * kPieceBytes + RecordArena::kHugePageBytes);
}
