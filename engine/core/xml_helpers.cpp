#include "engine/core/xml_helpers.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

#include "engine/core/text_codecs.h"
#include "engine/core/xml_load.h"
#include "platform/base/atomic_file.h"
#include "platform/text/decimal_inline.h"
#include "platform/text/decimal_text.h"

using platform::UString;
using platform::UStringView;

bool XmlReadIntAttr(pugi::xml_node node, const char* name, int& value) {
  return XmlReadIntAttr(node.attribute(name), value);
}

bool XmlReadStringAttr(pugi::xml_node node, const char* name, UString& value) {
  return XmlReadStringAttr(node.attribute(name), value);
}

bool XmlReadStringAttr(pugi::xml_attribute attribute, UString& value) {
  if (!attribute) return false;
  XmlAssignText(attribute.value(), value);
  return true;
}

void XmlAssignText(const char* text, UString& value) {
  // A short ASCII text (a byte of 1 to 0x7F each) is widened on the stack
  // and copied in at once; a longer one, or one with other characters, is
  // converted whole.
  constexpr std::size_t kShortText = 32;
  char16_t units[kShortText];
  std::size_t length = 0;
  for (; length < kShortText; ++length) {
    const auto c = static_cast<unsigned char>(text[length]);
    if (c - 1u >= 0x7Fu) break;
    units[length] = c;
  }
  if (length < kShortText && text[length] == '\0') {
    value.assign(units, length);
    return;
  }
  value = platform::FromUtf8(text);
}

bool XmlReadBase64Attr(pugi::xml_node node, const char* name, std::string& bytes) {
  return XmlReadBase64Attr(node.attribute(name), bytes);
}

bool XmlReadBase64Attr(pugi::xml_attribute attribute, std::string& bytes) {
  if (!attribute) return false;
  // The attribute text is already UTF-8 in the tree; base64 is pure ASCII, so
  // any other character simply fails to decode.
  std::string decoded = DecodeBase64Bytes(attribute.value());
  std::size_t zero = decoded.find('\0');
  if (zero != std::string::npos) decoded.resize(zero);
  bytes = std::move(decoded);
  return true;
}

bool XmlReadBase64TextAttr(pugi::xml_node node, const char* name, UString& value) {
  return XmlReadBase64TextAttr(node.attribute(name), value);
}

namespace {

// Decoded bytes up to this many are kept on the stack: nearly every base64
// text of a template (a variable's value) is a few characters long.
constexpr std::size_t kDecodeOnStackBytes = 256;

// Puts decoded bytes into `value` as XmlReadBase64Attr takes them: up to
// the first zero byte, as UTF-8. ASCII, the text of nearly every value, is
// its own UTF-16 and is put in character by character as it is met
// (assigning a range of bytes would build a string of its own first and
// replace through a general path); at the first other byte the value goes
// through the full decoder instead (malformed sequences and all). Plain
// loops: the few bytes of a usual value cost less than calls to memchr.
void PutDecodedText(const unsigned char* bytes, std::size_t size, UString& value) {
  if (size > value.capacity()) value.reserve(size);
  value.clear();
  for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) {
    if (bytes[i] >= 0x80) {
      std::size_t length = i;
      while (length < size && bytes[length] != 0) ++length;
      value = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length));
      return;
    }
    value.push_back(static_cast<char16_t>(bytes[i]));
  }
}

// Puts the base64 text `text` (not empty) into `value`, decoded
// (PutDecodedText); empty when it is no base64. Checked and decoded in one
// pass, straight from the tree's text, without a copy of it; only a value
// too long for the stack is measured and decoded again into the heap.
void ReadBase64TextDecoded(const char* text, UString& value) {
  unsigned char onStack[kDecodeOnStackBytes];
  std::unique_ptr<unsigned char[]> onHeap;
  unsigned char* out = onStack;
  long decoded = Base64DecodeInto(text, onStack, sizeof onStack);
  if (decoded == kBase64TooLong) {
    const std::size_t length = std::strlen(text);
    const std::size_t size = length / 4 * 3;
    onHeap = std::make_unique_for_overwrite<unsigned char[]>(size);
    out = onHeap.get();
    decoded = Base64DecodeInto(text, out, size);
  }
  PutDecodedText(out, decoded < 0 ? 0 : static_cast<std::size_t>(decoded), value);
}

}  // namespace

bool XmlReadBase64TextAttr(pugi::xml_attribute attribute, UString& value) {
  // One variable of a template is read this way. A missing attribute's
  // text is empty too: only empty text asks whether the attribute is there.
  const char* text = attribute.value();
  if (text[0] == '\0') {
    if (!attribute) return false;
    value.clear();
    return true;
  }
  // A value of one group (a variable's value of a few characters) is
  // decoded here; any other takes the general path.
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  const Base64Group group = DecodeBase64Group(in);
  if (group.bytes > 0 && in[4] == 0) {
    const unsigned char bytes[3] = {static_cast<unsigned char>(group.bits >> 16),
                                    static_cast<unsigned char>(group.bits >> 8),
                                    static_cast<unsigned char>(group.bits)};
    PutDecodedText(bytes, static_cast<std::size_t>(group.bytes), value);
    return true;
  }
  ReadBase64TextDecoded(text, value);
  return true;
}

namespace {

// The attribute XmlSetAttr sets: the one of that name, or a new one last;
// empty for a null node.
pugi::xml_attribute AttributeToSet(pugi::xml_node node, const char* name) {
  if (!node) return {};
  pugi::xml_attribute attr = node.attribute(name);
  return attr ? attr : node.append_attribute(name);
}

}  // namespace

bool XmlSetAttr(pugi::xml_node node, const char* name, UStringView value) {
  pugi::xml_attribute attr = AttributeToSet(node, name);
  if (!attr) return false;
  // Nearly every value a template saves (a number, a colour, a name) is
  // short: its UTF-8 form is made on the stack, where a string allocated
  // for each of them took 8% of a save.
  constexpr std::size_t kShortValueUnits = 32;
  if (value.size() <= kShortValueUnits) {
    char bytes[platform::MaxUtf8Bytes(kShortValueUnits) + 1];
    bytes[platform::ToUtf8Into(value, bytes)] = '\0';
    return attr.set_value(bytes);
  }
  return attr.set_value(platform::ToUtf8(value).c_str());
}

bool XmlSetIntAttr(pugi::xml_node node, const char* name, int value) {
  pugi::xml_attribute attr = AttributeToSet(node, name);
  if (!attr) return false;
  char digits[platform::kIntDecimalRoom + 1];
  *std::to_chars(digits, digits + platform::kIntDecimalRoom, value).ptr = '\0';
  return attr.set_value(digits);
}

UString XmlAttrText(pugi::xml_node node, const char* name) {
  return XmlAttrText(node.attribute(name));
}

UString XmlAttrText(pugi::xml_attribute attribute) {
  return platform::FromUtf8(attribute.value());
}

bool XmlNameIs(pugi::xml_node node, const char* name) {
  const char* a = node.name();
  // Names nearly always come as this engine writes them: the equal start
  // is passed over without folding, and folding goes on from where the
  // spellings first differ.
  while (*a != '\0' && *a == *name) ++a, ++name;
  for (; *a && *name; ++a, ++name) {
    char x = *a, y = *name;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == '\0' && *name == '\0';
}

pugi::xml_node XmlChildNoCase(pugi::xml_node node, const char* name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && XmlNameIs(child, name)) return child;
  }
  return {};
}

namespace {

// platform::FoldCase, with ASCII (which it folds to lower case) done here.
char16_t FoldCaseQuickly(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  return platform::FoldCase(c);
}

}  // namespace

bool XmlAsciiEqualsNoCase(const char* text, std::size_t length, const char16_t* word) {
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t w = word[i];
    if (w == u'\0') return false;
    if (FoldCaseQuickly(static_cast<unsigned char>(text[i])) != FoldCaseQuickly(w)) return false;
  }
  return word[length] == u'\0';
}

UString FormatIntText(int value) {
  UString text;
  platform::AppendDecimal(text, value);
  return text;
}

UString FormatCharText(char16_t c) {
  return UString(1, c);
}

UString FormatRgbColor(COLORREF color) {
  UString text;
  platform::AppendDecimal(text, static_cast<int>(color & 0xFF));
  text.push_back(u',');
  platform::AppendDecimal(text, static_cast<int>((color >> 8) & 0xFF));
  text.push_back(u',');
  platform::AppendDecimal(text, static_cast<int>((color >> 16) & 0xFF));
  return text;
}

namespace {

// The three comma-separated decimals of ParseRgbColor, each read by
// `decimal` (Wtoi, or its UTF-8 form for ASCII text).
template <class Char, class Decimal>
COLORREF ParseRgbParts(std::basic_string_view<Char> text, Decimal decimal) {
  using View = std::basic_string_view<Char>;
  unsigned parts[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 3 && start <= text.size(); ++i) {
    std::size_t comma = text.find(Char(','), start);
    View piece = text.substr(start, comma == View::npos ? View::npos : comma - start);
    parts[i] = static_cast<unsigned>(decimal(piece)) & 0xFFu;
    if (comma == View::npos) break;
    start = comma + 1;
  }
  return parts[0] | (parts[1] << 8) | (parts[2] << 16);
}

}  // namespace

COLORREF ParseRgbColor(UStringView text) {
  return ParseRgbParts(text, [](UStringView piece) { return platform::WtoiInline(piece); });
}

COLORREF ParseRgbColorUtf8(const char* text) {
  // ASCII reads alike in either form, without the converted copy (which,
  // longer than a short string's room, would be allocated).
  std::size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (static_cast<unsigned char>(text[length]) >= 0x80) return ParseRgbColor(platform::FromUtf8(text));
  }
  return ParseRgbParts(std::string_view(text, length),
                       [](std::string_view piece) { return platform::AtoiUtf8Inline(piece); });
}

UString FormatIntPair(int first, int second) {
  UString text;
  platform::AppendDecimal(text, first);
  text.push_back(u',');
  platform::AppendDecimal(text, second);
  return text;
}

std::pair<int, int> ParseIntPair(UStringView text) {
  std::size_t comma = text.find(u',');
  if (comma == UStringView::npos) return {platform::WtoiInline(text), 0};
  return {platform::WtoiInline(text.substr(0, comma)), platform::WtoiInline(text.substr(comma + 1))};
}

UString EncodeBase64Text(const std::string& bytes) {
  UString text;
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX / 4 * 3)) return text;
  Base64EncodeToText(bytes.data(), static_cast<int>(bytes.size()), text);
  return text;
}

std::string DecodeBase64Bytes(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::string();
  int size = Base64DecodedSize(static_cast<int>(text.size()));
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  int length = 0;
  // The decoder reads a zero-terminated text; an embedded zero shortens it,
  // which then fails the length check like any other bad text.
  if (Base64Decode(text.c_str(), reinterpret_cast<unsigned char*>(out.data()), &length) != 0)
    return std::string();
  out.resize(static_cast<std::size_t>(length));
  return out;
}

UString EncodeBase64Bytes(const std::string& bytes) {
  return EncodeBase64Text(bytes);
}

UString EncodeBase64Utf8(UStringView text) {
  std::string utf8;
  WideToUtf8String(text, utf8);
  return EncodeBase64Text(utf8);
}

// ---------------------------------------------------------------------------

namespace {

// The formats of XmlDocumentText.
unsigned XmlTextFlags(bool indent) {
  return pugi::format_no_declaration | (indent ? pugi::format_indent : pugi::format_raw);
}

}  // namespace

std::string XmlDocumentText(const pugi::xml_node& node, bool indent, unsigned depth) {
  struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } writer;
  node.print(writer, "\t", XmlTextFlags(indent), pugi::encoding_utf8, depth);
  return std::move(writer.out);
}

bool WriteXmlFileAtomically(const std::string& path, const pugi::xml_node& node) {
  // A big template's text is megabytes: written on as it is made, it is
  // never held whole nor copied each time a growing string moves it.
  struct FileWriter : pugi::xml_writer {
    platform::AtomicFile file;
    void write(const void* data, std::size_t size) override { file.Write(data, size); }
  } writer;
  if (!writer.file.Open(path)) return false;
  node.print(writer, "\t", XmlTextFlags(true), pugi::encoding_utf8);
  // A failed write is remembered by the file, which then does not commit.
  return writer.file.Commit();
}

// ---------------------------------------------------------------------------

bool CXmlFileBase::HandleRoot(const pugi::xml_document& doc, Handler handler, void* context) {
  pugi::xml_node root = doc.document_element();
  int rc = handler ? handler(context, root) : ReadElement(root);
  return rc == 0;
}

bool CXmlFileBase::LoadFile(const UString& path, Handler handler, void* context) {
  try {
    pugi::xml_document doc;
    if (!XmlLoadFile(doc, platform::ToUtf8(path))) return false;
    return HandleRoot(doc, handler, context);
  } catch (const std::exception&) {
    return false;
  }
}

bool CXmlFileBase::LoadText(const UString& text, Handler handler, void* context) {
  try {
    pugi::xml_document doc;
    if (!XmlLoadText(doc, text)) return false;
    return HandleRoot(doc, handler, context);
  } catch (const std::exception&) {
    return false;
  }
}

bool CXmlFileBase::BuildTree(pugi::xml_document& doc, const char* rootName, bool declaration, Builder builder,
                             void* context) {
  if (declaration) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
  }
  pugi::xml_node root = doc.append_child(rootName);
  if (!root) return false;
  int rc = builder ? builder(context, doc, root) : WriteElement(doc, root);
  return rc == 0;
}

bool CXmlFileBase::SaveFile(const UString& path, const char* rootName, Builder builder, void* context) {
  try {
    pugi::xml_document doc;
    if (!BuildTree(doc, rootName, true, builder, context)) return false;
    return WriteXmlFileAtomically(platform::ToUtf8(path), doc);
  } catch (const std::exception&) {
    return false;
  }
}

bool CXmlFileBase::SaveText(UString& text, const char* rootName, bool indent, Builder builder,
                            void* context) {
  try {
    pugi::xml_document doc;
    if (!BuildTree(doc, rootName, false, builder, context)) return false;
    text = platform::FromUtf8(XmlDocumentText(doc, indent));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {
// Runs a path query below an element; a null result for a bad expression.
bool SelectText(pugi::xml_node element, const char* path, std::string& text) {
  if (!element || path == nullptr) return false;
  try {
    pugi::xpath_node found = element.select_node(path);
    if (found.attribute()) {
      text = found.attribute().value();
      return true;
    }
    if (!found.node()) return false;
    text = found.node().type() == pugi::node_pcdata || found.node().type() == pugi::node_cdata
               ? std::string(found.node().value())
               : std::string();
    if (found.node().type() == pugi::node_element || found.node().type() == pugi::node_document) {
      for (pugi::xml_node n = found.node().first_child(); n;) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
        // Depth-first walk of the descendants.
        if (n.first_child()) {
          n = n.first_child();
          continue;
        }
        while (n && !n.next_sibling() && n != found.node()) n = n.parent();
        if (!n || n == found.node()) break;
        n = n.next_sibling();
      }
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

bool CXmlFileBase::ReadChildInt(pugi::xml_node element, const char* childName, int& value) {
  std::string text;
  if (!SelectText(element, childName, text)) return false;
  value = platform::AtoiUtf8(text);
  return true;
}

bool CXmlFileBase::ReadChildString(pugi::xml_node element, const char* childName, UString& value) {
  std::string text;
  if (!SelectText(element, childName, text)) return false;
  value = platform::FromUtf8(text);
  return true;
}

int CXmlFileBase::ReadElement(pugi::xml_node) {
  return -1;
}

int CXmlFileBase::WriteElement(pugi::xml_document&, pugi::xml_node) {
  return -1;
}
