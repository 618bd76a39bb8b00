// Streaming XML parts through expat, from the workbook libraries' module.
#include "engine/records/xml_part_stream.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/records/workbook_library.h"

struct XmlStreamParser::Expat {
  // Null when the workbook libraries cannot be loaded: no parser is made.
  const ExpatCalls* lib = nullptr;
  XML_Parser parser = nullptr;
  XmlStreamHandler* handler = nullptr;

  ~Expat() {
    if (parser != nullptr) lib->ParserFree(parser);
  }
  // Stops the parse once the handler has failed: nothing of the part is
  // looked at any more.
  void StopOnFailure() const {
    if (handler->Failed()) lib->StopParser(parser, XML_FALSE);
  }
  // Runs a handler call; a part too large for memory fails the parse, as
  // no exception may pass through the parser's own frames.
  template <typename Function>
  void Call(const Function& call) const {
    try {
      call();
    } catch (const std::bad_alloc&) {
      handler->Fail(u"the workbook part is too large to read");
    }
    StopOnFailure();
  }
};

namespace {

using Expat = XmlStreamParser::Expat;

// A name without its namespace prefix.
const char* LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  const auto* expat = static_cast<Expat*>(data);
  if (expat->handler->Failed()) return;
  expat->Call([&] { expat->handler->Start(LocalName(name), attributes); });
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  const auto* expat = static_cast<Expat*>(data);
  if (expat->handler->Failed()) return;
  expat->Call([&] { expat->handler->End(LocalName(name)); });
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  const auto* expat = static_cast<Expat*>(data);
  if (expat->handler->Failed() || length <= 0) return;
  expat->Call([&] { expat->handler->Text(text, static_cast<std::size_t>(length)); });
}

// Refuses every entity declaration, stopping the parse.
void XMLCALL OnEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
  const auto* expat = static_cast<Expat*>(data);
  expat->handler->Fail(u"the workbook part declares entities, which are not read");
  expat->StopOnFailure();
}

}  // namespace

const char* XmlAttribute(const char** attributes, const char* name) {
  for (const char** a = attributes; *a != nullptr; a += 2)
    if (std::strcmp(LocalName(a[0]), name) == 0) return a[1];
  return "";
}

XmlStreamParser::XmlStreamParser(XmlStreamHandler& handler) : m_handler(handler), m_expat(new Expat) {
  m_expat->handler = &handler;
  const WorkbookCalls* calls = WorkbookLibrary();
  if (calls == nullptr) return;
  const ExpatCalls& expat = calls->expat;
  m_expat->lib = &expat;
  m_expat->parser = expat.ParserCreate(nullptr);
  if (m_expat->parser == nullptr) return;
  expat.SetUserData(m_expat->parser, m_expat.get());
  expat.SetElementHandler(m_expat->parser, OnStart, OnEnd);
  expat.SetCharacterDataHandler(m_expat->parser, OnText);
  expat.SetEntityDeclHandler(m_expat->parser, OnEntityDeclaration);
}

XmlStreamParser::~XmlStreamParser() = default;

char* XmlStreamParser::Buffer(std::size_t size) {
  if (m_expat->parser == nullptr || size > INT_MAX) return nullptr;
  return static_cast<char*>(m_expat->lib->GetBuffer(m_expat->parser, static_cast<int>(size)));
}

bool XmlStreamParser::Parse(std::size_t size, bool last) {
  if (m_expat->parser == nullptr) {
    m_error = u"the XML parser cannot be made";
    return false;
  }
  const ExpatCalls& expat = *m_expat->lib;
  const XML_Status status =
      expat.ParseBuffer(m_expat->parser, static_cast<int>(size), last ? XML_TRUE : XML_FALSE);
  if (m_handler.Failed()) {
    m_error = m_handler.Reason();
    return false;
  }
  if (status != XML_STATUS_OK) {
    m_error = u"not well-formed XML (" +
              platform::FromUtf8(expat.ErrorString(expat.GetErrorCode(m_expat->parser))) + u")";
    return false;
  }
  return true;
}
