// The engine's open documents and their handles. One process-wide list in
// order of opening, and one counter that every open export draws from (a
// failed open uses its number too). When the program ends or the library
// unloads, every document still open is closed and deleted, while the
// engine settings object and the label objects' service table it reaches
// are still there.
//
// Exports run on any thread. The list has a lock of its own, and each
// document one more that an export holds for its whole call, so two calls
// on one document never interleave. Closing takes a document out of the
// list first (no new caller finds it), then waits for the caller that holds
// it; callers that were waiting meanwhile find it gone.
//
// A forked child has only the thread that forked. A document another
// thread of the parent held at the fork (a print in progress) is that
// thread's, mid-call: the child leaves it out of its list, so that its end
// neither waits for the call nor closes what the call was changing.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "platform/text/ustring.h"

// A text handed out by a getter export, wide and in the ANSI code page.
struct ReturnedText {
  platform::UString wide;
  std::string ansi;
};

// The texts the getter exports hand out for one document, one pair per
// family; each is valid until the next getter of its family or the close.
struct ReturnedTexts {
  ReturnedText varNames;
  ReturnedText varValues;
  ReturnedText printerName;
  ReturnedText xml;
};

// One open document with the lock its callers take. The registry and every
// caller holding the lock share it, so it outlives a close that happens
// while a caller waits for it.
struct OpenDocument {
  int handle = 0;
  std::recursive_mutex mutex;
  // Null once the document was taken out of the list.
  std::unique_ptr<CMVDocument> document;
  // Guarded by the mutex like the document; made by the first getter (most
  // documents are opened, printed and closed without one).
  std::unique_ptr<ReturnedTexts> texts;
};

// An open document held locked for one call: null when no open document has
// the handle. A getter that calls another export of the same document on the
// same thread locks it again, so the lock may be taken more than once.
class CDocumentLock {
 public:
  CDocumentLock() = default;
  // Waits for the document's lock; null when it was closed meanwhile.
  explicit CDocumentLock(std::shared_ptr<OpenDocument> entry);

  explicit operator bool() const { return m_document != nullptr; }
  CMVDocument* operator->() const { return m_document; }
  CMVDocument& operator*() const { return *m_document; }
  CMVDocument* get() const { return m_document; }
  // The texts handed out for the document; only while it is held.
  ReturnedTexts& Texts() const {
    if (!m_entry->texts) m_entry->texts = std::make_unique<ReturnedTexts>();
    return *m_entry->texts;
  }

 private:
  std::shared_ptr<OpenDocument> m_entry;
  std::unique_lock<std::recursive_mutex> m_lock;
  CMVDocument* m_document = nullptr;
};

class CDocumentRegistry {
 public:
  // The process's list.
  static CDocumentRegistry& Instance();

  ~CDocumentRegistry();

  // The next handle.
  int NextHandle() { return m_counter.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Appends an opened document at the tail.
  void Add(std::unique_ptr<CMVDocument> doc);
  // The first document with that handle, locked; null when none has it.
  CDocumentLock Lock(int handle) const;
  // Takes a document out of the list once no caller holds it; null when
  // none has the handle. The calling thread must not hold that document
  // itself: its own lock would not hold the close back.
  std::unique_ptr<CMVDocument> Remove(int handle);
  // Closes and deletes every open document, head first.
  void CloseAll();
  bool Empty() const;

  CDocumentRegistry(const CDocumentRegistry&) = delete;
  CDocumentRegistry& operator=(const CDocumentRegistry&) = delete;

 private:
  // Made once, by Instance.
  CDocumentRegistry();
  // Takes the document out of an entry already removed from the list,
  // waiting for the caller that holds it.
  static std::unique_ptr<CMVDocument> TakeDocument(OpenDocument& entry);
  // In a forked child: the list without the documents held by threads of
  // the parent's.
  void StartInChild();

  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<OpenDocument>> m_documents;
  std::atomic<int> m_counter{0};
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

// The open document with that handle, locked until the result goes; null
// when there is none.
CDocumentLock FindDocument(int handle);

// The text of a wide export argument, null read as empty.
platform::UString TextOrEmpty(const char16_t* text);

// Conversions of the A exports: ANSI code page text (null as empty) to wide,
// and back.
platform::UString ApiAnsiToWide(const char* text);
std::string ApiWideToAnsi(platform::UStringView text);
