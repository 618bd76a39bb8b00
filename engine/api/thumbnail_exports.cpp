// Exported thumbnail functions. No exception leaves any of them.
#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"

KVZAPI int KVZGetThumbnailEx(int handle, platform::GdiBitmap** bitmap, int width, int height, int flags,
                             int extra) {
  if (bitmap) *bitmap = nullptr;
  try {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 2;
    platform::HBitmap made = nullptr;
    if (!doc->RenderThumbnail(width, height, made, flags, extra)) return 1;
    // Without a place to put it the bitmap would be lost: it is freed and
    // the call reports that none was made.
    if (!bitmap) {
      platform::DeleteBitmap(made);
      return 1;
    }
    *bitmap = made;
    return 0;
  } catch (...) {
    return 1;
  }
}

KVZAPI int KVZGetThumbnail(int handle, platform::GdiBitmap** bitmap, int size) {
  return KVZGetThumbnailEx(handle, bitmap, size, size, 0, 0);
}

KVZAPI int KVZGetThumbnailXMLW(int handle, int width, int height, std::u16string& text) {
  try {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    return doc->GetThumbnailBase64(width, height, text);
  } catch (...) {
    return 0;
  }
}

KVZAPI int KVZGetThumbnailXMLA(int handle, int width, int height, std::string& text) {
  try {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return 0;
    platform::UString wide;
    int result = doc->GetThumbnailBase64(width, height, wide);
    // Base64 text is ASCII: the same in every code page. Left as it was
    // when nothing was rendered.
    if (!wide.empty()) text = ApiWideToAnsi(wide);
    return result;
  } catch (...) {
    return 0;
  }
}
