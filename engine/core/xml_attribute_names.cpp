#include "engine/core/xml_attribute_names.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Whether the attributes of the element `node` are all named apart. An
// element carries a handful: they are compared pairwise. A long list is
// sorted instead (`names` is room the caller reuses from element to
// element), so a damaged file cannot make the check quadratic.
bool NamedApart(pugi::xml_node node, std::vector<std::string_view>& names) {
  constexpr std::size_t kComparedPairwise = 16;
  names.clear();
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = a.name();
    if (names.size() < kComparedPairwise) {
      for (const std::string_view other : names) {
        if (other == name) return false;
      }
    }
    names.emplace_back(name);
  }
  if (names.size() <= kComparedPairwise) return true;
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// Whether `node` is an element with two or more attributes: only an
// element's names count (a declaration's are its own matter).
bool MayRepeatNames(pugi::xml_node node) {
  return node.type() == pugi::node_element && node.first_attribute().next_attribute();
}

}  // namespace

bool XmlAttributesUnique(pugi::xml_node node) {
  std::vector<std::string_view> names;
  return !MayRepeatNames(node) || NamedApart(node, names);
}

bool XmlTreeAttributesUnique(pugi::xml_node node) {
  // Without recursion: a damaged file can nest deeply.
  std::vector<std::string_view> names;
  pugi::xml_node at = node;
  while (at) {
    if (MayRepeatNames(at) && !NamedApart(at, names)) return false;
    if (pugi::xml_node child = at.first_child()) {
      at = child;
      continue;
    }
    // Onward to the next sibling of this node or of its nearest ancestor
    // below `node` that has one.
    while (at != node && !at.next_sibling()) at = at.parent();
    if (at == node) break;
    at = at.next_sibling();
  }
  return true;
}
