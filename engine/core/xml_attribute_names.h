// Attribute names given twice in one element. A template whose element
// carries the same attribute twice is refused, wherever it stands: a DOM
// that checks its input rejects it, and which of the two a reader takes
// would be a guess. The loaders can check the whole tree at load; the
// template's own readers, which visit almost every attribute anyway, check
// what they read instead, and only the rest of the tree is walked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "engine/core/xml_helpers.h"
#include "engine/core/xml_records.h"

// What a reader answers for the attribute names of an element it read: it
// saw every attribute of the element and of everything below it and found
// no name twice in one element (kXmlNamesUnique), it found a name twice
// (kXmlNameRepeated), or it did not see them all (kXmlNamesUnchecked: the
// caller walks that part itself).
enum XmlNamesCheck : int { kXmlNamesUnchecked = 0, kXmlNamesUnique = 1, kXmlNameRepeated = 2 };

// The answer for two parts read together.
constexpr XmlNamesCheck XmlNamesBoth(XmlNamesCheck a, XmlNamesCheck b) {
  if (a == kXmlNameRepeated || b == kXmlNameRepeated) return kXmlNameRepeated;
  return a == kXmlNamesUnique && b == kXmlNamesUnique ? kXmlNamesUnique : kXmlNamesUnchecked;
}

// The names of one element's attributes that a reader met outside its own
// table of names, compared with each other as they come. Up to kCapacity
// names; past that the list is full and can no longer answer.
class XmlNameList {
 public:
  static constexpr std::size_t kCapacity = 16;

  // Adds a name; false when the list holds it already.
  bool Add(const char* name) {
    const std::uint64_t bit = FirstCharacterBit(name);
    if ((m_starts & bit) != 0) {
      for (std::size_t i = 0; i < m_count; ++i) {
        if (m_names[i][0] == name[0] && SameName(m_names[i], name)) return false;
      }
    }
    if (m_count == kCapacity) {
      m_full = true;
      return true;
    }
    m_starts |= bit;
    m_names[m_count++] = name;
    return true;
  }
  // Whether a name had to be left out, so a repeat of it could be missed.
  bool Full() const { return m_full; }

  // A bit standing for a name's first character: names whose bits differ
  // are different, so a name is compared only with names that share its
  // bit (characters 64 apart share one, which costs a comparison, never a
  // miss).
  static std::uint64_t FirstCharacterBit(const char* name) {
    return std::uint64_t{1} << (static_cast<unsigned char>(name[0]) & 63u);
  }
  // Whether two names are the same. Names are a few letters long: a loop
  // in place costs less than a call into the C library.
  static bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
  }

 private:
  const char* m_names[kCapacity];
  std::size_t m_count = 0;
  std::uint64_t m_starts = 0;
  bool m_full = false;
};

// Whether no attribute of the element `node` shares its name with another
// (true for a node without attributes and for any node but an element).
bool XmlAttributesUnique(pugi::xml_node node);

// Whether no element at or below `node` carries an attribute twice.
bool XmlTreeAttributesUnique(pugi::xml_node node);

// Whether a child node can carry no attribute and has nothing below it:
// text, character data or a comment.
inline bool XmlNodeHoldsNoNames(pugi::xml_node node) {
  const pugi::xml_node_type type = XmlNodeType(node);
  return type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_comment;
}

// Walks the children of `element` for a reader of a table of child
// elements: while `missing` of them are still to be found, each child is
// offered to `take(child, name)`, which answers whether it took the child
// as one of them. Answers whether every child was seen whole: an element
// taken with nothing below it, or a node that carries no names.
template <class Take>
[[gnu::always_inline]] inline bool XmlTakeChildElements(pugi::xml_node element, std::size_t missing,
                                                        Take take) {
  bool seenAll = true;
  for (pugi::xml_node child = XmlFirstChild(element); !XmlHandleIsEmpty(child);
       child = XmlNextSibling(child)) {
    bool taken = false;
    if (missing > 0) {
      taken = take(child, XmlNodeName(child));
      if (taken) --missing;
    }
    if (taken ? !XmlHandleIsEmpty(XmlFirstChild(child)) : !XmlNodeHoldsNoNames(child)) seenAll = false;
  }
  return seenAll;
}

// The answer of a reader of a list element (the objects of a layer, the
// variables of a template) for the names at and below it: the list's own
// attributes, then each child as the child's reader answered for it, and
// what that reader did not see whole walked here. Not asked to check, it
// answers kXmlNamesUnchecked and walks nothing.
class XmlListNamesCheck {
 public:
  XmlListNamesCheck(pugi::xml_node list, bool check)
      : m_check(check), m_repeated(check && !XmlAttributesUnique(list)) {}

  // Takes a child's answer (kXmlNamesUnchecked for a child no reader read).
  void Child(pugi::xml_node child, XmlNamesCheck answer) {
    if (m_check && answer != kXmlNamesUnique)
      m_repeated |= answer == kXmlNameRepeated || !XmlTreeAttributesUnique(child);
  }
  XmlNamesCheck Answer() const {
    if (!m_check) return kXmlNamesUnchecked;
    return m_repeated ? kXmlNameRepeated : kXmlNamesUnique;
  }

 private:
  bool m_check;
  bool m_repeated;
};

// The first attribute of each name of a short table on one element, found
// in one pass over the element's attributes (a look-up by name walks them
// once per name), with the element's answer for its own names: the table's
// names and any others, none of them twice.
template <std::size_t N>
class XmlAttributesByName {
 public:
  XmlAttributesByName(pugi::xml_node element, const char* const (&names)[N]) {
    XmlNameList others;
    XmlEachAttribute(XmlFirstAttribute(element), [&](pugi::xml_attribute a, const char* name) {
      std::size_t k = 0;
      while (k < N && !XmlNameList::SameName(names[k], name)) ++k;
      if (k == N) {
        m_repeated |= !others.Add(name);
      } else if (m_found[k] == nullptr) {
        m_found[k] = xml_records::RecordOf(a);
      } else {
        m_repeated = true;
      }
      return true;
    });
    m_unsure = others.Full();
  }

  // The attribute of the table's name `k`; an empty one when missing.
  pugi::xml_attribute operator[](std::size_t k) const {
    return xml_records::HandleOf<pugi::xml_attribute>(m_found[k]);
  }
  // The answer for the element's own names (unchecked when it carries more
  // names than the pass can compare).
  XmlNamesCheck OwnNames() const {
    if (m_repeated) return kXmlNameRepeated;
    return m_unsure ? kXmlNamesUnchecked : kXmlNamesUnique;
  }

 private:
  // The attributes' records: an empty pugixml handle is made by a call, a
  // null record in place.
  const void* m_found[N] = {};
  bool m_repeated = false;
  bool m_unsure = false;
};
