// Reading a field table (xml_fields.h) whose rows all name child elements,
// each child's rows standing together and none with a legacy spelling: the
// text object's "text" and "font" children. Such a table needs none of the
// index's hashing: each child's attributes are walked once, each name is
// compared with the row after the one found last (files keep the table's
// order) and otherwise with the child's few spellings, and each child's rows
// are read once its walk is done. What is read, and the answer for the
// attribute names, are those of ReadXmlFields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <pugixml.hpp>
#include <type_traits>
#include <utility>

#include "engine/core/xml_attribute_names.h"
#include "engine/core/xml_field_index.h"
#include "engine/core/xml_fields.h"
#include "engine/core/xml_helpers.h"
#include "engine/core/xml_records.h"

template <const auto& Fields>
class XmlChildFields {
 public:
  using Record = XmlFieldRecord<Fields>;
  static constexpr std::size_t kRows = std::size(Fields);

  // Reads every row of the table from the children of `element`, as
  // ReadXmlFields<Fields> does, and answers for the names below `element`
  // as it does.
  static XmlNamesCheck Read(pugi::xml_node element, Record& record) {
    // Each group's element, valid only where `present` has its bit (an
    // empty pugixml handle is made by an out-of-line call).
    NodeSlot nodes[kGroups];
    unsigned present = 0;
    // Whether every child is a group's element with nothing below it or a
    // node that carries no names.
    bool seenAll = XmlTakeChildElements(element, kGroups, [&](pugi::xml_node child, const char* name) {
      return [&]<std::size_t... Group>(std::index_sequence<Group...>) {
        return (TakeGroup<Group>(child, name, nodes[Group], present) || ...);
      }
      (std::make_index_sequence<kGroups>{});
    });
    bool repeated = false;
    [&]<std::size_t... Group>(std::index_sequence<Group...>) {
      (ReadGroupIfPresent<Group>(present, nodes[Group].node, record, repeated, seenAll), ...);
    }
    (std::make_index_sequence<kGroups>{});
    if (repeated) return kXmlNameRepeated;
    return seenAll ? kXmlNamesUnique : kXmlNamesUnchecked;
  }

 private:
  // The groups: runs of rows that name one child element.
  struct Layout {
    std::size_t groups = 0;
    std::size_t begin[kRows + 1]{};  // each group's first row; the end after the last
    std::size_t rowGroup[kRows]{};
    std::uint64_t marks[kRows]{};  // the marks (xml_field_index::NameMark) of each group's names
  };

  // Works out the groups; a table this reader cannot serve stops the build.
  static constexpr Layout Build() {
    using xml_field_index::SameText;
    Layout layout;
    for (std::size_t row = 0; row < kRows; ++row) {
      if (Fields[row].element == nullptr) throw "every row names a child element";
      if (Fields[row].name == nullptr || Fields[row].legacyName != nullptr)
        throw "every row has one spelling";
      if (row == 0 || !SameText(Fields[row].element, Fields[row - 1].element)) {
        for (std::size_t group = 0; group < layout.groups; ++group) {
          if (SameText(Fields[layout.begin[group]].element, Fields[row].element))
            throw "the rows of a child stand together";
        }
        layout.begin[layout.groups++] = row;
      }
      const std::size_t group = layout.groups - 1;
      for (std::size_t other = layout.begin[group]; other < row; ++other) {
        if (SameText(Fields[other].name, Fields[row].name)) throw "a child's rows have distinct names";
      }
      if (row - layout.begin[group] >= 64) throw "a child has at most 64 rows";
      layout.rowGroup[row] = group;
      layout.marks[group] |= xml_field_index::NameMark(Fields[row].name);
    }
    layout.begin[layout.groups] = kRows;
    if (layout.groups > 32) throw "a table reads at most 32 children";
    return layout;
  }

  static constexpr Layout kLayout = Build();
  static constexpr std::size_t kGroups = kLayout.groups;

  // Space for a node or an attribute: pugixml makes an empty handle by an
  // out-of-line call, while found ones are plain copies. A node's starts
  // empty (made inline), as it is passed on whether found or not; an
  // attribute's is made only when found.
  union NodeSlot {
    NodeSlot() : node(XmlEmptyHandle<pugi::xml_node>()) {}
    pugi::xml_node node;
  };
  union AttributeSlot {
    AttributeSlot() {}
    pugi::xml_attribute attribute;
  };
  static_assert(std::is_trivially_copy_constructible_v<pugi::xml_node> &&
                std::is_trivially_destructible_v<pugi::xml_node> &&
                std::is_trivially_copy_constructible_v<pugi::xml_attribute> &&
                std::is_trivially_destructible_v<pugi::xml_attribute>);

  // Takes `child`, named `name`, as the element of group `Group` when that
  // is the group's element name and the group has none yet (the first
  // child of a name counts, as pugixml's child() gives).
  template <std::size_t Group>
  static bool TakeGroup(pugi::xml_node child, const char* name, NodeSlot& node, unsigned& present) {
    constexpr const char* childName = Fields[kLayout.begin[Group]].element;
    constexpr unsigned bit = 1u << Group;
    if ((present & bit) != 0 || !XmlTextIsSpelt<xml_field_index::TextLength(childName)>(name, childName))
      return false;
    ::new (&node.node) pugi::xml_node(child);
    present |= bit;
    return true;
  }

  // Whether `name` is spelt as row `Row`'s name.
  template <std::size_t Row>
  static bool IsNameOf(const char* name) {
    return XmlTextIsSpelt<xml_field_index::TextLength(Fields[Row].name)>(name, Fields[Row].name);
  }

  // The row of group `Group` whose name `name` is, or kRows. `expected`
  // (the row after the one found last, or the group's end) is compared
  // first; a name whose mark none of the group's names has is none of
  // them.
  template <std::size_t Group>
  static std::size_t FindRow(const char* name, std::size_t expected) {
    constexpr std::size_t begin = kLayout.begin[Group];
    constexpr std::size_t end = kLayout.begin[Group + 1];
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::size_t row = kRows;
      // One jump to the comparison of the expected row's name.
      ((expected == begin + I ? (row = IsNameOf<begin + I>(name) ? expected : kRows, true) : false) || ...);
      if (row != kRows || (kLayout.marks[Group] & xml_field_index::NameMark(name)) == 0) return row;
      ((IsNameOf<begin + I>(name) ? (row = begin + I, true) : false) || ...);
      return row;
    }
    (std::make_index_sequence<end - begin>{});
  }

  // ReadGroup of group `Group` when its element is there.
  template <std::size_t Group>
  static void ReadGroupIfPresent(unsigned present, pugi::xml_node node, Record& record, bool& repeated,
                                 bool& seenAll) {
    if ((present & (1u << Group)) != 0) ReadGroup<Group>(node, record, repeated, seenAll);
  }

  // Walks the attributes of group `Group`'s element `node` once, then reads
  // the group's rows in table order: a row whose attribute is missing and
  // whose codec keeps the value is passed over; any other gets its
  // attribute, empty when missing. A name given twice sets `repeated`; a
  // name list too long to compare clears `seenAll`.
  template <std::size_t Group>
  static void ReadGroup(pugi::xml_node node, Record& record, bool& repeated, bool& seenAll) {
    constexpr std::size_t begin = kLayout.begin[Group];
    constexpr std::size_t end = kLayout.begin[Group + 1];
    AttributeSlot slots[end - begin];
    std::uint64_t found = 0;
    std::size_t expected = begin;
    XmlNameList others;
    XmlEachAttribute(XmlFirstAttribute(node), [&](pugi::xml_attribute a, const char* name) {
      const std::size_t row = FindRow<Group>(name, expected);
      if (row == kRows) {
        // A name the table does not read: compared with the others.
        repeated |= !others.Add(name);
        return true;
      }
      expected = row + 1;
      const std::uint64_t bit = std::uint64_t{1} << (row - begin);
      if ((found & bit) != 0) {
        repeated = true;
        return true;
      }
      found |= bit;
      ::new (&slots[row - begin].attribute) pugi::xml_attribute(a);
      return true;
    });
    seenAll &= !others.Full();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (ReadRow<begin + I>((found >> I) & 1u, slots[I].attribute, record), ...);
    }
    (std::make_index_sequence<end - begin>{});
  }

  // Reads row `Row` from its attribute (`has`: it was found).
  template <std::size_t Row>
  static void ReadRow(bool has, const pugi::xml_attribute& attribute, Record& record) {
    constexpr auto read = Fields[Row].read;
    if (has) {
      read(attribute, record);
    } else if constexpr (!Fields[Row].keepsValueWhenAbsent) {
      read(XmlEmptyHandle<pugi::xml_attribute>(), record);
    }
  }
};

// Reads every row of a table whose rows all name child elements (see
// XmlChildFields), as ReadXmlFields does.
template <const auto& Fields>
XmlNamesCheck ReadXmlChildFields(pugi::xml_node element, XmlFieldRecord<Fields>& record) {
  return XmlChildFields<Fields>::Read(element, record);
}
