// Reading an XML part as a stream of events (expat), so that a sheet of
// millions of cells is never held as a document tree. The bytes are fed in
// pieces as they come out of the archive.
//
// A document type that declares entities stops the reading with an error:
// such entities are never expanded (a few declarations expand to gigabytes)
// and no workbook part needs them. External entities are never loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/text/ustring.h"

// Receives the events of a part. Element names come without their
// namespace prefix; attributes are pairs of name (without prefix) and value,
// ended by a null name. Text may come in several pieces.
class XmlStreamHandler {
 public:
  virtual ~XmlStreamHandler() = default;
  virtual void Start(const char* name, const char** attributes) = 0;
  virtual void End(const char* name) = 0;
  virtual void Text(const char* text, std::size_t length) = 0;

  // Stops the reading with the reason: no event follows.
  void Fail(platform::UString reason) {
    if (!m_failed) m_reason = std::move(reason);
    m_failed = true;
  }
  bool Failed() const { return m_failed; }
  const platform::UString& Reason() const { return m_reason; }

 private:
  bool m_failed = false;
  platform::UString m_reason;
};

// The value of the attribute of that name (prefix ignored) in an attribute
// list of a Start event; empty when it is missing.
const char* XmlAttribute(const char** attributes, const char* name);

class XmlStreamParser {
 public:
  explicit XmlStreamParser(XmlStreamHandler& handler);
  ~XmlStreamParser();
  XmlStreamParser(const XmlStreamParser&) = delete;
  XmlStreamParser& operator=(const XmlStreamParser&) = delete;

  // A buffer of `size` bytes for the next piece; null when no memory.
  char* Buffer(std::size_t size);
  // Parses the `size` bytes written into the buffer; `last` after the final
  // piece. False when the part is not well-formed or the handler failed:
  // the reason is then in Error().
  bool Parse(std::size_t size, bool last);
  const platform::UString& Error() const { return m_error; }

  // The expat parser and the handler it calls (defined with the parser).
  struct Expat;

 private:
  XmlStreamHandler& m_handler;
  std::unique_ptr<Expat> m_expat;
  platform::UString m_error;
};
