#include "engine/core/xml_attribute_names.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Whether the attributes of the element `node` are all named apart. An
// element carries a handful: their names are compared pairwise where
// pugixml keeps them (most pairs differ in the first byte). A long list is
// sorted instead (`names` is room the caller reuses from element to
// element), so a damaged file cannot make the check quadratic.
bool NamedApart(pugi::xml_node node, std::vector<std::string_view>& names) {
  constexpr std::size_t kComparedPairwise = 16;
  const char* few[kComparedPairwise];
  std::size_t count = 0;
  pugi::xml_attribute a = node.first_attribute();
  for (; a && count < kComparedPairwise; a = a.next_attribute()) {
    const char* name = a.name();
    for (std::size_t i = 0; i < count; ++i) {
      if (few[i][0] == name[0] && std::strcmp(few[i], name) == 0) return false;
    }
    few[count++] = name;
  }
  if (!a) return true;
  names.assign(few, few + count);
  for (; a; a = a.next_attribute()) names.emplace_back(a.name());
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}

}  // namespace

bool XmlTreeAttributesUnique(pugi::xml_node node) {
  // Without recursion: a damaged file can nest deeply. Only an element's
  // names count (a declaration's are its own matter).
  std::vector<std::string_view> names;
  pugi::xml_node at = node;
  while (at) {
    if (at.type() == pugi::node_element && !NamedApart(at, names)) return false;
    if (pugi::xml_node child = at.first_child()) {
      at = child;
      continue;
    }
    // Onward to the next sibling of this node or of its nearest ancestor
    // below `node` that has one.
    for (pugi::xml_node next;; at = at.parent()) {
      if (at == node) return true;
      if ((next = at.next_sibling())) {
        at = next;
        break;
      }
    }
  }
  return true;
}
