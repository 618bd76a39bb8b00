/* A C program's use of the public header: every declaration a C caller
 * sees, with the named result codes and the opaque bitmap handle. Built
 * with -c only (by the korvane_header_is_c test): it checks that the header
 * is C, not that the calls succeed. */
#include <stddef.h>

#include "korvane.h"

int kvz_header_check(void);

int kvz_header_check(void) {
  const char16_t path[] = {'a', '.', 'm', 'v', 'd', 'x', 0};
  const char16_t* xml = NULL;
  const char* names = NULL;
  KVZBitmapHandle bitmap = NULL;
  int handle = 0, kind = 0, width = 0, height = 0, columns = 0, rows = 0;
  int rc = KVZInitLibrary();
  if (rc != KVZ_OK) return rc;
  rc = KVZOpenDocumentW(path, &handle);
  if (rc == KVZ_ERR_OPEN || rc == KVZ_ERR_FAILED) return rc;
  if (KVZGetDocumentFormat(handle, &kind, &width, &height, &columns, &rows) != KVZ_OK) rc = KVZ_ERR_FAILED;
  if (KVZGetDocumentXMLW(handle, &xml) == KVZ_ERR_NO_DOCUMENT) rc = KVZ_ERR_NO_DOCUMENT;
  if (KVZGetNamedVarNamesA(handle, &names) != KVZ_OK) rc = KVZ_ERR_FAILED;
  if (KVZSetNamedVariableA(handle, "name", "value") == KVZ_ERR_NO_VARIABLE) rc = KVZ_ERR_NO_VARIABLE;
  if (KVZSearchRecordA(handle, "1") == KVZ_ERR_NOT_FOUND) rc = KVZ_ERR_NOT_FOUND;
  if (KVZSetPrinterNameA(handle, "zpl") == KVZ_ERR_NO_PRINTER) rc = KVZ_ERR_NO_PRINTER;
  if (KVZSetDocumentIDA(handle, "id") != KVZ_TRUE) rc = KVZ_FALSE;
  if (KVZPrintFormAddItemA(handle, 1, "prompt", "name") != KVZ_TRUE) rc = KVZ_FALSE;
  if (KVZOutputDocument(handle, 1, 1, 0) == KVZ_ERR_PRINT) rc = KVZ_ERR_PRINT;
  if (KVZGetThumbnailEx(handle, &bitmap, 200, 150, KVZ_THUMB_OUTLINE | KVZ_THUMB_WORKSPACE, 0) == KVZ_OK) {
    KVZFreeBitmap(bitmap);
  }
  if (KVZSaveAsDocumentW(handle, path) == KVZ_ERR_SAVE) rc = KVZ_ERR_SAVE;
  KVZCloseDocument(handle);
  return rc;
}
