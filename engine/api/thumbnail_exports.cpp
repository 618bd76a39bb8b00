// Exported thumbnail functions. No exception leaves any of them.
#include "engine/api/bitmap_handle.h"
#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/view/view_info.h"

// The public thumbnail flags are the view's own bits, passed on unchanged.
static_assert(KVZ_THUMB_OUTLINE == kViewOutlineOnly);
static_assert(KVZ_THUMB_LABEL_SIZE == kViewSizeToLabel);
static_assert(KVZ_THUMB_WORKSPACE == kViewWorkspaceBackground);
static_assert(KVZ_THUMB_MAX_SIDE == CMVDocument::kMaxThumbnailSide);

KVZAPI int KVZGetThumbnailEx(int handle, KVZBitmapHandle* bitmap, int width, int height, int flags,
                             int extra) {
  if (bitmap) *bitmap = nullptr;
  try {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    platform::HBitmap made = nullptr;
    if (!doc->RenderThumbnail(width, height, made, flags, extra)) return KVZ_ERR_FAILED;
    // Without a place to put it the bitmap would be lost: it is freed and
    // the call reports that none was made.
    if (!bitmap) {
      platform::DeleteBitmap(made);
      return KVZ_ERR_FAILED;
    }
    *bitmap = ToKvzBitmap(made);
    return KVZ_OK;
  } catch (...) {
    return KVZ_ERR_FAILED;
  }
}

KVZAPI int KVZGetThumbnail(int handle, KVZBitmapHandle* bitmap, int size) {
  return KVZGetThumbnailEx(handle, bitmap, size, size, 0, 0);
}

KVZAPI void KVZFreeBitmap(KVZBitmapHandle bitmap) {
  // Freeing touches only the bitmap's own memory and cannot throw.
  platform::DeleteBitmap(FromKvzBitmap(bitmap));
}

KVZAPI int KVZGetThumbnailXMLW(int handle, int width, int height, std::u16string& text) {
  try {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    doc->GetThumbnailBase64(width, height, text);
    return KVZ_TRUE;
  } catch (...) {
    return KVZ_FALSE;
  }
}

KVZAPI int KVZGetThumbnailXMLA(int handle, int width, int height, std::string& text) {
  try {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_FALSE;
    platform::UString wide;
    doc->GetThumbnailBase64(width, height, wide);
    // Base64 text is ASCII: the same in every code page. Left as it was
    // when nothing was rendered.
    if (!wide.empty()) text = ApiWideToAnsi(wide);
    return KVZ_TRUE;
  } catch (...) {
    return KVZ_FALSE;
  }
}
