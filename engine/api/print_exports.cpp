// Exported functions of the printer and of printing. No exception leaves any
// of them: each body runs under a guard that turns one into the export's
// failure result.
#include <memory>
#include <string>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "platform/base/folder_turn.h"
#include "platform/base/process_end.h"

using platform::UString;

namespace {

// Sets the named variables of a text "[name]value[name]value...": the text
// must begin with "["; a piece without "]" sets an empty value.
void SetValuesText(CMVDocument& doc, const UString& values) {
  if (values.empty() || values[0] != u'[') return;
  size_t pos = 1;
  while (pos <= values.size()) {
    size_t next = values.find(u'[', pos);
    UString piece = values.substr(pos, next == UString::npos ? UString::npos : next - pos);
    size_t close = piece.find(u']');
    UString name = close == UString::npos ? piece : piece.substr(0, close);
    UString value = close == UString::npos ? UString() : piece.substr(close + 1);
    doc.SetNamedVariable(name, value);
    if (next == UString::npos) break;
    pos = next + 1;
  }
}

// The library prints from its load on, also when it is loaded again after
// an unload stopped the prints.
[[maybe_unused]] const bool kPrintsAdmitted = (platform::AdmitPrints(), true);

}  // namespace

KVZAPI int KVZGetPrinterNameW(int handle, const char16_t** name) {
  if (name != nullptr) *name = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    doc.Texts().printerName.wide = doc->m_pageFormat.m_printer;
    if (name != nullptr) *name = doc.Texts().printerName.wide.c_str();
    return KVZ_OK;
  });
}

KVZAPI int KVZGetPrinterNameA(int handle, const char** name) {
  if (name != nullptr) *name = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    doc.Texts().printerName.wide = doc->m_pageFormat.m_printer;
    doc.Texts().printerName.ansi = ApiWideToAnsi(doc.Texts().printerName.wide);
    if (name != nullptr) *name = doc.Texts().printerName.ansi.c_str();
    return KVZ_OK;
  });
}

KVZAPI int KVZGetPrinterNameCPPW(int handle, std::u16string& name) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    name = doc->m_pageFormat.m_printer;
    return KVZ_OK;
  });
}

KVZAPI int KVZGetPrinterNameCPPA(int handle, std::string& name) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    name = !doc ? std::string() : ApiWideToAnsi(doc->m_pageFormat.m_printer);
    return !doc ? KVZ_ERR_NO_DOCUMENT : KVZ_OK;
  });
}

KVZAPI int KVZSetPrinterNameW(int handle, const char16_t* name) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    return SetPrinterName(*doc, TextOrEmpty(name));
  });
}

KVZAPI int KVZSetPrinterNameA(int handle, const char* name) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    UString wide = ApiAnsiToWide(name);
    return KVZSetPrinterNameW(handle, wide.c_str());
  });
}

KVZAPI int KVZSetPrinterLanguage(int handle, int language) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    return SetPrinterLanguage(*doc, language);
  });
}

KVZAPI int KVZSetLabelOffect(int handle, int x, int y) {
  return Guarded(KVZ_TRUE, [&] {
    if (CDocumentLock doc = FindDocument(handle)) {
      doc->m_pageFormat.m_leftoffect = x;
      doc->m_pageFormat.m_topoffect = y;
    }
    return KVZ_TRUE;
  });
}

KVZAPI int KVZOutputDocument(int handle, int count, int copies, int) {
  return Guarded(KVZ_ERR_PRINT, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    if (count > 0) doc->m_pageFormat.m_total = count;
    if (copies > 0) doc->m_pageFormat.m_copy = copies;
    return PrintDocument(*doc, nullptr);
  });
}

KVZAPI int KVZOutputDocumentEx(int handle, int count, int copies, int target, int* labels, int* language) {
  if (labels != nullptr) *labels = 0;
  if (language != nullptr) *language = 0;
  return Guarded(KVZ_ERR_PRINT, [&] {
    if (target != KVZ_TARGET_PRINTER && target != KVZ_TARGET_FILE) return KVZ_ERR_FAILED;
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    if (count > 0) doc->m_pageFormat.m_total = count;
    if (copies > 0) doc->m_pageFormat.m_copy = copies;
    const int result = PrintDocument(*doc, target == KVZ_TARGET_FILE ? u"file" : nullptr);
    if (result != KVZ_OK) return result;
    // The job's processor keeps its quantities until the next print.
    if (const CPrnProcessor* processor = DocumentProcessor(*doc); processor != nullptr && labels != nullptr)
      *labels = processor->GetTotalLabelCount();
    if (language != nullptr) *language = JobLanguage(doc->m_pageFormat);
    return KVZ_OK;
  });
}

KVZAPI int KVZSetDesktopTurn(int folder) {
  return Guarded(KVZ_ERR_FAILED, [&] { return platform::SetCallersTurn(folder) ? KVZ_OK : KVZ_ERR_FAILED; });
}

KVZAPI int KVZGetPrintErrorCPPW(int handle, std::u16string& reason) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    // A print refused because the data connection did not load says why;
    // a refusal the processor keeps is of an earlier print then.
    if (doc->m_recordCount == kBoundDataFailed) {
      reason = doc->m_boundDataError;
      return KVZ_OK;
    }
    // So does one refused for its current record.
    if (!doc->m_printRecordError.empty()) {
      reason = doc->m_printRecordError;
      return KVZ_OK;
    }
    const CPrnProcessor* processor = DocumentProcessor(*doc);
    reason = processor != nullptr ? processor->print_error() : std::u16string();
    return KVZ_OK;
  });
}

KVZAPI int KVZGetPrintNoticeCPPW(int handle, std::u16string& notice) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    const CPrnProcessor* processor = DocumentProcessor(*doc);
    notice = processor != nullptr ? platform::FromUtf8(processor->print_notice()) : std::u16string();
    return KVZ_OK;
  });
}

KVZAPI int KVZPrintLabelsW(const char16_t* target, const char16_t* path, const char16_t* values,
                           const char16_t* search, int count, int copies, int) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    GetGlobalInfo().Init();
    // A document of its own: no handle, never in the open-document list.
    auto doc = std::make_unique<CMVDocument>();
    if (!doc->Open(TextOrEmpty(path))) return KVZ_ERR_OPEN;
    SettleReadPrinter(*doc);
    if (count > 0) doc->m_pageFormat.m_total = count;
    if (copies > 0) doc->m_pageFormat.m_copy = copies;
    const UString searchText = TextOrEmpty(search);
    if (!searchText.empty() && !doc->SearchRecord(searchText)) return KVZ_ERR_NOT_FOUND;
    SetValuesText(*doc, TextOrEmpty(values));
    int result = PrintDocument(*doc, target);
    doc->Close();
    return result;
  });
}

KVZAPI int KVZPrintLabelsA(const char* target, const char* path, const char* values, const char* search,
                           int count, int copies, int reserved) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    UString t = ApiAnsiToWide(target), p = ApiAnsiToWide(path), v = ApiAnsiToWide(values),
            s = ApiAnsiToWide(search);
    return KVZPrintLabelsW(target == nullptr ? nullptr : t.c_str(), p.c_str(), v.c_str(), s.c_str(), count,
                           copies, reserved);
  });
}
