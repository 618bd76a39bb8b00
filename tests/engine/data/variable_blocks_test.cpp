#include "engine/data/variable_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/variable.h"

namespace {

// Enough variables to fill several blocks.
constexpr int kVariables = 500;

std::vector<std::unique_ptr<CVariable>> MakeVariables(VariableBlocks& blocks) {
  std::vector<std::unique_ptr<CVariable>> made;
  for (int i = 0; i < kVariables; ++i) {
    // Every fifth comes from the heap, as a variable made outside a read.
    made.emplace_back(i % 5 == 0 ? new CVariable() : new (blocks) CVariable());
    made.back()->m_id = i;
    made.back()->m_data = platform::FromUtf8("value of " + std::to_string(i) + " long enough for the heap");
  }
  return made;
}

// Variables made in blocks keep their settings whatever else is made or
// deleted around them, and may outlive the blocks' owner; the address
// checker of the test build reports any block freed too early or never.
TEST(VariableBlocks, VariablesLiveOnInAnyOrderAfterTheirOwnerGoes) {
  std::vector<std::unique_ptr<CVariable>> kept;
  {
    VariableBlocks blocks;
    std::vector<std::unique_ptr<CVariable>> made = MakeVariables(blocks);
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (i % 3 == 1) made[i].reset();  // deleted while the owner lives
    }
    for (auto& variable : made) {
      if (variable) kept.push_back(std::move(variable));
    }
  }
  ASSERT_FALSE(kept.empty());
  for (const auto& variable : kept) {
    EXPECT_NE(variable->m_id % 3, 1);
    EXPECT_EQ(variable->m_data,
              platform::FromUtf8("value of " + std::to_string(variable->m_id) + " long enough for the heap"));
  }
  // The last ones go from the back, the block filled last first.
  while (!kept.empty()) kept.pop_back();
}

TEST(VariableBlocks, AnOwnerWithNothingMadeOrEverythingGoneHoldsNothing) {
  { VariableBlocks unused; }
  VariableBlocks blocks;
  std::vector<std::unique_ptr<CVariable>> made = MakeVariables(blocks);
  made.clear();
  // The block being filled is still the owner's, and takes more.
  std::unique_ptr<CVariable> again(new (blocks) CVariable());
  EXPECT_EQ(again->m_data, u"12345678");
}

// The blocks of a document that has gone serve the next document's
// records: handed back to the heap all at once, they let the C library give
// the top of its heap back to the system, and the next open faulted every
// page in again.
TEST(VariableBlocks, BlocksOfAnOwnerThatWentServeTheNext) {
  std::set<const void*> earlier;
  {
    VariableBlocks blocks;
    std::vector<std::unique_ptr<CVariable>> made;
    for (int i = 0; i < kVariables; ++i) {
      made.emplace_back(new (blocks) CVariable());
      earlier.insert(made.back().get());
    }
  }
  VariableBlocks next;
  std::unique_ptr<CVariable> first(new (next) CVariable());
  EXPECT_EQ(earlier.count(first.get()), 1u);
  EXPECT_EQ(first->m_data, u"12345678");
}

// The first record of each block made when records of `stride` bytes (their
// header included) are made one after another: a record that does not
// follow the one before at that distance starts a block.
std::vector<std::uintptr_t> BlockStarts(const std::vector<unsigned char*>& records, std::size_t stride) {
  std::vector<std::uintptr_t> starts;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == 0 || records[i] != records[i - 1] + stride)
      starts.push_back(reinterpret_cast<std::uintptr_t>(records[i]));
  }
  return starts;
}

// Of the blocks that go, the highest serve the next owner: kept, they hold
// the heap's top in place, where the lowest would leave the space above
// them free at the top for the C library to give back to the system.
TEST(VariableBlocks, TheHighestBlocksThatGoServeTheNext) {
  constexpr std::size_t kRecord = 1000;
  constexpr std::size_t kStride = VariableBlocks::kHeaderBytes + VariableBlocks::RoundUp(kRecord);
  constexpr std::size_t kBlocks = 24;
  constexpr std::size_t kKeptBlocks = 8;
  constexpr std::size_t kPerBlock = 64 * 1024 / kStride;
  std::vector<unsigned char*> made;
  {
    VariableBlocks blocks;
    for (std::size_t i = 0; i < kBlocks * kPerBlock; ++i)
      made.push_back(static_cast<unsigned char*>(blocks.Allocate(kRecord)));
  }
  std::vector<std::uintptr_t> starts = BlockStarts(made, kStride);
  ASSERT_GT(starts.size(), kKeptBlocks);
  std::sort(starts.begin(), starts.end(), std::greater<>());
  const std::uintptr_t lowestKept = starts[kKeptBlocks - 1];
  // The lowest go first: each block goes with its last record.
  std::sort(made.begin(), made.end());
  for (unsigned char* record : made) VariableBlocks::Free(record, kRecord);

  std::vector<unsigned char*> next;
  {
    VariableBlocks blocks;
    while (BlockStarts(next, kStride).size() < kKeptBlocks)
      next.push_back(static_cast<unsigned char*>(blocks.Allocate(kRecord)));
  }
  for (unsigned char* record : next) {
    EXPECT_GE(reinterpret_cast<std::uintptr_t>(record), lowestKept);
    VariableBlocks::Free(record, kRecord);
  }
}

// Records of any size, a record larger than a block among them, come
// aligned and apart, keep what is written in them, and go back in any
// order; the address checker of the test build reports any overlap, a
// block freed too early or never.
TEST(VariableBlocks, RecordsOfAnySizeLieApartAndGoBack) {
  constexpr std::size_t kSizes[] = {1, 16, 24, 600, 100 * 1024, 40, 64 * 1024, 8};
  std::vector<std::pair<unsigned char*, std::size_t>> made;
  {
    VariableBlocks blocks;
    for (int round = 0; round < 40; ++round) {
      for (const std::size_t size : kSizes) {
        auto* record = static_cast<unsigned char*>(blocks.Allocate(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % alignof(std::max_align_t), 0u);
        std::memset(record, static_cast<int>(made.size() & 0xff), size);
        made.emplace_back(record, size);
      }
    }
    for (std::size_t i = 0; i < made.size(); i += 2) VariableBlocks::Free(made[i].first, made[i].second);
  }
  for (std::size_t i = 1; i < made.size(); i += 2) {
    const auto [record, size] = made[i];
    for (const std::size_t at : {std::size_t{0}, size / 2, size - 1})
      ASSERT_EQ(record[at], static_cast<unsigned char>(i & 0xff)) << i;
    VariableBlocks::Free(record, size);
  }
}

}  // namespace
