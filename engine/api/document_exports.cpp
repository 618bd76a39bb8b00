// Exported functions that open, save, close and describe documents, and the
// print-form item exports. No exception leaves any of them: each body runs
// under a guard that turns one into the export's failure result.
#include <memory>
#include <string>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "platform/fonts/font_library.h"
#include "platform/text/codepage.h"

using platform::UString;

namespace {

// The common body of the two open exports.
template <typename LoadFn>
int OpenWith(int* handle, LoadFn&& load) noexcept {
  if (handle != nullptr) *handle = 0;
  try {
    // Reading the template and settling its printer both match faces: the
    // font store writes what it learnt once, when the open is done.
    platform::FontLibrary::SnapshotBatch fontAnswers;
    CDocumentRegistry& registry = CDocumentRegistry::Instance();
    GetGlobalInfo().Init();
    auto doc = std::make_unique<CMVDocument>();
    doc->m_handle = registry.NextHandle();
    // A document whose read is refused goes with this call.
    doc->m_deletedIfRefused = true;
    bool opened = false;
    try {
      opened = load(*doc);
    } catch (...) {
      return KVZ_ERR_FAILED;
    }
    if (!opened) return KVZ_ERR_OPEN;
    doc->m_deletedIfRefused = false;
    // The last step of an open: the document settles its printer (a
    // replacement of its language when the one it names is gone) and
    // that printer's print processor.
    SettleReadPrinter(*doc);
    int h = doc->m_handle;
    registry.Add(std::move(doc));
    if (handle != nullptr) *handle = h;
    return KVZ_OK;
  } catch (...) {
    return KVZ_ERR_FAILED;
  }
}

// The common body of the XML-text opens: `load` reads the text into the
// document; `downloaded` fences the template in as one fetched through a
// template address.
template <typename LoadFn>
int OpenXml(int* handle, unsigned char loadData, bool downloaded, LoadFn&& load) noexcept {
  return OpenWith(handle, [&](CMVDocument& doc) {
    doc.m_skipBoundData = loadData == 0;
    doc.m_fromTemplateAddress = downloaded;
    return load(doc);
  });
}

int OpenXmlText(const char16_t* xml, int* handle, unsigned char loadData, bool downloaded) {
  // Read where the caller keeps it: a copy of a large template's text costs
  // as much as a good part of its parse.
  const platform::UStringView text = xml != nullptr ? platform::UStringView(xml) : platform::UStringView();
  return OpenXml(handle, loadData, downloaded, [text](CMVDocument& doc) { return doc.LoadFromXmlText(text); });
}

// OpenXmlText for text in the ANSI code page. The text is decoded once,
// straight to the UTF-8 the parser reads: through the wide form, the narrow
// open took two to three times the wide one.
int OpenAnsiXmlText(const char* xml, int* handle, unsigned char loadData, bool downloaded) {
  return OpenXml(handle, loadData, downloaded, [xml](CMVDocument& doc) {
    return doc.LoadFromXmlUtf8(xml != nullptr ? platform::AnsiToUtf8(xml) : std::string());
  });
}

// The document XML as the A forms hand it out: in the ANSI code page, with
// the declaration naming that code page instead of the UTF-8 the wide text
// was written with, so that an XML parser reads the bytes as they are.
std::string AnsiXmlText(platform::UStringView wide) {
  std::string text = ApiWideToAnsi(wide);
  static constexpr std::string_view kUtf8Encoding = "encoding=\"utf-8\"";
  const std::size_t declarationEnd = text.starts_with("<?xml") ? text.find("?>") : std::string::npos;
  const std::size_t at = text.find(kUtf8Encoding);
  if (declarationEnd != std::string::npos && at < declarationEnd)
    text.replace(at, kUtf8Encoding.size(), "encoding=\"" + platform::AnsiCodePage() + "\"");
  return text;
}

int SaveTo(int handle, const UString* newPath) {
  CDocumentLock doc = FindDocument(handle);
  if (!doc) return KVZ_ERR_NO_DOCUMENT;
  const UString& path = newPath != nullptr ? *newPath : doc->m_path;
  if (path.empty()) return KVZ_ERR_SAVE;
  // A document opened by template address keeps the address as its path;
  // that names no file, so saving there fails instead of creating a file
  // of that odd name in the working folder.
  if (path.rfind(u"mirovad:\\\\", 0) == 0) return KVZ_ERR_SAVE;
  return doc->Save(path) ? KVZ_OK : KVZ_ERR_SAVE;
}

}  // namespace

KVZAPI int KVZInitLibrary(void) {
  return Guarded(KVZ_OK, [] {
    CGlobalInfo& info = GetGlobalInfo();
    info.Init();
    const bool not_answering = info.printers.last_status().error == platform::SpoolerError::kNotAnswering;
    return not_answering ? KVZ_ERR_SPOOLER_NOT_ANSWERING : KVZ_OK;
  });
}

KVZAPI int KVZOpenDocumentW(const char16_t* path, int* handle) {
  UString text;
  try {
    text = TextOrEmpty(path);
  } catch (...) {
    if (handle != nullptr) *handle = 0;
    return KVZ_ERR_FAILED;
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
    return KVZ_ERR_FAILED;
  }
  return KVZOpenDocumentW(text.c_str(), handle);
}

KVZAPI int KVZOpenDocumentXMLW(const char16_t* xml, int* handle, unsigned char loadData) {
  return OpenXmlText(xml, handle, loadData, false);
}

KVZAPI int KVZOpenDocumentXMLA(const char* xml, int* handle, unsigned char loadData) {
  return OpenAnsiXmlText(xml, handle, loadData, false);
}

KVZAPI int KVZOpenDownloadedXMLW(const char16_t* xml, int* handle, unsigned char loadData) {
  return OpenXmlText(xml, handle, loadData, true);
}

KVZAPI int KVZOpenDownloadedXMLA(const char* xml, int* handle, unsigned char loadData) {
  return OpenAnsiXmlText(xml, handle, loadData, true);
}

KVZAPI int KVZSaveDocument(int handle) {
  return Guarded(KVZ_ERR_SAVE, [&] { return SaveTo(handle, nullptr); });
}

KVZAPI int KVZSaveAsDocumentW(int handle, const char16_t* path) {
  return Guarded(KVZ_ERR_SAVE, [&] {
    UString target = TextOrEmpty(path);
    return SaveTo(handle, &target);
  });
}

KVZAPI int KVZSaveAsDocumentA(int handle, const char* path) {
  return Guarded(KVZ_ERR_SAVE, [&] {
    UString target = ApiAnsiToWide(path);
    return SaveTo(handle, &target);
  });
}

KVZAPI int KVZCloseDocument(int handle) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    std::unique_ptr<CMVDocument> doc = CDocumentRegistry::Instance().Remove(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    doc->ReleaseBoundData();
    // Deleting the document closes it.
    doc.reset();
    return KVZ_OK;
  });
}

KVZAPI int KVZGetDocumentFormat(int handle, int* pageKind, int* labelWidth, int* labelHeight, int* columns,
                                int* rows) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_FAILED;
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
    return KVZ_OK;
  });
}

KVZAPI int KVZGetDocumentXMLCPPW(int handle, std::u16string& xml) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    UString text;
    doc->GetXml(text);
    xml = std::move(text);
    return KVZ_OK;
  });
}

KVZAPI int KVZGetDocumentXMLCPPA(int handle, std::string& xml) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    std::u16string wide;
    int rc = KVZGetDocumentXMLCPPW(handle, wide);
    xml = AnsiXmlText(wide);
    return rc;
  });
}

KVZAPI int KVZGetDocumentXMLW(int handle, const char16_t** xml) {
  if (xml != nullptr) *xml = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    UString text;
    doc->GetXml(text);
    doc.Texts().xml.wide = std::move(text);
    if (xml != nullptr) *xml = doc.Texts().xml.wide.c_str();
    return KVZ_OK;
  });
}

KVZAPI int KVZGetDocumentXMLA(int handle, const char** xml) {
  if (xml != nullptr) *xml = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    // Held across the W getter, which takes the lock again, so that the
    // text it leaves is the one converted.
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    const char16_t* wide = nullptr;
    int rc = KVZGetDocumentXMLW(handle, &wide);
    if (rc != KVZ_OK) return rc;
    doc.Texts().xml.ansi = AnsiXmlText(doc.Texts().xml.wide);
    if (xml != nullptr) *xml = doc.Texts().xml.ansi.c_str();
    return KVZ_OK;
  });
}

KVZAPI int KVZGetDocumentIDW(int handle, std::u16string& id) {
  return Guarded(KVZ_FALSE, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    id = doc->m_docId;
    return KVZ_TRUE;
  });
}

KVZAPI int KVZGetDocumentIDA(int handle, std::string& id) {
  return Guarded(KVZ_FALSE, [&] {
    std::u16string wide;
    int rc = KVZGetDocumentIDW(handle, wide);
    id = ApiWideToAnsi(wide);
    return rc;
  });
}

KVZAPI int KVZSetDocumentIDW(int handle, const char16_t* id) {
  return Guarded(KVZ_FALSE, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    doc->SetDocumentId(id);
    return KVZ_TRUE;
  });
}

KVZAPI int KVZSetDocumentIDA(int handle, const char* id) {
  return Guarded(KVZ_FALSE, [&] {
    UString text = ApiAnsiToWide(id);
    return KVZSetDocumentIDW(handle, text.c_str());
  });
}

KVZAPI int KVZPrintFormGetItemCount(int handle) {
  return Guarded(KVZ_FALSE, [&] {
    CDocumentLock doc = FindDocument(handle);
    return !doc ? 0 : static_cast<int>(doc->m_printForm.size());
  });
}

KVZAPI unsigned char KVZPrintFormGetItemW(int handle, int index, int* type, std::u16string& prompt,
                                          std::u16string& varName) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    int t = 0;
    UString p, v;
    if (!doc->GetPrintFormItem(index, t, p, v)) return KVZ_FALSE;
    if (type != nullptr) *type = t;
    prompt = std::move(p);
    varName = std::move(v);
    return KVZ_TRUE;
  });
}

KVZAPI unsigned char KVZPrintFormGetItemA(int handle, int index, int* type, std::string& prompt,
                                          std::string& varName) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    std::u16string p, v;
    unsigned char rc = KVZPrintFormGetItemW(handle, index, type, p, v);
    prompt = ApiWideToAnsi(p);
    varName = ApiWideToAnsi(v);
    return rc;
  });
}

KVZAPI unsigned char KVZPrintFormClearItem(int handle) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    doc->ClearPrintForm();
    return KVZ_TRUE;
  });
}

KVZAPI unsigned char KVZPrintFormAddItemW(int handle, int type, const char16_t* prompt,
                                          const char16_t* varName) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    return doc->AddPrintFormItem(type, prompt, varName) ? KVZ_TRUE : KVZ_FALSE;
  });
}

KVZAPI unsigned char KVZPrintFormAddItemA(int handle, int type, const char* prompt, const char* varName) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    UString p = ApiAnsiToWide(prompt), v = ApiAnsiToWide(varName);
    return KVZPrintFormAddItemW(handle, type, p.c_str(), v.c_str());
  });
}
