// Exported functions that open, save, close and describe documents, and the
// print-form item exports. No exception leaves any of them: each body runs
// under a guard that turns one into the export's failure result.
#include <memory>
#include <string>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/document/global_info.h"

using platform::UString;

namespace {

// The common body of the two open exports.
template <typename LoadFn>
int OpenWith(int* handle, LoadFn&& load) noexcept {
  if (handle != nullptr) *handle = 0;
  try {
    CDocumentRegistry& registry = CDocumentRegistry::Instance();
    GetGlobalInfo().Init();
    auto doc = std::make_unique<CMVDocument>();
    doc->m_handle = registry.NextHandle();
    bool opened = false;
    try {
      opened = load(*doc);
    } catch (...) {
      return 1;
    }
    if (!opened) return 3;
    int h = doc->m_handle;
    registry.Add(std::move(doc));
    if (handle != nullptr) *handle = h;
    return 0;
  } catch (...) {
    return 1;
  }
}

int SaveTo(int handle, const UString* newPath) {
  CDocumentLock doc = FindDocument(handle);
  if (!doc) return 2;
  const UString& path = newPath != nullptr ? *newPath : doc->m_path;
  if (path.empty()) return 4;
  // A document opened by template address keeps the address as its path;
  // that names no file, so saving there fails instead of creating a file
  // of that odd name in the working folder.
  if (path.rfind(u"mirovad:\\\\", 0) == 0) return 4;
  return doc->Save(path) ? 0 : 4;
}

}  // namespace

KVZAPI int KVZInitLibrary(void) {
  return Guarded(0, [] {
    CGlobalInfo& info = GetGlobalInfo();
    info.Init();
    const bool not_answering = info.printers.last_status().error == platform::SpoolerError::kNotAnswering;
    return not_answering ? KVZ_RESULT_SPOOLER_NOT_ANSWERING : 0;
  });
}

KVZAPI int KVZOpenDocumentW(const char16_t* path, int* handle) {
  UString text;
  try {
    text = TextOrEmpty(path);
  } catch (...) {
    if (handle != nullptr) *handle = 0;
    return 1;
  }
  return OpenWith(handle, [&text](CMVDocument& doc) {
    if (!doc.Open(text)) return false;
    // A template address stays the document's path, so a later save
    // writes back under that name.
    if (text.rfind(u"mirovad:\\\\", 0) == 0) doc.m_path = text;
    return true;
  });
}

KVZAPI int KVZOpenDocumentA(const char* path, int* handle) {
  UString text;
  try {
    text = ApiAnsiToWide(path);
  } catch (...) {
    if (handle != nullptr) *handle = 0;
    return 1;
  }
  return KVZOpenDocumentW(text.c_str(), handle);
}

KVZAPI int KVZOpenDocumentXMLW(const char16_t* xml, int* handle, unsigned char loadData) {
  UString text;
  try {
    text = TextOrEmpty(xml);
  } catch (...) {
    if (handle != nullptr) *handle = 0;
    return 1;
  }
  return OpenWith(handle, [&text, loadData](CMVDocument& doc) {
    doc.m_skipBoundData = loadData == 0;
    return doc.LoadFromXmlText(text);
  });
}

KVZAPI int KVZOpenDocumentXMLA(const char* xml, int* handle, unsigned char loadData) {
  UString text;
  try {
    text = ApiAnsiToWide(xml);
  } catch (...) {
    if (handle != nullptr) *handle = 0;
    return 1;
  }
  return KVZOpenDocumentXMLW(text.c_str(), handle, loadData);
}

KVZAPI int KVZSaveDocument(int handle) {
  return Guarded(4, [&] { return SaveTo(handle, nullptr); });
}

KVZAPI int KVZSaveAsDocumentW(int handle, const char16_t* path) {
  return Guarded(4, [&] {
    UString target = TextOrEmpty(path);
    return SaveTo(handle, &target);
  });
}

KVZAPI int KVZSaveAsDocumentA(int handle, const char* path) {
  return Guarded(4, [&] {
    UString target = ApiAnsiToWide(path);
    return SaveTo(handle, &target);
  });
}

KVZAPI int KVZCloseDocument(int handle) {
  return Guarded(1, [&] {
    std::unique_ptr<CMVDocument> doc = CDocumentRegistry::Instance().Remove(handle);
    if (!doc) return 2;
    doc->ReleaseBoundData();
    doc->Close();
    return 0;
  });
}

KVZAPI int KVZGetDocumentFormat(int handle, int* pageKind, int* labelWidth, int* labelHeight, int* columns,
                                int* rows) {
  return Guarded(1, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 1;
    if (pageKind != nullptr) *pageKind = doc->m_pageFormat.m_type;
    // A document without layers has no label format to describe; its label
    // values are left as the caller set them.
    if (const CLabelLayer* layer = doc->m_currentLayer) {
      const CLabelFormat& f = layer->m_labelFormat;
      if (labelWidth != nullptr) *labelWidth = f.m_width;
      if (labelHeight != nullptr) *labelHeight = f.m_height;
      if (columns != nullptr) *columns = f.m_cols;
      if (rows != nullptr) *rows = f.m_rows;
    }
    return 0;
  });
}

KVZAPI int KVZGetDocumentXMLCPPW(int handle, std::u16string& xml) {
  return Guarded(1, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 2;
    UString text;
    if (!doc->GetXml(text)) return 1;
    xml = std::move(text);
    return 0;
  });
}

KVZAPI int KVZGetDocumentXMLCPPA(int handle, std::string& xml) {
  return Guarded(1, [&] {
    std::u16string wide;
    int rc = KVZGetDocumentXMLCPPW(handle, wide);
    xml = ApiWideToAnsi(wide);
    return rc;
  });
}

KVZAPI int KVZGetDocumentXMLW(int handle, const char16_t** xml) {
  if (xml != nullptr) *xml = nullptr;
  return Guarded(1, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 2;
    UString text;
    if (!doc->GetXml(text)) return 1;
    doc->m_xmlText.wide = std::move(text);
    if (xml != nullptr) *xml = doc->m_xmlText.wide.c_str();
    return 0;
  });
}

KVZAPI int KVZGetDocumentXMLA(int handle, const char** xml) {
  if (xml != nullptr) *xml = nullptr;
  return Guarded(1, [&] {
    // Held across the W getter, which takes the lock again, so that the
    // text it leaves is the one converted.
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 2;
    const char16_t* wide = nullptr;
    int rc = KVZGetDocumentXMLW(handle, &wide);
    if (rc != 0) return rc;
    doc->m_xmlText.ansi = ApiWideToAnsi(doc->m_xmlText.wide);
    if (xml != nullptr) *xml = doc->m_xmlText.ansi.c_str();
    return 0;
  });
}

KVZAPI int KVZGetDocumentIDW(int handle, std::u16string& id) {
  return Guarded(0, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    id = doc->m_docId;
    return 1;
  });
}

KVZAPI int KVZGetDocumentIDA(int handle, std::string& id) {
  return Guarded(0, [&] {
    std::u16string wide;
    int rc = KVZGetDocumentIDW(handle, wide);
    id = ApiWideToAnsi(wide);
    return rc;
  });
}

KVZAPI int KVZSetDocumentIDW(int handle, const char16_t* id) {
  return Guarded(0, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    doc->SetDocumentId(id);
    return 1;
  });
}

KVZAPI int KVZSetDocumentIDA(int handle, const char* id) {
  return Guarded(0, [&] {
    UString text = ApiAnsiToWide(id);
    return KVZSetDocumentIDW(handle, text.c_str());
  });
}

KVZAPI int KVZPrintFormGetItemCount(int handle) {
  return Guarded(0, [&] {
    CDocumentLock doc = FindDocument(handle);
    return !doc ? 0 : static_cast<int>(doc->m_printForm.size());
  });
}

KVZAPI unsigned char KVZPrintFormGetItemW(int handle, int index, int* type, std::u16string& prompt,
                                          std::u16string& varName) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    int t = 0;
    UString p, v;
    if (!doc->GetPrintFormItem(index, t, p, v)) return 0;
    if (type != nullptr) *type = t;
    prompt = std::move(p);
    varName = std::move(v);
    return 1;
  });
}

KVZAPI unsigned char KVZPrintFormGetItemA(int handle, int index, int* type, std::string& prompt,
                                          std::string& varName) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    std::u16string p, v;
    unsigned char rc = KVZPrintFormGetItemW(handle, index, type, p, v);
    prompt = ApiWideToAnsi(p);
    varName = ApiWideToAnsi(v);
    return rc;
  });
}

KVZAPI unsigned char KVZPrintFormClearItem(int handle) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    return doc->ClearPrintForm() ? 1 : 0;
  });
}

KVZAPI unsigned char KVZPrintFormAddItemW(int handle, int type, const char16_t* prompt,
                                          const char16_t* varName) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    return doc->AddPrintFormItem(type, prompt, varName) ? 1 : 0;
  });
}

KVZAPI unsigned char KVZPrintFormAddItemA(int handle, int type, const char* prompt, const char* varName) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    UString p = ApiAnsiToWide(prompt), v = ApiAnsiToWide(varName);
    return KVZPrintFormAddItemW(handle, type, p.c_str(), v.c_str());
  });
}
