// Exported functions on the records of a document's bound data: the record
// search, the move after a print and the choice of the current record. No
// exception leaves any of them: each body runs under a guard that turns one
// into the export's failure result.
#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"

using platform::UString;

KVZAPI int KVZSearchRecordW(int handle, const char16_t* text) {
  return Guarded(5, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 2;
    return doc->SearchRecord(TextOrEmpty(text)) ? 0 : 5;
  });
}

KVZAPI int KVZSearchRecordA(int handle, const char* text) {
  return Guarded(5, [&] {
    const UString wide = ApiAnsiToWide(text);
    return KVZSearchRecordW(handle, wide.c_str());
  });
}

KVZAPI int KVZAfterPrintChange(int handle, int printed, int, int) {
  return Guarded(1, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 2;
    doc->AfterPrintChange(printed);
    return 0;
  });
}

KVZAPI unsigned char KVZSetMVDatabasePos(int handle, int record) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    if (doc->m_recordCount > 0) {
      doc->m_pageFormat.m_startrecord = record;
      doc->RefreshRecordVariables();
    }
    return 1;
  });
}
