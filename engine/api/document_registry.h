// The engine's open documents and their handles. One process-wide list in
// order of opening, and one counter that every open export draws from (a
// failed open uses its number too), both held by the engine settings object
// (CGlobalInfo). When the library unloads, every document still open is
// closed and deleted.
#pragma once

#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "platform/text/ustring.h"

class CDocumentRegistry {
 public:
  // The list of the engine settings object.
  static CDocumentRegistry& Instance();

  ~CDocumentRegistry();

  // The next handle.
  int NextHandle() { return ++m_counter; }
  // Appends an opened document at the tail.
  void Add(std::unique_ptr<CMVDocument> doc);
  // The first document with that handle, or null.
  CMVDocument* Find(int handle) const;
  // Takes a document out of the list; null when none has the handle.
  std::unique_ptr<CMVDocument> Remove(int handle);
  // Closes and deletes every open document, head first.
  void CloseAll();
  bool Empty() const { return m_documents.empty(); }

  CDocumentRegistry(const CDocumentRegistry&) = delete;
  CDocumentRegistry& operator=(const CDocumentRegistry&) = delete;

 private:
  // Only the engine settings object holds the list.
  friend class CGlobalInfo;
  CDocumentRegistry() = default;
  std::vector<std::unique_ptr<CMVDocument>> m_documents;
  int m_counter = 0;
};

// Runs body() and returns its result, or `failure` when it throws: every
// export body runs under it so that no exception leaves the library.
template <typename R, typename F>
R Guarded(R failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// The open document with that handle, or null.
CMVDocument* FindDocument(int handle);

// The text of a wide export argument, null read as empty.
platform::UString TextOrEmpty(const char16_t* text);

// Conversions of the A exports: ANSI code page text (null as empty) to wide,
// and back.
platform::UString ApiAnsiToWide(const char* text);
std::string ApiWideToAnsi(platform::UStringView text);
