#include "engine/api/document_registry.h"

#include <pthread.h>

#include "engine/env/global_info.h"
#include "platform/text/codepage.h"

CDocumentRegistry::CDocumentRegistry() {
  // Statics are destroyed in the reverse order of their making. The settings
  // object (printer records, providers) is made before the list, so that the
  // documents the list closes at unload still find it.
  GetGlobalInfo();
  pthread_atfork([] { Instance().m_mutex.lock(); }, [] { Instance().m_mutex.unlock(); },
                 [] { Instance().StartInChild(); });
}

void CDocumentRegistry::StartInChild() {
  // The forking thread holds the list's lock (taken for the fork, so the
  // child gets the list whole).
  m_mutex.unlock();
  // Documents kept as the fork found them; never freed, as freeing would
  // close what a call of the parent's was changing.
  static auto* held_elsewhere = new std::vector<std::shared_ptr<OpenDocument>>();
  std::erase_if(m_documents, [](const std::shared_ptr<OpenDocument>& entry) {
    if (entry->mutex.try_lock()) {
      entry->mutex.unlock();
      return false;
    }
    held_elsewhere->push_back(entry);
    return true;
  });
}

CDocumentRegistry& CDocumentRegistry::Instance() {
  static CDocumentRegistry registry;
  return registry;
}

CDocumentLock::CDocumentLock(std::shared_ptr<OpenDocument> entry) : m_entry(std::move(entry)) {
  if (!m_entry) return;
  m_lock = std::unique_lock(m_entry->mutex);
  m_document = m_entry->document.get();
  if (m_document == nullptr) m_lock.unlock();
}

CDocumentRegistry::~CDocumentRegistry() {
  CloseAll();
}

void CDocumentRegistry::Add(std::unique_ptr<CMVDocument> doc) {
  auto entry = std::make_shared<OpenDocument>();
  entry->handle = doc->m_handle;
  entry->document = std::move(doc);
  std::lock_guard lock(m_mutex);
  m_documents.push_back(std::move(entry));
}

CDocumentLock CDocumentRegistry::Lock(int handle) const {
  std::shared_ptr<OpenDocument> found;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_documents) {
      if (entry->handle == handle) {
        found = entry;
        break;
      }
    }
  }
  // The document's own lock is waited for outside the list's lock, so a
  // long call on one document holds up no other.
  return CDocumentLock(std::move(found));
}

std::unique_ptr<CMVDocument> CDocumentRegistry::TakeDocument(OpenDocument& entry) {
  std::lock_guard lock(entry.mutex);
  return std::move(entry.document);
}

std::unique_ptr<CMVDocument> CDocumentRegistry::Remove(int handle) {
  std::shared_ptr<OpenDocument> found;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
      if ((*it)->handle == handle) {
        found = std::move(*it);
        m_documents.erase(it);
        break;
      }
    }
  }
  return found ? TakeDocument(*found) : nullptr;
}

void CDocumentRegistry::CloseAll() {
  for (;;) {
    std::shared_ptr<OpenDocument> head;
    {
      std::lock_guard lock(m_mutex);
      if (m_documents.empty()) return;
      head = std::move(m_documents.front());
      m_documents.erase(m_documents.begin());
    }
    std::unique_ptr<CMVDocument> doc = TakeDocument(*head);
    doc->Close();
  }
}

bool CDocumentRegistry::Empty() const {
  std::lock_guard lock(m_mutex);
  return m_documents.empty();
}

CDocumentLock FindDocument(int handle) {
  return CDocumentRegistry::Instance().Lock(handle);
}

platform::UString TextOrEmpty(const char16_t* text) {
  return text == nullptr ? platform::UString() : platform::UString(text);
}

platform::UString ApiAnsiToWide(const char* text) {
  return text == nullptr ? platform::UString() : platform::AnsiToWide(text);
}

std::string ApiWideToAnsi(platform::UStringView text) {
  return platform::WideToAnsi(text);
}
