#include "engine/core/sparse_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using platform::UString;
using platform::UStringView;

// Each step is done to a SparseText and to a plain string: after every
// step they must read the same, however the text got there (never set,
// set empty, cleared, copied, moved, assigned from itself).
struct Step {
  const char* what;
  std::function<void(SparseText&)> sparse;
  std::function<void(UString&)> plain;
};

TEST(SparseText, ReadsAsAPlainStringThroughEverySequenceOfChanges) {
  const UString kLong = u"a text longer than any inline buffer of a string";
  const Step steps[] = {
      {"set empty", [](SparseText& t) { t = u""; }, [](UString& s) { s = u""; }},
      {"set", [](SparseText& t) { t = u"Lot"; }, [](UString& s) { s = u"Lot"; }},
      {"append char", [](SparseText& t) { t += u'9'; }, [](UString& s) { s += u'9'; }},
      {"clear", [](SparseText& t) { t.clear(); }, [](UString& s) { s.clear(); }},
      {"append text", [&](SparseText& t) { t += kLong; }, [&](UString& s) { s += kLong; }},
      {"from part of itself", [](SparseText& t) { t = UStringView(t).substr(t.size() / 2); },
       [](UString& s) { s = UString(UStringView(s).substr(s.size() / 2)); }},
      {"append itself", [](SparseText& t) { t += UStringView(t); }, [](UString& s) { s += UString(s); }},
      {"move in", [&](SparseText& t) { t = UString(kLong); }, [&](UString& s) { s = kLong; }},
      {"copy of a never-set", [](SparseText& t) { t = SparseText(); }, [](UString& s) { s.clear(); }},
      {"copy of a set one",
       [](SparseText& t) {
         SparseText other;
         other = u"重量";
         t = other;
       },
       [](UString& s) { s = u"重量"; }},
      {"self copy",
       [](SparseText& t) {
         SparseText& same = t;
         t = same;
       },
       [](UString&) {}},
      {"moved from another",
       [](SparseText& t) {
         SparseText other;
         other = u"1|code";
         t = std::move(other);
       },
       [](UString& s) { s = u"1|code"; }},
  };
  // Every step after every other, from a never-set text, so each step meets
  // a never-set, an empty and a set text.
  for (const Step& first : steps) {
    for (const Step& second : steps) {
      SCOPED_TRACE(std::string(first.what) + ", then " + second.what);
      SparseText text;
      UString expected;
      for (const Step* step : {&first, &second}) {
        step->sparse(text);
        step->plain(expected);
        EXPECT_EQ(text.str(), expected);
        EXPECT_EQ(UStringView(text), expected);
        EXPECT_EQ(UString(text.c_str()), expected);
        EXPECT_EQ(text.empty(), expected.empty());
        EXPECT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text == UStringView(expected));
        // A copy reads and compares the same, and owns its text.
        SparseText copy(text);
        EXPECT_TRUE(copy == text);
        copy += u'x';
        EXPECT_EQ(text.str(), expected);
        EXPECT_FALSE(copy == text);
      }
    }
  }
}

TEST(SparseText, NeverSetAndSetEmptyAreEqualAndDifferentTextsAreNot) {
  SparseText never;
  SparseText empty;
  empty = u"x";
  empty.clear();
  EXPECT_TRUE(never == empty);
  EXPECT_TRUE(empty == never);
  EXPECT_TRUE(never == UStringView());
  SparseText a, b;
  a = u"A";
  b = u"B";
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == never);
  EXPECT_FALSE(never == a);
  b = u"A";
  EXPECT_TRUE(a == b);
}

}  // namespace
