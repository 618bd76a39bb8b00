// Shared helpers through which every XML reader and writer of the engine
// reaches its attributes, and the base of small XML-described settings files.
//
// Attribute values are always text. Integers are written "%d", colours as
// "r,g,b", pairs as "a,b", and text that may hold any character as base64 of
// its UTF-8 bytes. Readers never fail on bad values: a malformed number reads
// as 0 and base64 that does not decode reads as an empty text.
//
// Lookups are by exact attribute name. A null node is an ordinary failure
// (false, output untouched), never an exception. Each reader also takes an
// attribute its caller has already found; an empty attribute is a missing
// one.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "platform/text/decimal_inline.h"
#include "platform/text/ustring.h"

// A Windows COLORREF: 0x00BBGGRR.
using COLORREF = std::uint32_t;

// Reads an integer attribute. True with the decimal value (leading blanks and
// a sign accepted, stops at the first non-digit, 0 when there are no digits)
// when the attribute exists and is not empty; false with `value` untouched
// when it is missing or empty, or the node is null.
bool XmlReadIntAttr(pugi::xml_node node, const char* name, int& value);
// The same for an attribute already found (an empty one reads as missing).
inline bool XmlReadIntAttr(pugi::xml_attribute attribute, int& value) {
  // A missing attribute's text is empty, like an empty one's: both keep
  // the value.
  return platform::AtoiUtf8InlineUnlessEmpty(attribute.value(), value);
}

// Reads a text attribute. True with its text when it exists (also when
// empty); false with `value` untouched when it is missing.
bool XmlReadStringAttr(pugi::xml_node node, const char* name, platform::UString& value);
bool XmlReadStringAttr(pugi::xml_attribute attribute, platform::UString& value);
// UTF-8 text that ends in a NUL (an attribute's) into `value`, as
// platform::FromUtf8 gives it: plain ASCII, as nearly every name and face
// is, is widened straight into the string, where a converted string would
// be made and moved in for each object of a template.
void XmlAssignText(const char* text, platform::UString& value);

// Reads a base64 attribute into bytes. True when the attribute exists: its
// UTF-8 text is decoded when its length is a multiple of 4 and the result,
// up to its first zero byte, becomes `bytes`; text that does not decode gives
// empty bytes. False (untouched) when missing.
bool XmlReadBase64Attr(pugi::xml_node node, const char* name, std::string& bytes);
bool XmlReadBase64Attr(pugi::xml_attribute attribute, std::string& bytes);

// XmlReadBase64Attr, then the bytes read as UTF-8 into `value`.
bool XmlReadBase64TextAttr(pugi::xml_node node, const char* name, platform::UString& value);
bool XmlReadBase64TextAttr(pugi::xml_attribute attribute, platform::UString& value);

// Sets (or replaces) a text attribute on an element; false for a null node.
// An existing attribute keeps its place, a new one goes last.
bool XmlSetAttr(pugi::xml_node node, const char* name, platform::UStringView value);
// XmlSetAttr of an integer in decimal ("%d"), written straight as UTF-8.
bool XmlSetIntAttr(pugi::xml_node node, const char* name, int value);

// Text of a node's attribute as UTF-16 (empty when missing).
platform::UString XmlAttrText(pugi::xml_node node, const char* name);
platform::UString XmlAttrText(pugi::xml_attribute attribute);

// First child element whose name equals `name` without regard to case; a
// null node when there is none.
pugi::xml_node XmlChildNoCase(pugi::xml_node node, const char* name);

// True when the node's name equals `name` without regard to ASCII case.
bool XmlNameIs(pugi::xml_node node, const char* name);

// Whether ASCII text of `length` bytes equals the zero-terminated `word`
// without regard to case, folding as platform::EqualsNoCase does (so a word
// character outside ASCII that folds onto an ASCII letter matches it).
bool XmlAsciiEqualsNoCase(const char* text, std::size_t length, const char16_t* word);

// "%d".
platform::UString FormatIntText(int value);
// The character itself ("%c").
platform::UString FormatCharText(char16_t c);
// "%d,%d,%d" of red (low byte), green and blue.
platform::UString FormatRgbColor(COLORREF color);
// Three comma-separated decimals (red, green, blue), each cut to its low 8
// bits; a missing part reads as 0.
COLORREF ParseRgbColor(platform::UStringView text);
// ParseRgbColor of UTF-8 text that ends in a NUL (an attribute's): plain
// ASCII, as every colour this engine writes, is read where it stands, any
// other text in its UTF-16 form.
COLORREF ParseRgbColorUtf8(const char* text);
// What ParseRgbColor gives for empty text, every part missing: black.
inline constexpr COLORREF kRgbOfEmptyText = 0;
// "%d,%d".
platform::UString FormatIntPair(int first, int second);
// The decimals before and after the first comma; a missing part reads as 0.
std::pair<int, int> ParseIntPair(platform::UStringView text);
// Base64 of bytes as UTF-16 text.
platform::UString EncodeBase64Text(const std::string& bytes);
// Decodes base64 text; empty when it does not decode (length not a multiple
// of 4, a character outside the alphabet, misplaced "=").
std::string DecodeBase64Bytes(const std::string& text);
// Base64 text of bytes.
platform::UString EncodeBase64Bytes(const std::string& bytes);
// Base64 of the UTF-8 bytes of a text (no terminating zero included).
platform::UString EncodeBase64Utf8(platform::UStringView text);

// Base of small XML-described settings files. A derived class overrides
// ReadElement and WriteElement, or callers pass handler and builder
// callbacks. All operations report failure by their result and never throw.
class CXmlFileBase {
 public:
  // handler(context, root element) and builder(context, document, root
  // element) return 0 for success.
  using Handler = int (*)(void* context, pugi::xml_node root);
  using Builder = int (*)(void* context, pugi::xml_document& document, pugi::xml_node root);

  virtual ~CXmlFileBase() = default;

  // Loads the file and hands its document element to the handler (or to
  // ReadElement). True only when the file is well-formed and the handler
  // returned 0. A missing or malformed file is false, never an error.
  virtual bool LoadFile(const platform::UString& path, Handler handler = nullptr, void* context = nullptr);

  // Builds the document (declaration, root named `rootName`, content by the
  // builder or WriteElement) and writes it indented as UTF-8. When the
  // builder fails nothing is written. The file is replaced atomically, so a
  // failed write leaves the old file as it was.
  virtual bool SaveFile(const platform::UString& path, const char* rootName, Builder builder = nullptr,
                        void* context = nullptr);

  // As LoadFile, from text in memory.
  virtual bool LoadText(const platform::UString& text, Handler handler = nullptr, void* context = nullptr);

  // Builds the same tree and returns its text without declaration, indented
  // when `indent` is true.
  virtual bool SaveText(platform::UString& text, const char* rootName, bool indent, Builder builder = nullptr,
                        void* context = nullptr);

  // First node matching the path expression `childName` below `element`:
  // true with the decimal value of its text (0 for no text); false and
  // `value` untouched when nothing matches or the expression is invalid.
  virtual bool ReadChildInt(pugi::xml_node element, const char* childName, int& value);

  // The same with the node's text (the concatenated text of the node and its
  // descendants).
  virtual bool ReadChildString(pugi::xml_node element, const char* childName, platform::UString& value);

  // Per-file reader and writer; the base has no content and fails (-1).
  virtual int ReadElement(pugi::xml_node root);
  virtual int WriteElement(pugi::xml_document& document, pugi::xml_node root);

 private:
  bool BuildTree(pugi::xml_document& doc, const char* rootName, bool declaration, Builder builder,
                 void* context);
  bool HandleRoot(const pugi::xml_document& doc, Handler handler, void* context);
};

// Writes a document indented as UTF-8 (as XmlDocumentText gives it) into a
// file that replaces `path` whole: the text goes to a temporary file beside
// the target as it is made, and that file is flushed and renamed over the
// target only once it is complete. On any failure the target is untouched
// and the temporary file removed. A target reached through symbolic links
// is replaced where they lead, and the links stay.
bool WriteXmlFileAtomically(const std::string& path, const pugi::xml_node& node);

// Serialises a document as UTF-8: indented with pugixml's indent format, or
// raw (no whitespace added) when `indent` is false. An indented node is
// written as it stands `depth` levels down a tree.
std::string XmlDocumentText(const pugi::xml_node& node, bool indent, unsigned depth = 0);
