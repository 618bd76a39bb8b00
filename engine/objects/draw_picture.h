// The picture object: a picture embedded in the template (a BMP image,
// zlib-compressed and base64-encoded in the element text), linked by its
// file path, or named by the object's value (a data field) and so possibly
// different on every label. It sizes and aligns its rectangle to the
// picture, draws it on screen and for output, and renders it to one bit at
// printer resolution.
#pragma once

#include <memory>
#include <pugixml.hpp>

#include "engine/objects/dib_bitmap.h"
#include "engine/objects/draw_obj.h"
#include "platform/text/ustring.h"

// The stored settings of a picture object, as its "picture" element holds
// them (draw_picture_xml.cpp); the embedded image is the object's own.
struct DrawPictureFields {
  int m_sourceType = 1;      // CDrawPicture::Source
  int m_scaleMode = 1;       // sizing: 0 the picture's, 1 the scale kept, 2 the rectangle kept
  int m_keep = 1;            // non-zero: the aspect ratio is kept
  int m_srcWidth = 0;        // physical width of the picture last loaded
  int m_srcHeight = 0;       // and its height
  int m_change = 0;          // CDrawPicture::kChange... bits applied to the pixels
  int m_onError = 3;         // kept and written back
  int m_dataScale = 0;       // kept and written back
  int m_alignment = 0;       // anchor kept when the size changes: 0 centre, 1..8 round from top-left
  platform::UString m_file;  // path of a linked picture

  bool operator==(const DrawPictureFields&) const = default;
};

class CDrawPicture : public CDrawObj, public DrawPictureFields {
 public:
  // Source types.
  enum Source { kEmbedded = 0, kLinkedFile = 1, kDataField = 2 };
  // Bits of the change flags, applied to the pixels of a loaded picture.
  static constexpr int kChangeMirror = 1;
  static constexpr int kChangeFlip = 2;
  static constexpr int kChangeInvert = 4;
  // Style bit: the background (white) is painted instead of transparent.
  static constexpr int kStyleOpaque = 0x100;
  // The largest image block an embedded picture may declare (bytes).
  static constexpr long long kMaxEmbeddedBytes = 256LL * 1024 * 1024;

  CDrawPicture();
  explicit CDrawPicture(const LabelRect& rect);
  ~CDrawPicture() override;

  // ---- XML (draw_picture_xml.cpp) ----

  // Reads the common attributes and the "picture" child. An embedded image
  // is used only when it passes every check (see DecodeEmbeddedPicture);
  // one that does not leaves the object without an image. Returns 1 (an
  // XML error) when the "picture" child is missing, else 0.
  int LoadXml(pugi::xml_node element) override;
  // Writes the common attributes, "type" "drawpicture" and the "picture"
  // child (reused when present); for an embedded picture its compressed
  // image as the child's text. Returns 0.
  int SaveXml(pugi::xml_node element) const override;

  // ---- Content, drawing and copying (draw_picture.cpp) ----

  // Loads the picture by source type, turns it to the object's rotation,
  // applies the change flags to pixels just loaded from a file, and sizes
  // and aligns the rectangle by the scale mode.
  void ReloadContent() override;
  // The device rectangle; for a data-field picture sized and aligned to
  // the picture of that label.
  LabelRect GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* label = nullptr,
                           int flag = 0) const override;
  void Rotate(int n, int cx, int cy, const LabelRect* labelRect) override;
  platform::UniqueBitmap RenderBitmap(const CLabelNo* label, int flag) override;
  void Draw(platform::DeviceContext& dc, const CMVViewInfo* view) override;
  void DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                  bool preview) override;
  void MoveHandleTo(int n, int x, int y, int keyFlags = 0, CMVViewInfo* view = nullptr) override;
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;
  void CopyFrom(const CDrawObj& source) override;
  int IsEqual(const CDrawObj& other) const override;

  // Where a picture path of the object is looked for: a Linux absolute
  // path as it is; a path with a drive or volume another system gave it
  // ("D:\...", "\\server\...") by its file name in the document's folder;
  // any other relative path below the document's folder.
  platform::UString ResolvePicturePath(platform::UStringView path) const;

  const CDibBitmap& Bitmap() const { return *m_bitmap; }
  CDibBitmap& Bitmap() { return *m_bitmap; }

  // Why the last RenderBitmap or DrawOutput drew no picture for its label:
  // the file and the reason ("图片“…”文件不存在或无法读取"), or an embedded
  // picture that did not decode; empty when it drew one, or when a data
  // field's value named no picture for that label (which then has none).
  const platform::UString& DrawFailure() const { return m_drawFailure; }

 private:
  void Init();
  // Loads the object's own picture by source type; true when the bitmap
  // got new pixels from a file.
  bool LoadOwnPicture();
  // Loads the picture of one label of a data-field object into bmp,
  // turned and changed as the object's own picture is; false when it does
  // not load (why in *failure) or the value names no picture (*failure
  // untouched).
  bool LoadLabelPicture(const CLabelNo* label, CDibBitmap& bmp, platform::UString* failure = nullptr) const;
  // `rect` (the object's device rectangle) sized and aligned by the scale
  // mode to a data field's picture of one label (GetBoundsForDC).
  LabelRect LabelPictureBounds(const CDibBitmap& bmp, const DeviceMetrics* dc, LabelRect rect) const;
  void ApplyChangeFlags(CDibBitmap& bmp) const;
  // Loads a picture file into bmp; for a template someone else wrote (see
  // CDocumentContext::UserFoldersOnly) only a file in the user's own
  // folders, as with its data files, so that it cannot print or embed any
  // image the user can read. False when it does not load or is refused,
  // with the file and the reason in *failure when given.
  bool LoadPictureFile(CDibBitmap& bmp, const platform::UString& path,
                       platform::UString* failure = nullptr) const;
  // Why the object's own picture is missing; empty while it holds one.
  platform::UString OwnPictureFailure() const;
  // Reads a linked picture again when it was kept smaller than the bound
  // now allows (the page's resolution rose since it was read).
  void KeepOwnPictureSharp();
  // The most pixels a picture of this object is kept and drawn at: twice
  // the label's resolution across and down (see the definition); no bound
  // for an object on no label.
  platform::PictureBound KeptPictureBound() const;
  // Draws the object's own picture (not a record's) into the box, from at
  // most the pixels KeptPictureBound allows.
  void DrawOwnPicture(platform::DeviceContext& dc, int x, int y, int width, int height, bool transparent);
  int MirrorMode() const { return (m_style >> 4) & 3; }
  bool Transparent() const { return (m_style & kStyleOpaque) == 0; }

  std::unique_ptr<CDibBitmap> m_bitmap;
  // The bitmap's turn when the change flags went onto its pixels.
  int m_flagsAngle = 0;
  // Why the last reload left the object without its picture.
  platform::UString m_ownFailure;
  platform::UString m_drawFailure;
};

// The image block of an embedded picture: base64 text of the zlib stream,
// inflated to exactly `length` bytes. Empty unless the length is within
// kMaxEmbeddedBytes and what the compressed size can hold, the text
// decodes, the stream inflates to exactly that length, and the result is a
// BMP image whose headers agree with its size.
DibBlock DecodeEmbeddedPicture(const platform::UString& text, long long length);
// The element text of an embedded picture: the block compressed with zlib
// at level 9, base64-encoded without line breaks. Empty for an empty block.
platform::UString EncodeEmbeddedPicture(const DibBlock& block);
