#include "engine/core/first_in_place_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Stand-in entries: the list only keeps and compares their addresses.
int* Entry(int n) {
  static int entries[16];
  return &entries[n];
}

// Entries added one by one through the place in the list, the first move
// to the heap and later growth, with room made ahead at times and the list
// emptied and refilled: it keeps what a vector would, in order, and its
// room never falls below what was made.
TEST(FirstInPlaceList, KeepsTheEntriesInOrderAsAVectorWould) {
  FirstInPlaceList<int*> list;
  std::vector<int*> expected;
  std::size_t roomMade = 1;
  unsigned seed = 11;
  for (int step = 0; step < 300; ++step) {
    seed = seed * 1103515245u + 12345u;
    const unsigned action = (seed >> 8) % 20;
    if (action == 0) {
      list.clear();
      expected.clear();
    } else if (action == 1) {
      roomMade = std::max(roomMade, list.size() + (seed >> 16) % 9);
      list.reserve(list.size() + (seed >> 16) % 9);
    } else {
      int* entry = Entry(static_cast<int>((seed >> 16) % 16));
      list.push_back(entry);
      expected.push_back(entry);
    }
    ASSERT_EQ(std::vector<int*>(list.begin(), list.end()), expected) << "step " << step;
    ASSERT_EQ(list.size(), expected.size());
    ASSERT_EQ(list.empty(), expected.empty());
    ASSERT_GE(list.capacity(), std::max(roomMade, list.size()));
    if (!expected.empty()) {
      ASSERT_EQ(list.front(), expected.front());
      ASSERT_EQ(list[list.size() - 1], expected.back());
    }
  }
}

// Assigning entries replaces what was there, from several (on the heap)
// to one, none and several again.
TEST(FirstInPlaceList, AssignedEntriesReplaceTheList) {
  FirstInPlaceList<int*> list;
  const auto entries = [&list] { return std::vector<int*>(list.begin(), list.end()); };
  list = {Entry(1), Entry(2), Entry(3)};
  EXPECT_EQ(entries(), (std::vector<int*>{Entry(1), Entry(2), Entry(3)}));
  list = {Entry(4)};
  EXPECT_EQ(entries(), (std::vector<int*>{Entry(4)}));
  list = {};
  EXPECT_TRUE(list.empty());
  list = {Entry(5), Entry(5)};
  EXPECT_EQ(entries(), (std::vector<int*>{Entry(5), Entry(5)}));
  EXPECT_FALSE(list == (FirstInPlaceList<int*>{Entry(5)}));
  EXPECT_FALSE(list == (FirstInPlaceList<int*>{Entry(5), Entry(6)}));
}

}  // namespace
