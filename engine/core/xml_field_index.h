// The index by which a field table (xml_fields.h) reads an element in one
// pass over its attributes.
//
// A record's table has up to a few dozen rows, while an element in a file
// carries a handful of attributes. Asking the element for each row's
// attribute by name walks its attributes once per row, through pugixml's
// out-of-line accessors and strcmp; walking the attributes once and finding
// each name among the table's spellings costs one hash of the name and,
// nearly always, one comparison. The spellings are grouped by the element
// that carries them (the record's own element or a child the table names),
// and the hash table over (group, spelling) is built at compile time from
// the table itself.
#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <pugixml.hpp>
#include <type_traits>
#include <utility>

#include "engine/core/xml_attribute_names.h"
#include "engine/core/xml_helpers.h"
#include "engine/core/xml_records.h"

namespace xml_field_index {

// Texts compared while the index is built.
constexpr bool SameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// The length of a text (char or char16_t).
template <class Char>
constexpr std::size_t TextLength(const Char* text) {
  std::size_t length = 0;
  while (text[length] != Char{}) ++length;
  return length;
}

// The first eight letters of a name as one word (the first letter in the
// low byte, zeros past the end), and the name's length, found on the way.
// Two names of one length whose heads are equal are the same name when
// they are no longer than a head: one comparison of words, where a loop
// compares letter by letter.
struct NameHead {
  std::uint64_t head = 0;
  std::size_t length = 0;
};

constexpr NameHead HeadOf(const char* name) {
  NameHead found;
  // The head's letters, each shifted by a constant once unrolled, then
  // (for a longer name) only the count.
#pragma GCC unroll 8
  for (; found.length < 8; ++found.length) {
    const unsigned char letter = static_cast<unsigned char>(name[found.length]);
    if (letter == 0) return found;
    found.head |= std::uint64_t{letter} << (8 * found.length);
  }
  while (name[found.length] != '\0') ++found.length;
  return found;
}

// The hash of a name on the element of `group`, mixed from its head, its
// length and the group (so the same spelling on two elements lands apart):
// the head's letters, multiplied, reach the hash's top bits, which are
// taken.
constexpr std::uint32_t HashName(std::size_t group, const NameHead& name) {
  const std::uint64_t mixed =
      (name.head ^ (std::uint64_t{name.length} << 56) ^ (std::uint64_t{group} << 48)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint32_t>(mixed >> 32);
}

// A slot or row reference that points nowhere.
inline constexpr std::uint16_t kNone = UINT16_MAX;

// A bit standing for a name's first two letters (the second is the
// terminating NUL of a one-letter name). Names with different bits
// differ, so a name whose bit none of a group's spellings has is none of
// them, found without hashing it: elements carry names a table does not
// read (the font size, which the engine takes from elsewhere).
constexpr std::uint64_t NameMark(const char* name) {
  const unsigned first = static_cast<unsigned char>(name[0]);
  const unsigned second = first != 0 ? static_cast<unsigned char>(name[1]) : 0u;
  return std::uint64_t{1} << ((first + 3u * second) & 63u);
}

}  // namespace xml_field_index

// The record type a table reads into.
template <const auto& Fields>
using XmlFieldRecord = typename std::remove_cvref_t<decltype(Fields[0])>::RecordType;

template <const auto& Fields>
class XmlFieldIndex {
 public:
  static constexpr std::size_t kRows = std::size(Fields);
  static_assert(kRows > 0 && kRows < xml_field_index::kNone / 2, "a field table has rows, but not thousands");

 private:
  // At most a name and a legacy name per row; the hash table is kept at
  // most a quarter full, so a probe nearly always ends at its first slot.
  static constexpr std::size_t kMaxKeys = 2 * kRows;
  static constexpr std::size_t kSlots = std::bit_ceil(4 * kMaxKeys);

  // One spelling an element of the table may carry.
  struct Key {
    const char* name;
    std::uint64_t head;
    std::uint16_t group;
    std::uint16_t length;
  };

  // Everything worked out from the table: the groups (distinct elements, in
  // the order of their first rows), the distinct spellings, each row's
  // group and spellings, and the hash table of the spellings.
  struct Layout {
    std::uint16_t groupRow[kRows]{};  // a row of each group, for its element name
    std::size_t groups = 0;
    Key keys[kMaxKeys]{};
    std::size_t keyCount = 0;
    std::uint16_t rowGroup[kRows]{};
    std::uint16_t rowKey[kRows]{};
    std::uint16_t rowLegacyKey[kRows]{};
    std::uint16_t slots[kSlots]{};
    // The spelling written first on each group's element, and the one
    // written after each spelling: files keep the table's order.
    std::uint16_t groupFirstKey[kRows]{};
    std::uint16_t nextKey[kMaxKeys]{};
    // The marks (NameMark) of each group's spellings.
    std::uint64_t groupMarks[kRows]{};
  };

  // The index of a spelling of `group`, added when new.
  static constexpr std::uint16_t KeyOf(Layout& layout, std::size_t group, const char* name) {
    for (std::size_t k = 0; k < layout.keyCount; ++k) {
      if (layout.keys[k].group == group && xml_field_index::SameText(layout.keys[k].name, name))
        return static_cast<std::uint16_t>(k);
    }
    const xml_field_index::NameHead head = xml_field_index::HeadOf(name);
    const std::uint32_t hash = xml_field_index::HashName(group, head);
    // Longer names are no attribute of any table; refusing them keeps the
    // length in the key small.
    if (head.length >= xml_field_index::kNone) throw "an attribute name of a field table is too long";
    layout.keys[layout.keyCount] =
        Key{name, head.head, static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(head.length)};
    layout.groupMarks[group] |= xml_field_index::NameMark(name);
    std::size_t slot = hash & (kSlots - 1);
    while (layout.slots[slot] != xml_field_index::kNone) slot = (slot + 1) & (kSlots - 1);
    layout.slots[slot] = static_cast<std::uint16_t>(layout.keyCount);
    return static_cast<std::uint16_t>(layout.keyCount++);
  }

  // Works out the layout from the table, row by row; a table the index
  // cannot serve (a row without a name) stops the build.
  static constexpr Layout Build() {
    Layout layout;
    for (auto& slot : layout.slots) slot = xml_field_index::kNone;
    for (std::size_t row = 0; row < kRows; ++row) {
      std::size_t group = 0;
      while (group < layout.groups &&
             !xml_field_index::SameText(Fields[layout.groupRow[group]].element, Fields[row].element))
        ++group;
      if (group == layout.groups) layout.groupRow[layout.groups++] = static_cast<std::uint16_t>(row);
      if (Fields[row].name == nullptr) throw "every row of a field table names its attribute";
      layout.rowGroup[row] = static_cast<std::uint16_t>(group);
      layout.rowKey[row] = KeyOf(layout, group, Fields[row].name);
      layout.rowLegacyKey[row] = Fields[row].legacyName != nullptr
                                     ? KeyOf(layout, group, Fields[row].legacyName)
                                     : xml_field_index::kNone;
    }
    // A spelling is followed by the name of the next row of its group after
    // the first row that has it (as name or legacy name).
    for (auto& key : layout.nextKey) key = xml_field_index::kNone;
    for (std::size_t group = 0; group < layout.groups; ++group)
      layout.groupFirstKey[group] = layout.rowKey[layout.groupRow[group]];
    for (std::size_t row = 0; row < kRows; ++row) {
      std::size_t next = row + 1;
      while (next < kRows && layout.rowGroup[next] != layout.rowGroup[row]) ++next;
      if (next == kRows) continue;
      for (const std::uint16_t key : {layout.rowKey[row], layout.rowLegacyKey[row]}) {
        if (key != xml_field_index::kNone && layout.nextKey[key] == xml_field_index::kNone)
          layout.nextKey[key] = layout.rowKey[next];
      }
    }
    return layout;
  }

  static constexpr Layout kLayout = Build();
  static constexpr std::size_t kGroups = kLayout.groups;
  static constexpr std::size_t kKeys = kLayout.keyCount;

  // Whether `name` is spelling `Spelling`, its letters compared as
  // constants in place.
  template <std::size_t Spelling>
  static bool IsSpellingOf(const char* name) {
    return XmlTextIsSpelt<kLayout.keys[Spelling].length>(name, kLayout.keys[Spelling].name);
  }

  // Whether `name` is spelling `key`: a jump to the comparison of that
  // spelling's letters, as nearly every attribute of a file is compared
  // with the spelling its order makes likely.
  static bool IsSpelling(std::uint16_t key, const char* name) {
    return [&]<std::size_t... Spelling>(std::index_sequence<Spelling...>) {
      bool same = false;
      ((key == Spelling ? (same = IsSpellingOf<Spelling>(name), true) : false) || ...);
      return same;
    }
    (std::make_index_sequence<kKeys>{});
  }

  // The spelling `name` of group `group`, or kNone. `expected` (or kNone)
  // is the spelling the file's order makes likely; it is compared first,
  // without hashing the name, and a name whose mark no spelling of the
  // group has is none of them. A spelling is one group's only key of its
  // text, so a match is what the hash table would find.
  static std::uint16_t Find(std::size_t group, const char* name, std::uint16_t expected) {
    if (expected != xml_field_index::kNone && IsSpelling(expected, name)) return expected;
    if ((kLayout.groupMarks[group] & xml_field_index::NameMark(name)) == 0) return xml_field_index::kNone;
    return Find(group, name);
  }

  // The spelling `name` of group `group`, or kNone.
  static std::uint16_t Find(std::size_t group, const char* name) {
    const xml_field_index::NameHead head = xml_field_index::HeadOf(name);
    const std::uint32_t hash = xml_field_index::HashName(group, head);
    for (std::size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
      const std::uint16_t k = kLayout.slots[slot];
      if (k == xml_field_index::kNone) return xml_field_index::kNone;
      const Key& key = kLayout.keys[k];
      if (key.head != head.head || key.length != head.length || key.group != group) continue;
      // The letters past the head.
      std::size_t i = 8;
      while (i < head.length && key.name[i] == name[i]) ++i;
      if (i >= head.length) return k;
    }
  }

 public:
  // The attributes of one element and its children that the table reads:
  // which groups' elements are there, and the attribute each spelling found.
  class Found {
   public:
    Found() = default;
    Found(const Found&) = delete;
    Found& operator=(const Found&) = delete;

    // Finds the table's elements below (and at) `element` and walks each
    // one's attributes once. An element the table names twice is found
    // once; a child is the first of its name, as pugixml's child() gives.
    // Answers for the attribute names of the element's children and, when
    // the table reads the element's own attributes, of the element (see
    // xml_attribute_names.h): unique only when every child is an element
    // the table reads, the first of its name and with nothing below it, or
    // a node that carries no names.
    XmlNamesCheck Collect(pugi::xml_node element) {
      const GroupElements elements(element);
      bool repeated = false;
      bool seenAll = elements.seenAll;
      m_groupPresent |= elements.present;
      // The groups whose elements are there, lowest first.
      for (unsigned long long groups = elements.present.to_ullong(); groups != 0; groups &= groups - 1) {
        const auto group = static_cast<std::size_t>(std::countr_zero(groups));
        const pugi::xml_node node = elements.nodes[group];
        std::uint16_t expected = kLayout.groupFirstKey[group];
        XmlNameList others;
        // Written out here, where the reader of every variable and text of
        // a template keeps its state in registers.
        for (pugi::xml_attribute a = XmlFirstAttribute(node); !XmlHandleIsEmpty(a); a = XmlNextAttribute(a)) {
          const char* name = XmlAttributeName(a);
          const std::uint16_t key = Find(group, name, expected);
          if (key == xml_field_index::kNone) {
            // A name the table does not read (an empty one made by hand
            // too): compared with the others.
            repeated |= !others.Add(name);
            continue;
          }
          expected = kLayout.nextKey[key];
          // A spelling is one name of one group's element: found twice, the
          // element carries it twice.
          if (m_keyFound.test(key)) {
            repeated = true;
            continue;
          }
          m_keyFound.set(key);
          ::new (&m_attributes[key].attribute) pugi::xml_attribute(a);
        }
        seenAll &= !others.Full();
      }
      if (repeated) return kXmlNameRepeated;
      return seenAll ? kXmlNamesUnique : kXmlNamesUnchecked;
    }

    // Whether any spelling of the mask `keys` (bit k: spelling k; a table
    // of at most 64 spellings) was found.
    bool AnyOf(std::uint64_t keys) const {
      static_assert(kKeys <= 64);
      return (m_keyFound.to_ullong() & keys) != 0;
    }
    // Whether the element of `group` is there.
    bool GroupPresent(std::size_t group) const { return m_groupPresent.test(group); }
    // Whether spelling `key` (kNone: no spelling) was found.
    bool Has(std::uint16_t key) const { return key != xml_field_index::kNone && m_keyFound.test(key); }
    // The attribute of a spelling; an empty one when it was not found.
    pugi::xml_attribute Attribute(std::uint16_t key) const {
      return Has(key) ? m_attributes[key].attribute : XmlEmptyHandle<pugi::xml_attribute>();
    }

   private:
    // Space for an attribute, constructed only when found: an empty pugixml
    // handle is made by an out-of-line call, once per slot, while found
    // ones are plain copies.
    union Slot {
      Slot() {}
      pugi::xml_attribute attribute;
    };
    static_assert(std::is_trivially_copy_constructible_v<pugi::xml_attribute> &&
                  std::is_trivially_destructible_v<pugi::xml_attribute>);

    // The element of each group: the record's own element, and the first
    // child of each name the table names. The children are walked once for
    // all the names rather than searched once per name (a record's element
    // rarely has any of them).
    struct GroupElements {
      // Every node starts as a copy of `element` (a plain copy, where an
      // empty handle is an out-of-line call); only those marked present
      // are the groups' elements. Made inline in Collect, as the tables of
      // the variables and texts of a template are read once per element.
      [[gnu::always_inline]] explicit GroupElements(pugi::xml_node element)
          : nodes(CopiesOf(element, std::make_index_sequence<kGroups>{})) {
        if (kOwnGroups != 0 && !XmlHandleIsEmpty(element)) present = kOwnGroups;
        // Every child is looked at, also once each group has its element,
        // to learn whether the table's walk sees all the names below. Each
        // group's element name is compared as constants in place.
        seenAll = XmlTakeChildElements(element, kChildGroups, [&](pugi::xml_node child, const char* name) {
          return [&]<std::size_t... Group>(std::index_sequence<Group...>) {
            return (NamesGroup<Group>(child, name) || ...);
          }
          (std::make_index_sequence<kGroups>{});
        });
      }

      // Takes `child`, named `name`, as the element of group `Group` when
      // that is the group's element name and the group has none yet.
      template <std::size_t Group>
      bool NamesGroup(pugi::xml_node child, const char* name) {
        constexpr const char* childName = Fields[kLayout.groupRow[Group]].element;
        if constexpr (childName == nullptr) {
          return false;
        } else {
          constexpr std::size_t length = xml_field_index::TextLength(childName);
          if (present.test(Group) || !XmlTextIsSpelt<length>(name, childName)) return false;
          nodes[Group] = child;
          present.set(Group);
          return true;
        }
      }

      // The groups of the record's own element, one bit each (the table's
      // rows name at most one), and how many groups are children.
      static_assert(kGroups <= 64, "a table reads at most 64 elements");
      static constexpr unsigned long long kOwnGroups = [] {
        unsigned long long groups = 0;
        for (std::size_t group = 0; group < kGroups; ++group) {
          if (Fields[kLayout.groupRow[group]].element == nullptr) groups |= 1ull << group;
        }
        return groups;
      }();
      static constexpr std::size_t kChildGroups = kGroups - std::popcount(kOwnGroups);

      // One copy of `element` per group.
      template <std::size_t... Group>
      static std::array<pugi::xml_node, kGroups> CopiesOf(pugi::xml_node element,
                                                          std::index_sequence<Group...>) {
        return {((void)Group, element)...};
      }

      std::array<pugi::xml_node, kGroups> nodes;
      std::bitset<kGroups> present;
      // Whether every child is a group's element with nothing below it or
      // a node that carries no names.
      bool seenAll = true;
    };

    std::bitset<kGroups> m_groupPresent;
    std::bitset<kKeys> m_keyFound;
    Slot m_attributes[kKeys];
  };

  // Reads every row, in table order, from what Collect found (inline in
  // ReadXmlFields, as the rows were before they came in runs).
  [[gnu::always_inline]] static void ReadRows(const Found& found, XmlFieldRecord<Fields>& record) {
    ReadRuns(found, record, std::make_index_sequence<kRuns.count>{});
  }

  // Reads row `Row` from what Collect found: nothing when its element is
  // missing, nothing for a missing attribute whose codec keeps the value;
  // otherwise the codec reads the attribute (empty when missing), and the
  // legacy spelling when that read gives false.
  template <std::size_t Row>
  static void ReadRow(const Found& found, XmlFieldRecord<Fields>& record) {
    if (!found.GroupPresent(kLayout.rowGroup[Row])) return;
    constexpr std::uint16_t key = kLayout.rowKey[Row];
    constexpr std::uint16_t legacy = kLayout.rowLegacyKey[Row];
    if constexpr (Fields[Row].keepsValueWhenAbsent) {
      if (!found.Has(key) && !found.Has(legacy)) return;
    }
    constexpr auto read = Fields[Row].read;
    if (!read(found.Attribute(key), record) && legacy != xml_field_index::kNone)
      read(found.Attribute(legacy), record);
  }

 private:
  // The rows as runs, in table order: a run of rows whose codecs keep the
  // value when their attribute is missing, or a single other row. A run
  // none of whose spellings was found reads nothing, whatever its elements:
  // its rows are passed over on one test of the found spellings (a
  // record's table names dozens of settings, an element in a file holds a
  // handful). Only a table of at most 64 spellings is tested this way.
  struct Runs {
    std::size_t count = 0;
    std::uint16_t first[kRows]{};
    std::uint16_t size[kRows]{};
    std::uint64_t keys[kRows]{};
  };

  static constexpr Runs BuildRuns() {
    Runs runs;
    for (std::size_t row = 0; row < kRows;) {
      std::size_t end = row + 1;
      if (Fields[row].keepsValueWhenAbsent && kKeys <= 64) {
        while (end < kRows && Fields[end].keepsValueWhenAbsent) ++end;
      }
      std::uint64_t keys = 0;
      for (std::size_t r = row; r < end && kKeys <= 64; ++r) {
        keys |= std::uint64_t{1} << kLayout.rowKey[r];
        if (kLayout.rowLegacyKey[r] != xml_field_index::kNone)
          keys |= std::uint64_t{1} << kLayout.rowLegacyKey[r];
      }
      runs.first[runs.count] = static_cast<std::uint16_t>(row);
      runs.size[runs.count] = static_cast<std::uint16_t>(end - row);
      runs.keys[runs.count] = keys;
      ++runs.count;
      row = end;
    }
    return runs;
  }

  static constexpr Runs kRuns = BuildRuns();

  template <std::size_t... Run>
  [[gnu::always_inline]] static void ReadRuns(const Found& found, XmlFieldRecord<Fields>& record,
                                              std::index_sequence<Run...>) {
    (ReadRun<Run>(found, record), ...);
  }

  // Reads the rows of run `Run`.
  template <std::size_t Run>
  static void ReadRun(const Found& found, XmlFieldRecord<Fields>& record) {
    constexpr std::size_t first = kRuns.first[Run];
    if constexpr (kRuns.size[Run] > 1) {
      if (!found.AnyOf(kRuns.keys[Run])) return;
    }
    [&]<std::size_t... Row>(std::index_sequence<Row...>) {
      (ReadRow<first + Row>(found, record), ...);
    }
    (std::make_index_sequence<kRuns.size[Run]>{});
  }
};
