#include "engine/data/dependent_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Stand-in objects: the list only keeps and compares their addresses.
CVariableDependent* Object(int n) {
  static char objects[16];
  return reinterpret_cast<CVariableDependent*>(&objects[n]);
}

// Links and unlinks through the inline place, the first move to the heap and
// later growth (objects linked twice, removals from the front, middle and
// end, of objects not there): the list keeps what a vector would, in order.
TEST(DependentList, KeepsTheObjectsInOrderAsAVectorWould) {
  DependentList list;
  std::vector<CVariableDependent*> expected;
  unsigned seed = 7;
  for (int step = 0; step < 400; ++step) {
    seed = seed * 1103515245u + 12345u;
    CVariableDependent* object = Object(static_cast<int>((seed >> 16) % 5));
    // More links than unlinks at first, then more unlinks, so the list
    // grows past several capacities and empties again.
    const bool add = ((seed >> 8) % 10) < (step < 200 ? 7u : 3u);
    if (add) {
      list.push_back(object);
      expected.push_back(object);
    } else {
      list.Remove(object);
      auto it = std::find(expected.begin(), expected.end(), object);
      if (it != expected.end()) expected.erase(it);
    }
    ASSERT_EQ(std::vector<CVariableDependent*>(list.begin(), list.end()), expected) << "step " << step;
    ASSERT_EQ(list.size(), expected.size());
    ASSERT_EQ(list.empty(), expected.empty());
    ASSERT_EQ(std::vector<CVariableDependent*>(list), expected);
  }
}

}  // namespace
