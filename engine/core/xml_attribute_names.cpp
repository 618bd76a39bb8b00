#include "engine/core/xml_attribute_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/xml_helpers.h"

namespace {

// Whether an element's attributes, from `first` on, are all named apart.
// Up to kNamesInPlace names are compared as they come, each only with the
// names of its bucket (by its first two characters): an object's element
// carries tens of attributes, which compared pairwise, or sorted, cost more
// than reading them. A longer list is sorted.
bool NamedApart(pugi::xml_attribute first) {
  constexpr std::size_t kNamesInPlace = 64;
  constexpr std::size_t kBuckets = 64;
  constexpr std::uint8_t kNoName = 0xFF;
  static_assert(kNamesInPlace < kNoName);
  const char* names[kNamesInPlace];
  std::uint8_t next[kNamesInPlace];
  std::uint8_t head[kBuckets];
  std::memset(head, kNoName, sizeof head);
  std::size_t count = 0;
  bool repeated = false;
  bool full = false;
  XmlEachAttribute(first, [&](pugi::xml_attribute, const char* name) {
    const auto c0 = static_cast<unsigned char>(name[0]);
    const auto c1 = c0 != 0 ? static_cast<unsigned char>(name[1]) : 0u;
    const std::size_t bucket = (c0 * 7u + c1) % kBuckets;
    for (std::uint8_t k = head[bucket]; k != kNoName; k = next[k]) {
      if (XmlNameList::SameName(names[k], name)) {
        repeated = true;
        return false;
      }
    }
    if (count == kNamesInPlace) {
      full = true;
      return false;
    }
    names[count] = name;
    next[count] = head[bucket];
    head[bucket] = static_cast<std::uint8_t>(count++);
    return true;
  });
  if (repeated) return false;
  if (!full) return true;
  std::vector<const char*> many;
  XmlEachAttribute(first, [&](pugi::xml_attribute, const char* name) {
    many.push_back(name);
    return true;
  });
  std::sort(many.begin(), many.end(), [](const char* x, const char* y) { return std::strcmp(x, y) < 0; });
  return std::adjacent_find(many.begin(), many.end(), [](const char* x, const char* y) {
           return std::strcmp(x, y) == 0;
         }) == many.end();
}

// Visits `node` and the nodes below it in document order, without
// recursion (a damaged file can nest deeply); stops at the first node
// `visit` refuses.
template <class Visit>
bool WalkTree(pugi::xml_node node, Visit visit) {
  if (!visit(node)) return false;
  pugi::xml_node at = node.first_child();
  while (at) {
    if (!visit(at)) return false;
    if (pugi::xml_node child = at.first_child()) {
      at = child;
      continue;
    }
    // Onward to the next sibling of this node or of its nearest ancestor
    // below `node` that has one.
    while (at != node) {
      if (pugi::xml_node next = at.next_sibling()) {
        at = next;
        break;
      }
      at = at.parent();
    }
    if (at == node) break;
  }
  return true;
}

}  // namespace

bool XmlAttributesUnique(pugi::xml_node node) {
  // Only an element's names count (a declaration's are its own matter).
  // Most nodes carry one attribute or none: the node's type is asked only
  // of one with two or more.
  const pugi::xml_attribute first = node.first_attribute();
  if (!first.next_attribute() || node.type() != pugi::node_element) return true;
  return NamedApart(first);
}

bool XmlTreeAttributesUnique(pugi::xml_node node) {
  return WalkTree(node, XmlAttributesUnique);
}
