// Exported functions on the records of a document's bound data: the record
// search, the move after a print and the choice of the current record. No
// exception leaves any of them: each body runs under a guard that turns one
// into the export's failure result.
#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"

using platform::UString;

KVZAPI int KVZSearchRecordW(int handle, const char16_t* text) {
  return Guarded(KVZ_ERR_NOT_FOUND, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    return doc->SearchRecord(TextOrEmpty(text)) ? KVZ_OK : KVZ_ERR_NOT_FOUND;
  });
}

KVZAPI int KVZSearchRecordA(int handle, const char* text) {
  return Guarded(KVZ_ERR_NOT_FOUND, [&] {
    const UString wide = ApiAnsiToWide(text);
    return KVZSearchRecordW(handle, wide.c_str());
  });
}

KVZAPI int KVZAfterPrintChange(int handle, int printed, int, int) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    doc->AfterPrintChange(printed);
    return KVZ_OK;
  });
}

KVZAPI unsigned char KVZSetMVDatabasePos(int handle, int record) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    doc->ChooseRecord(record);
    return KVZ_TRUE;
  });
}

KVZAPI unsigned char KVZSetMVDatabase(int handle, CMVDatabase* source, int owned) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    return doc->SetRecordSource(source, owned != 0) ? KVZ_TRUE : KVZ_FALSE;
  });
}

KVZAPI unsigned char KVZSetNamedVarTable(int handle, CMVDatabase* table, int owned) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    return doc->SetNamedVarTable(table, owned != 0) ? KVZ_TRUE : KVZ_FALSE;
  });
}

KVZAPI unsigned char KVZGetDatabaseInfoW(int handle, std::u16string& xml) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    // The definition tells of the data files as a print would read them
    // now. A table that did not load is tried again by a print or a
    // search, not by a look at the definition (a connection may take long
    // to fail, and the client looks from its window's thread).
    doc->RefreshBoundData(false);
    UString definition;
    if (!doc->GetDataSourceDefinition(definition)) return KVZ_FALSE;
    xml = definition;
    return KVZ_TRUE;
  });
}

KVZAPI unsigned char KVZGetDatabaseInfoA(int handle, std::string& xml) {
  return Guarded<unsigned char>(KVZ_FALSE, [&]() -> unsigned char {
    std::u16string wide;
    const unsigned char found = KVZGetDatabaseInfoW(handle, wide);
    xml = ApiWideToAnsi(wide);
    return found;
  });
}
