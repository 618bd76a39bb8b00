// A field's text kept inline when short and on the heap when long: every
// way of changing it across that border keeps the right units and frees
// what it took (AddressSanitizer reports a leak, a double free or a read
// of a freed block).
#include "engine/service/field_text.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using platform::UString;

namespace {

// Texts on both sides of the inline limit, one of them with a surrogate
// pair, none a prefix of another of the same length.
std::vector<UString> Texts() {
  const std::size_t limit = FieldText::kInlineUnits;
  return {u"",
          u"a",
          UString(limit - 1, u'b'),
          UString(limit, u'c'),
          UString(limit + 1, u'd'),
          u"中文 \U0001F600 " + UString(limit, u'e'),
          UString(1000, u'f')};
}

}  // namespace

TEST(FieldText, EveryChangeBetweenLengthsKeepsTheText) {
  const std::vector<UString> texts = Texts();
  for (const UString& from : texts) {
    for (const UString& to : texts) {
      SCOPED_TRACE(testing::Message() << from.size() << " -> " << to.size());
      FieldText assigned(from);
      assigned = to;
      EXPECT_EQ(assigned.view(), to);
      EXPECT_EQ(assigned.size(), to.size());
      EXPECT_EQ(assigned.empty(), to.empty());

      const FieldText source(to);
      FieldText copied(from);
      copied = source;
      EXPECT_EQ(copied, source);
      EXPECT_EQ(source.view(), to);  // the source keeps its own units

      FieldText moving(to);
      FieldText moved(from);
      moved = std::move(moving);
      EXPECT_EQ(moved.view(), to);
      EXPECT_TRUE(moving.empty());
      FieldText constructed(std::move(moved));
      EXPECT_EQ(constructed.view(), to);
      EXPECT_TRUE(moved.empty());

      FieldText a(from);
      FieldText b(to);
      a.swap(b);
      EXPECT_EQ(a.view(), to);
      EXPECT_EQ(b.view(), from);

      FieldText written(from);
      char16_t* units = written.Overwrite(to.size());
      std::copy(to.begin(), to.end(), units);
      EXPECT_EQ(written.view(), to);
      EXPECT_EQ(written.str(), to);
    }
  }
}

TEST(FieldText, TakesAPartOfItself) {
  for (const UString& text : Texts()) {
    for (std::size_t skip : {std::size_t{0}, std::size_t{1}, text.size() / 2}) {
      if (skip > text.size()) continue;
      SCOPED_TRACE(testing::Message() << text.size() << " skip " << skip);
      FieldText field(text);
      field = field.view().substr(skip);
      EXPECT_EQ(field.view(), UString(text, skip));
      FieldText self(text);
      self = self;
      EXPECT_EQ(self.view(), text);
    }
  }
}
