#include "engine/objects/text_line_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::UString;

enum class Op { kPush, kResize, kReserve, kClear, kMoveAway, kCopyBack, kMoveAssignBack };

struct Step {
  Op op;
  std::size_t n = 0;
};

// A line told apart from every other one the test makes; long enough to
// live on the heap, so a line moved out twice or left behind shows.
CTextLineData NextLine(int& counter) {
  ++counter;
  return {u"line number " + platform::FromUtf8(std::to_string(counter)) + u" of the test", counter,
          counter * 2};
}

// The list holds its first line in place and moves to the heap for a
// second; every sequence of steps leaves it with the lines a vector has.
TEST(TextLineList, FollowsAVector) {
  const std::vector<std::vector<Step>> cases = {
      {{Op::kPush}},
      {{Op::kPush}, {Op::kPush}},
      {{Op::kPush}, {Op::kPush}, {Op::kPush}, {Op::kResize, 1}},
      {{Op::kPush}, {Op::kPush}, {Op::kResize, 1}, {Op::kPush}},
      {{Op::kResize, 1}},
      {{Op::kPush}, {Op::kResize, 1}},
      {{Op::kPush}, {Op::kResize, 3}},
      {{Op::kResize, 3}, {Op::kResize, 0}, {Op::kResize, 1}},
      {{Op::kPush}, {Op::kClear}, {Op::kResize, 1}},
      {{Op::kPush}, {Op::kPush}, {Op::kClear}, {Op::kPush}},
      {{Op::kReserve, 4}, {Op::kPush}, {Op::kPush}, {Op::kPush}},
      {{Op::kPush}, {Op::kReserve, 3}, {Op::kPush}},
      {{Op::kPush}, {Op::kMoveAway}, {Op::kPush}},
      {{Op::kPush}, {Op::kPush}, {Op::kMoveAway}, {Op::kPush}},
      {{Op::kPush}, {Op::kCopyBack}, {Op::kPush}},
      {{Op::kPush}, {Op::kPush}, {Op::kCopyBack}},
      {{Op::kPush}, {Op::kMoveAssignBack}},
      {{Op::kPush}, {Op::kPush}, {Op::kMoveAssignBack}, {Op::kResize, 1}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    CTextLineList list;
    std::vector<CTextLineData> expected;
    int counter = 0;
    for (std::size_t s = 0; s < cases[c].size(); ++s) {
      const Step& step = cases[c][s];
      switch (step.op) {
        case Op::kPush: {
          const CTextLineData line = NextLine(counter);
          list.push_back(line);
          expected.push_back(line);
          break;
        }
        case Op::kResize:
          list.resize(step.n);
          expected.resize(step.n);
          break;
        case Op::kReserve:
          list.reserve(step.n);
          break;
        case Op::kClear:
          list.clear();
          expected.clear();
          break;
        case Op::kMoveAway: {
          CTextLineList moved(std::move(list));
          EXPECT_EQ(std::vector<CTextLineData>(moved.begin(), moved.end()), expected) << c;
          // A list moved from is empty.
          expected.clear();
          break;
        }
        case Op::kCopyBack: {
          const CTextLineList copy(list);
          list.clear();
          list = copy;
          EXPECT_TRUE(copy == list) << c;
          break;
        }
        case Op::kMoveAssignBack: {
          CTextLineList other;
          other = std::move(list);
          list = std::move(other);
          EXPECT_TRUE(other.empty()) << c;
          break;
        }
      }
      ASSERT_EQ(list.size(), expected.size()) << "case " << c << " step " << s;
      EXPECT_EQ(list.empty(), expected.empty()) << "case " << c << " step " << s;
      EXPECT_EQ(std::vector<CTextLineData>(list.begin(), list.end()), expected)
          << "case " << c << " step " << s;
    }
  }
}

}  // namespace
