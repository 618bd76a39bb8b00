// Reading pugixml's tree where it stands: the steps the readers of a
// template take for every element and attribute (the next attribute, a
// name, a value, the first child, the next sibling) made inline.
//
// pugixml's accessors are out-of-line functions of its static archive, and
// a template's open calls them several times per attribute: about a tenth
// of the open went to these calls alone. Each answers from one field of
// the node's or attribute's record, so the fields are read here instead,
// from the records as pugixml lays them out (its default build: neither
// compact nor wide-character mode). The archive is linked into the engine,
// so the layout read here is the one the engine was built with; the tests
// compare every step with pugixml's own over a tree of every node type.
// Each function answers what pugixml's accessor of the same name does, an
// empty handle giving an empty handle or "".
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <type_traits>

#if defined(PUGIXML_COMPACT) || defined(PUGIXML_WCHAR_MODE)
#error "the XML readers read pugixml's records as its default build lays them out"
#endif
static_assert(PUGIXML_VERSION >= 170 && PUGIXML_VERSION < 2000,
              "pugixml's records have had this layout since 1.7; check it again for another series");

namespace xml_records {

// An attribute's record (pugixml's xml_attribute_struct).
struct AttributeRecord {
  std::uintptr_t header;
  char* name;
  char* value;
  void* previousCyclic;
  void* next;
};

// A node's record (pugixml's xml_node_struct). The low bits of the
// header hold the node's type.
struct NodeRecord {
  std::uintptr_t header;
  char* name;
  char* value;
  void* parent;
  void* firstChild;
  void* previousCyclic;
  void* nextSibling;
  void* firstAttribute;
};
inline constexpr std::uintptr_t kNodeTypeMask = 15;

// The field at `offset` of the record at `record` (not null), read as
// bytes: the record is pugixml's type, not ours.
template <class T>
[[gnu::always_inline]] inline T FieldOf(const void* record, std::size_t offset) {
  T field;
  std::memcpy(&field, static_cast<const char*>(record) + offset, sizeof(T));
  return field;
}

// The record a handle points to; null for an empty handle.
template <class Handle>
[[gnu::always_inline]] inline const void* RecordOf(const Handle& handle) {
  static_assert(sizeof(Handle) == sizeof(void*) && std::is_trivially_copyable_v<Handle>,
                "a pugixml handle is one pointer");
  return std::bit_cast<const void*>(handle);
}

// A handle of a record (null: an empty handle).
template <class Handle>
[[gnu::always_inline]] inline Handle HandleOf(const void* record) {
  return std::bit_cast<Handle>(record);
}

// The handle in the link field at `offset` of a handle's record (a next,
// first or child link); an empty handle for an empty one.
template <class Result, class Handle>
[[gnu::always_inline]] inline Result LinkOf(Handle handle, std::size_t offset) {
  const void* record = RecordOf(handle);
  return HandleOf<Result>(record != nullptr ? FieldOf<void*>(record, offset) : nullptr);
}

// The text in the name or value field at `offset` of a handle's record, as
// pugixml answers it: "" for none and for an empty handle.
template <class Handle>
[[gnu::always_inline]] inline const char* TextOf(Handle handle, std::size_t offset) {
  const void* record = RecordOf(handle);
  const char* text = record != nullptr ? FieldOf<const char*>(record, offset) : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace xml_records

// An empty handle, made inline: pugixml's constructor is a call.
template <class Handle>
[[gnu::always_inline]] inline Handle XmlEmptyHandle() {
  return xml_records::HandleOf<Handle>(nullptr);
}

// attribute.next_attribute().
[[gnu::always_inline]] inline pugi::xml_attribute XmlNextAttribute(pugi::xml_attribute attribute) {
  return xml_records::LinkOf<pugi::xml_attribute>(attribute, offsetof(xml_records::AttributeRecord, next));
}

// attribute.name().
[[gnu::always_inline]] inline const char* XmlAttributeName(pugi::xml_attribute attribute) {
  return xml_records::TextOf(attribute, offsetof(xml_records::AttributeRecord, name));
}

// attribute.value().
[[gnu::always_inline]] inline const char* XmlAttributeValue(pugi::xml_attribute attribute) {
  return xml_records::TextOf(attribute, offsetof(xml_records::AttributeRecord, value));
}

// node.first_attribute().
[[gnu::always_inline]] inline pugi::xml_attribute XmlFirstAttribute(pugi::xml_node node) {
  return xml_records::LinkOf<pugi::xml_attribute>(node, offsetof(xml_records::NodeRecord, firstAttribute));
}

// node.first_child().
[[gnu::always_inline]] inline pugi::xml_node XmlFirstChild(pugi::xml_node node) {
  return xml_records::LinkOf<pugi::xml_node>(node, offsetof(xml_records::NodeRecord, firstChild));
}

// node.next_sibling().
[[gnu::always_inline]] inline pugi::xml_node XmlNextSibling(pugi::xml_node node) {
  return xml_records::LinkOf<pugi::xml_node>(node, offsetof(xml_records::NodeRecord, nextSibling));
}

// node.name().
[[gnu::always_inline]] inline const char* XmlNodeName(pugi::xml_node node) {
  return xml_records::TextOf(node, offsetof(xml_records::NodeRecord, name));
}

// node.type().
[[gnu::always_inline]] inline pugi::xml_node_type XmlNodeType(pugi::xml_node node) {
  const void* record = xml_records::RecordOf(node);
  if (record == nullptr) return pugi::node_null;
  return static_cast<pugi::xml_node_type>(
      xml_records::FieldOf<std::uintptr_t>(record, offsetof(xml_records::NodeRecord, header)) &
      xml_records::kNodeTypeMask);
}

namespace xml_records {

// The first record of a chain (from `first`, on by the link at
// `nextOffset`) whose name, at `nameOffset`, is `name`; as pugixml, a
// record without a name is none of any name, "" included.
template <class Handle>
[[gnu::always_inline]] inline Handle FirstNamed(Handle first, std::size_t nameOffset, std::size_t nextOffset,
                                                const char* name) {
  for (Handle at = first; RecordOf(at) != nullptr; at = LinkOf<Handle>(at, nextOffset)) {
    const char* atName = FieldOf<const char*>(RecordOf(at), nameOffset);
    if (atName != nullptr && std::strcmp(atName, name) == 0) return at;
  }
  return HandleOf<Handle>(nullptr);
}

}  // namespace xml_records

// node.child(name): the first child of that name (its spelling exactly).
[[gnu::always_inline]] inline pugi::xml_node XmlChild(pugi::xml_node node, const char* name) {
  return xml_records::FirstNamed(XmlFirstChild(node), offsetof(xml_records::NodeRecord, name),
                                 offsetof(xml_records::NodeRecord, nextSibling), name);
}

// node.attribute(name): the first attribute of that name (its spelling
// exactly).
[[gnu::always_inline]] inline pugi::xml_attribute XmlAttributeNamed(pugi::xml_node node, const char* name) {
  return xml_records::FirstNamed(XmlFirstAttribute(node), offsetof(xml_records::AttributeRecord, name),
                                 offsetof(xml_records::AttributeRecord, next), name);
}
