// Field tables: how a record's stored settings meet its XML element.
//
// A record keeps its stored settings in a plain struct with defaulted copy
// and comparison. One constant table of rows {child element, attribute,
// codec} per record then drives both reading and writing, so every setting
// is named once: the row order is the attribute order of the file, and the
// codec says how the value is spelt and what a missing or bad value does.
//
//   constexpr XmlField<DrawLineFields> kDrawLineFields[] = {
//       {"line", "way", XmlInt<&DrawLineFields::m_way>{}},
//       {"line", "linecolor", XmlColour<&DrawLineFields::m_color>{}},
//   };
//   ReadXmlFields<kDrawLineFields>(element, line);
//   WriteXmlFields(element, line, kDrawLineFields);
//
// A codec is a type with two static functions over the record:
//   bool Read(pugi::xml_attribute attribute, Record& record)
//     reads the row's attribute, empty when the element lacks it; true
//     when the attribute was there (for some codecs: when it held a value
//     they take), false lets a legacy spelling be read instead.
//   void Write(pugi::xml_node node, const char* name, const Record& record)
//     sets the attribute (or leaves it out, for settings written only in
//     some states).
// and may declare `static constexpr bool kKeepsValueWhenAbsent = true` when
// its Read changes nothing for a missing attribute: reading then does not
// call it for an element that lacks the attribute.
// The generic codecs below cover plain values; a record with a setting
// spelt its own way defines a codec of its own beside its table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <pugixml.hpp>
#include <type_traits>
#include <utility>

#include "engine/core/xml_helpers.h"
#include "platform/text/ustring.h"

// The record a member pointer points into, and the member's type.
template <class T>
struct XmlMemberTraits;
template <class Record, class Value>
struct XmlMemberTraits<Value Record::*> {
  using RecordType = Record;
  using ValueType = Value;
};
template <auto Member>
using XmlRecordOf = typename XmlMemberTraits<decltype(Member)>::RecordType;
template <auto Member>
using XmlValueOf = typename XmlMemberTraits<decltype(Member)>::ValueType;

// Whether a codec's Read leaves the record alone for a missing attribute.
template <class Codec>
constexpr bool XmlKeepsValueWhenAbsent() {
  if constexpr (requires { Codec::kKeepsValueWhenAbsent; })
    return Codec::kKeepsValueWhenAbsent;
  else
    return false;
}

// One row of a record's table: the attribute `name` of the child element
// `element` (the record's own element when null), read and written by a
// codec. `legacyName` is a second spelling that reading accepts when the
// first is missing; writing always uses `name`.
template <class Record>
struct XmlField {
  using RecordType = Record;
  using Reader = bool (*)(pugi::xml_attribute attribute, Record& record);
  using Writer = void (*)(pugi::xml_node node, const char* name, const Record& record);

  template <class Codec>
  constexpr XmlField(const char* childElement, const char* attribute, Codec /*codec*/,
                     const char* legacySpelling = nullptr)
      : element(childElement),
        name(attribute),
        legacyName(legacySpelling),
        read(&Codec::Read),
        write(&Codec::Write),
        keepsValueWhenAbsent(XmlKeepsValueWhenAbsent<Codec>()) {}

  const char* element;
  const char* name;
  const char* legacyName;
  Reader read;
  Writer write;
  bool keepsValueWhenAbsent;
};

// The record type a table reads into.
template <const auto& Fields>
using XmlFieldRecord = typename std::remove_cvref_t<decltype(Fields[0])>::RecordType;

// How two names order, byte by byte as unsigned characters (as strcmp):
// negative, zero or positive. Usable at compile time.
constexpr int XmlNameOrder(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return static_cast<int>(static_cast<unsigned char>(*a)) - static_cast<int>(static_cast<unsigned char>(*b));
}

// For each row of a table, the first row that names the same element.
template <const auto& Fields>
constexpr auto kXmlFirstRowOfElement = [] {
  const auto sameElement = [](const char* a, const char* b) {
    return a == nullptr || b == nullptr ? a == b : XmlNameOrder(a, b) == 0;
  };
  std::array<std::size_t, std::size(Fields)> first{};
  for (std::size_t row = 0; row < std::size(Fields); ++row) {
    while (!sameElement(Fields[first[row]].element, Fields[row].element)) ++first[row];
  }
  return first;
}();

// One spelling a table reads: the name or legacy name of a row, filed
// under the row's element (by the element's first row).
struct XmlNameEntry {
  std::size_t element;
  const char* name;
  std::size_t row;
  bool legacy;
};

// The number of spellings a table reads.
template <const auto& Fields>
constexpr std::size_t XmlNameCount() {
  return std::size(Fields) + static_cast<std::size_t>(std::ranges::count_if(
                                 Fields, [](const auto& field) { return field.legacyName != nullptr; }));
}

// Every spelling of a table, sorted by element and then by name, so that
// each attribute of an element is found by a binary search among that
// element's spellings (a name that two rows read comes in row order).
template <const auto& Fields>
constexpr auto kXmlNameIndex = [] {
  constexpr const auto& kFirst = kXmlFirstRowOfElement<Fields>;
  std::array<XmlNameEntry, XmlNameCount<Fields>()> entries{};
  std::size_t count = 0;
  for (std::size_t row = 0; row < std::size(Fields); ++row) {
    entries[count++] = {kFirst[row], Fields[row].name, row, false};
    if (Fields[row].legacyName != nullptr)
      entries[count++] = {kFirst[row], Fields[row].legacyName, row, true};
  }
  std::sort(entries.begin(), entries.end(), [](const XmlNameEntry& a, const XmlNameEntry& b) {
    if (a.element != b.element) return a.element < b.element;
    const int order = XmlNameOrder(a.name, b.name);
    return order != 0 ? order < 0 : a.row < b.row;
  });
  return entries;
}();

// The elements a table names, each as its first row and where its
// spellings start and end in kXmlNameIndex.
struct XmlElementSpellings {
  std::size_t row;
  std::size_t begin;
  std::size_t end;
};
template <const auto& Fields>
constexpr std::size_t XmlElementCount() {
  const auto& first = kXmlFirstRowOfElement<Fields>;
  std::size_t count = 0;
  for (std::size_t row = 0; row < first.size(); ++row) count += first[row] == row ? 1 : 0;
  return count;
}
template <const auto& Fields>
constexpr auto kXmlElementSpellings = [] {
  constexpr const auto& kIndex = kXmlNameIndex<Fields>;
  std::array<XmlElementSpellings, XmlElementCount<Fields>()> elements{};
  std::size_t count = 0;
  for (std::size_t at = 0; at < kIndex.size(); ++at) {
    if (at == 0 || kIndex[at].element != kIndex[at - 1].element)
      elements[count++] = {kIndex[at].element, at, at};
    elements[count - 1].end = at + 1;
  }
  return elements;
}();

// Reads every row of a table from a record's element, in table order: each
// row's codec gets its attribute, or its legacy spelling's when that is the
// only one there or the first did not read. The rows of a child element
// that is missing are passed over, so their settings keep their values (a
// child is the first of its name); what a missing attribute does is the
// codec's rule (a codec that keeps the value is not called). Each element
// the table names is walked once; each of its attributes is looked up among
// that element's spellings (names compare byte for byte, as written).
template <const auto& Fields>
void ReadXmlFields(pugi::xml_node element, XmlFieldRecord<Fields>& record) {
  if (!element) return;
  constexpr std::size_t kRows = std::size(Fields);
  constexpr const auto& kFirst = kXmlFirstRowOfElement<Fields>;
  constexpr const auto& kIndex = kXmlNameIndex<Fields>;
  // Whether each row's element is there, and the attributes of its name
  // and legacy name (the first of a name, as a look-up by name gives),
  // found in one walk of each element's attributes. Optional, as pugixml
  // builds its handles out of line: rows found nothing cost nothing.
  bool there[kRows] = {};
  std::optional<pugi::xml_attribute> named[kRows], legacy[kRows];
  const auto byName = [](const XmlNameEntry& entry, const char* name) {
    return XmlNameOrder(entry.name, name) < 0;
  };
  for (const XmlElementSpellings& spellings : kXmlElementSpellings<Fields>) {
    const char* child = Fields[spellings.row].element;
    const pugi::xml_node node = child != nullptr ? element.child(child) : element;
    there[spellings.row] = static_cast<bool>(node);
    const auto begin = kIndex.begin() + spellings.begin;
    const auto end = kIndex.begin() + spellings.end;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      for (auto at = std::lower_bound(begin, end, name, byName);
           at != end && XmlNameOrder(at->name, name) == 0; ++at) {
        std::optional<pugi::xml_attribute>& found = at->legacy ? legacy[at->row] : named[at->row];
        if (!found) found = a;
      }
    }
  }
  for (std::size_t row = 0; row < kRows; ++row) {
    const auto& field = Fields[row];
    if (!there[kFirst[row]] || (field.keepsValueWhenAbsent && !named[row] && !legacy[row])) continue;
    if (!field.read(named[row].value_or(pugi::xml_attribute()), record) && field.legacyName != nullptr)
      field.read(legacy[row].value_or(pugi::xml_attribute()), record);
  }
}

// Writes every row of a table into a record's element, in table order. A
// child element is created when its first row comes (also when no row of it
// writes an attribute) and appended after those already there; an element
// or attribute that exists is updated in place.
template <class Record, std::size_t N>
void WriteXmlFields(pugi::xml_node element, const std::type_identity_t<Record>& record,
                    const XmlField<Record> (&fields)[N]) {
  for (const XmlField<Record>& field : fields) {
    pugi::xml_node node = element;
    if (field.element != nullptr) {
      node = element.child(field.element);
      if (!node) node = element.append_child(field.element);
    }
    field.write(node, field.name, record);
  }
}

// Readers and writers of one value, from which the plain codecs are made.
// A reader takes the attribute (empty when missing) into `value` and is
// true when the attribute was there; a writer gives the attribute's text.

// A text attribute read by `read` (a reader into a UString) into any
// member that takes a UString: a plain string is read into in place (the
// readers set it only when the attribute is there), any other member
// through a string moved in.
template <class T, class Reader>
bool XmlReadTextInto(pugi::xml_attribute attribute, T& value, Reader read) {
  if constexpr (std::is_same_v<T, platform::UString>) {
    return read(attribute, value);
  } else {
    platform::UString text;
    if (!read(attribute, text)) return false;
    value = std::move(text);
    return true;
  }
}

// Base64 text (XmlReadBase64TextAttr) into any member that takes a
// UString: a plain string, or a text with a shared default.
template <class T>
bool XmlReadBase64TextValue(pugi::xml_attribute attribute, T& value) {
  return XmlReadTextInto(attribute, value, [](pugi::xml_attribute a, platform::UString& text) {
    return XmlReadBase64TextAttr(a, text);
  });
}

// Text as it stands into any member that takes a UString (a plain string,
// or a text that is nearly always empty): present, even empty, sets it.
template <class T>
bool XmlReadTextValue(pugi::xml_attribute attribute, T& value) {
  return XmlReadTextInto(attribute, value, [](pugi::xml_attribute a, platform::UString& text) {
    return XmlReadStringAttr(a, text);
  });
}

// Text as it stands: present, even empty, sets the value.
inline platform::UStringView XmlTextAsIs(const platform::UString& value) {
  return value;
}

// One character: a missing or empty attribute keeps the value, a longer
// text gives its first character.
inline bool XmlReadCharValue(pugi::xml_attribute attribute, char16_t& value) {
  platform::UString text;
  if (!XmlReadStringAttr(attribute, text) || text.empty()) return false;
  value = text[0];
  return true;
}

// A colour "r,g,b" into a COLORREF or int member. A missing attribute
// reads as black, like any text without numbers.
template <class T>
bool XmlReadColourValue(pugi::xml_attribute attribute, T& value) {
  if (!attribute) {
    value = static_cast<T>(kRgbOfEmptyText);
    return false;
  }
  value = static_cast<T>(ParseRgbColorUtf8(attribute.value()));
  return true;
}
template <class T>
platform::UString XmlColourValueText(const T& value) {
  return FormatRgbColor(static_cast<COLORREF>(value));
}

// The codec of one member from a value reader and a value writer.
template <auto Member, auto ReadValue, auto ValueText>
struct XmlValueCodec {
  using Record = XmlRecordOf<Member>;
  static bool Read(pugi::xml_attribute attribute, Record& record) {
    return ReadValue(attribute, record.*Member);
  }
  static void Write(pugi::xml_node node, const char* name, const Record& record) {
    XmlSetAttr(node, name, ValueText(record.*Member));
  }
};

// The plain codecs: a decimal integer ("%d") in an integral or bool member;
// text as it stands; text that may hold any character, as base64 of its
// UTF-8 bytes (base64 that does not decode reads as empty); one character;
// a colour "r,g,b".
// These four leave the member as it is when the attribute is missing.
template <auto Member>
struct XmlInt {
  using Record = XmlRecordOf<Member>;
  static constexpr bool kKeepsValueWhenAbsent = true;
  // Missing or empty keeps the value; text that is no number reads as 0
  // (XmlReadIntAttr).
  static bool Read(pugi::xml_attribute attribute, Record& record) {
    int number = 0;
    if (!XmlReadIntAttr(attribute, number)) return false;
    record.*Member = static_cast<XmlValueOf<Member>>(number);
    return true;
  }
  static void Write(pugi::xml_node node, const char* name, const Record& record) {
    XmlSetIntAttr(node, name, static_cast<int>(record.*Member));
  }
};
template <auto Member>
struct XmlText : XmlValueCodec<Member, &XmlReadTextValue<XmlValueOf<Member>>, &XmlTextAsIs> {
  static constexpr bool kKeepsValueWhenAbsent = true;
};
template <auto Member>
struct XmlBase64Text : XmlValueCodec<Member, &XmlReadBase64TextValue<XmlValueOf<Member>>, &EncodeBase64Utf8> {
  static constexpr bool kKeepsValueWhenAbsent = true;
};
template <auto Member>
struct XmlChar : XmlValueCodec<Member, &XmlReadCharValue, &FormatCharText> {
  static constexpr bool kKeepsValueWhenAbsent = true;
};
template <auto Member>
using XmlColour =
    XmlValueCodec<Member, &XmlReadColourValue<XmlValueOf<Member>>, &XmlColourValueText<XmlValueOf<Member>>>;

// A colour whose missing attribute repeats the colour `Previous` read just
// before it: the objects' font elements read both colours through one
// working text, so a background colour left out takes the text colour.
template <auto Member, auto Previous>
struct XmlColourOrPrevious : XmlColour<Member> {
  using Record = XmlRecordOf<Member>;
  static bool Read(pugi::xml_attribute attribute, Record& record) {
    if (!attribute) {
      record.*Member = record.*Previous;
      return false;
    }
    return XmlColour<Member>::Read(attribute, record);
  }
};

// The index of a word in a list, compared without regard to case; -1 when
// the text is none of them.
template <const auto& Words>
int XmlWordIndex(platform::UStringView text) {
  for (std::size_t i = 0; i < std::size(Words); ++i) {
    if (platform::EqualsNoCase(text, Words[i])) return static_cast<int>(i);
  }
  return -1;
}

// The same for an attribute's text. Plain ASCII is compared where it
// stands without regard to case; other text is converted first, as a
// character outside ASCII may fold onto an ASCII letter (the Kelvin sign
// onto "k").
template <const auto& Words>
int XmlWordIndex(pugi::xml_attribute attribute) {
  const char* text = attribute.value();
  std::size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (static_cast<unsigned char>(text[length]) >= 0x80)
      return XmlWordIndex<Words>(platform::FromUtf8(text));
  }
  for (std::size_t i = 0; i < std::size(Words); ++i) {
    if (XmlAsciiEqualsNoCase(text, length, Words[i])) return static_cast<int>(i);
  }
  return -1;
}

// The word of a value, or null for a value outside the list.
template <const auto& Words, class T>
const char16_t* XmlWordOf(T value) {
  return value >= 0 && static_cast<std::size_t>(value) < std::size(Words)
             ? Words[static_cast<std::size_t>(value)]
             : nullptr;
}

// One word of a list, stored as its index and read without regard to case.
// Any other text, or none, reads as the first word; a value outside the
// list writes the first word.
template <auto Member, const auto& Words>
struct XmlWord {
  using Record = XmlRecordOf<Member>;
  static bool Read(pugi::xml_attribute attribute, Record& record) {
    const int index = XmlWordIndex<Words>(attribute);
    record.*Member = static_cast<XmlValueOf<Member>>(index < 0 ? 0 : index);
    return static_cast<bool>(attribute);
  }
  static void Write(pugi::xml_node node, const char* name, const Record& record) {
    const char16_t* word = XmlWordOf<Words>(record.*Member);
    XmlSetAttr(node, name, word != nullptr ? word : Words[0]);
  }
};

// A value named by one word of a list, read without regard to case. A word
// that is not in the list, or none, keeps the member; a value outside the
// list writes no attribute.
template <auto Member, const auto& Words>
struct XmlNamedValue {
  using Record = XmlRecordOf<Member>;
  static constexpr bool kKeepsValueWhenAbsent = true;
  static bool Read(pugi::xml_attribute attribute, Record& record) {
    if (!attribute) return false;
    const int index = XmlWordIndex<Words>(attribute);
    if (index < 0) return false;
    record.*Member = static_cast<XmlValueOf<Member>>(index);
    return true;
  }
  static void Write(pugi::xml_node node, const char* name, const Record& record) {
    if (const char16_t* word = XmlWordOf<Words>(record.*Member)) XmlSetAttr(node, name, word);
  }
};

// The integer that stands for "not set" in the optional settings below.
inline constexpr int kXmlUnsetInt = -1;

// An integer that is written only while its flag `IsSet` is on. Reading
// turns the flag on when the attribute holds a number other than -1 and
// takes that number; otherwise the flag goes off and the member keeps its
// value.
template <auto Member, auto IsSet>
struct XmlOptionalInt {
  using Record = XmlRecordOf<Member>;
  static bool Read(pugi::xml_attribute attribute, Record& record) {
    int value = kXmlUnsetInt;
    XmlReadIntAttr(attribute, value);
    record.*IsSet = value != kXmlUnsetInt;
    if (record.*IsSet) record.*Member = value;
    return record.*IsSet;
  }
  static void Write(pugi::xml_node node, const char* name, const Record& record) {
    if (record.*IsSet) XmlSetIntAttr(node, name, record.*Member);
  }
};
