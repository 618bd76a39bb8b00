// The index that finds objects and variables by number while a template's
// link text is read: which of several with one number a lookup answers, and
// numbers that are not there.
#include "engine/core/id_index.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

namespace {

TEST(IdIndex, FindsByNumberWithTheFirstOrLastOfEquals) {
  // Ten items with the numbers below, added in list order; 7 is held three
  // times and -2 twice.
  std::array<int, 10> items{};
  const int numbers[] = {7, 3, -2, 7, 12, 0, -2, 7, 5, 40};
  IdIndex<int> index(std::size(numbers));
  for (std::size_t i = 0; i < std::size(numbers); ++i) index.Add(numbers[i], &items[i]);
  index.Sort();

  struct Case {
    int id;
    int first;  // position of the answer in the list; -1 for none
    int last;
  } cases[] = {
      {7, 0, 7},  {3, 1, 1},   {-2, 2, 6},   {12, 4, 4},   {0, 5, 5},   {5, 8, 8},
      {40, 9, 9}, {1, -1, -1}, {-3, -1, -1}, {41, -1, -1}, {6, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto at = [&](int position) {
      return position < 0 ? nullptr : &items[static_cast<std::size_t>(position)];
    };
    EXPECT_EQ(index.Find(c.id, IdIndexDuplicates::kFirstWins), at(c.first));
    EXPECT_EQ(index.Find(c.id, IdIndexDuplicates::kLastWins), at(c.last));
  }
}

// Lookups that follow the last answer give Find's answer in every order:
// rising (the shortcut), falling, repeated, missing and duplicate numbers,
// each from a finger left by the lookup before.
TEST(IdIndex, LookupsFollowingTheLastAnswerAgreeWithFind) {
  std::array<int, 10> items{};
  const int numbers[] = {7, 3, -2, 7, 12, 0, -2, 7, 5, 40};
  IdIndex<int> index(std::size(numbers));
  for (std::size_t i = 0; i < std::size(numbers); ++i) index.Add(numbers[i], &items[i]);
  index.Sort();
  const int asked[] = {-2, 0, 3, 5, 7, 12, 40, 41, 40, 12, 7, 7, -2, -3, 5, 6, 7, 3, 3, 0, -2, -2};
  for (IdIndexDuplicates duplicates : {IdIndexDuplicates::kFirstWins, IdIndexDuplicates::kLastWins}) {
    std::size_t finger = 0;
    for (int id : asked) {
      SCOPED_TRACE(id);
      EXPECT_EQ(index.FindNext(id, duplicates, finger), index.Find(id, duplicates));
    }
  }
}

// A list already in rising order (as numbered when made) is taken as it
// stands, and one that is in order but for its last number is still
// sorted: equal numbers answer with their first or last in list order.
TEST(IdIndex, ListAlreadyInRisingOrderAnswersAsASortedOne) {
  struct Case {
    int id;
    std::size_t first;
    std::size_t last;
  };
  const struct {
    const char* what;
    int numbers[8];
    std::vector<Case> cases;
  } lists[] = {
      {"in order", {-2, -2, 0, 3, 7, 7, 7, 40}, {{-2, 0, 1}, {0, 2, 2}, {3, 3, 3}, {7, 4, 6}, {40, 7, 7}}},
      {"out of order at the end",
       {-2, -2, 0, 3, 7, 7, 40, 7},
       {{-2, 0, 1}, {3, 3, 3}, {7, 4, 7}, {40, 6, 6}}},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.what);
    std::array<int, 8> items{};
    IdIndex<int> index(std::size(list.numbers));
    for (std::size_t i = 0; i < std::size(list.numbers); ++i) index.Add(list.numbers[i], &items[i]);
    index.Sort();
    for (const Case& c : list.cases) {
      SCOPED_TRACE(c.id);
      EXPECT_EQ(index.Find(c.id, IdIndexDuplicates::kFirstWins), &items[c.first]);
      EXPECT_EQ(index.Find(c.id, IdIndexDuplicates::kLastWins), &items[c.last]);
    }
    EXPECT_EQ(index.Find(1, IdIndexDuplicates::kFirstWins), nullptr);
  }
}

// Lists that count up by one are read by position, any other by search:
// every list answers each number as a walk along the list does (the first
// or last entry with the number), by Find and by lookups that follow the
// last answer.
TEST(IdIndex, ListsThatCountUpByOneAnswerAsAWalkAlongTheList) {
  const struct {
    const char* what;
    std::vector<int> numbers;
  } lists[] = {
      {"from 1", {1, 2, 3, 4, 5, 6}},
      {"from a negative number", {-3, -2, -1, 0, 1, 2}},
      {"one entry", {7}},
      {"a gap", {1, 2, 3, 5, 6, 7}},
      {"a number held twice", {1, 2, 2, 3, 4, 5}},
      {"out of order", {2, 1, 3, 4, 5, 6}},
      {"up to the largest int", {INT_MAX - 3, INT_MAX - 2, INT_MAX - 1, INT_MAX}},
      {"from the smallest int", {INT_MIN, INT_MIN + 1, INT_MIN + 2}},
      {"the smallest and the largest int", {INT_MIN, INT_MAX}},
  };
  const int asked[] = {1,           2,           3,       4,           5,           6, 7, 0,
                       -1,          -3,          -4,      8,           2,           2, 1, INT_MAX,
                       INT_MAX - 3, INT_MAX - 4, INT_MIN, INT_MIN + 2, INT_MIN + 3, 6, 5};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.what);
    std::vector<int> items(list.numbers.size());
    IdIndex<int> index(list.numbers.size());
    for (std::size_t i = 0; i < list.numbers.size(); ++i) index.Add(list.numbers[i], &items[i]);
    index.Sort();
    for (IdIndexDuplicates duplicates : {IdIndexDuplicates::kFirstWins, IdIndexDuplicates::kLastWins}) {
      std::size_t finger = 0;
      for (int id : asked) {
        SCOPED_TRACE(id);
        int* walked = nullptr;
        for (std::size_t i = 0; i < list.numbers.size(); ++i) {
          if (list.numbers[i] != id) continue;
          walked = &items[i];
          if (duplicates == IdIndexDuplicates::kFirstWins) break;
        }
        EXPECT_EQ(index.Find(id, duplicates), walked);
        EXPECT_EQ(index.FindNext(id, duplicates, finger), walked);
      }
    }
  }
}

TEST(IdIndex, EmptyIndexFindsNothing) {
  IdIndex<int> index(0);
  index.Sort();
  EXPECT_EQ(index.Find(0, IdIndexDuplicates::kFirstWins), nullptr);
  EXPECT_EQ(index.Find(0, IdIndexDuplicates::kLastWins), nullptr);
  std::size_t finger = 0;
  EXPECT_EQ(index.FindNext(0, IdIndexDuplicates::kFirstWins, finger), nullptr);
}

}  // namespace
