#include "engine/api/document_registry.h"

#include "engine/document/global_info.h"
#include "platform/text/codepage.h"

CDocumentRegistry& CDocumentRegistry::Instance() {
  return GetGlobalInfo().documents;
}

CDocumentRegistry::~CDocumentRegistry() {
  CloseAll();
}

void CDocumentRegistry::Add(std::unique_ptr<CMVDocument> doc) {
  m_documents.push_back(std::move(doc));
}

CMVDocument* CDocumentRegistry::Find(int handle) const {
  for (const auto& doc : m_documents) {
    if (doc->m_handle == handle) return doc.get();
  }
  return nullptr;
}

std::unique_ptr<CMVDocument> CDocumentRegistry::Remove(int handle) {
  for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
    if ((*it)->m_handle == handle) {
      std::unique_ptr<CMVDocument> doc = std::move(*it);
      m_documents.erase(it);
      return doc;
    }
  }
  return nullptr;
}

void CDocumentRegistry::CloseAll() {
  while (!m_documents.empty()) {
    std::unique_ptr<CMVDocument> doc = std::move(m_documents.front());
    m_documents.erase(m_documents.begin());
    doc->Close();
  }
}

CMVDocument* FindDocument(int handle) {
  return CDocumentRegistry::Instance().Find(handle);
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
