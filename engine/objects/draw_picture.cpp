#include "engine/objects/draw_picture.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "engine/core/path_helpers.h"
#include "engine/core/text_codecs.h"
#include "engine/core/xml_helpers.h"
#include "engine/data/data_source_limits.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/objects/label_layer.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/gdi/device_context.h"

using platform::MulDiv;
using platform::UString;
using platform::UStringView;

namespace {

// zlib never inflates one byte to more than about 1032; a declared length
// beyond that cannot be honest and is refused before anything is allocated.
constexpr long long kMaxInflateRatio = 1032;

// The most a side of the box a picture keeps is held to: a square of it is
// the most pixels a picture may have.
constexpr long long kMaxBoxSide = 8192;

// Why a picture file gave no picture, as the user is told.
platform::UString FaultText(platform::PictureFault fault) {
  switch (fault) {
    case platform::PictureFault::kNoFile:
      return u"文件不存在或无法读取";
    case platform::PictureFault::kNotAFile:
      return u"不是图片文件（文件夹、设备或空文件）";
    case platform::PictureFault::kFileTooLarge:
      return u"文件超过 " + platform::FromUtf8(std::to_string(platform::kMaxImageFileBytes >> 20)) + u" MB";
    case platform::PictureFault::kUnknownFormat:
      return u"不支持这种图片格式";
    case platform::PictureFault::kNotAPicture:
      return u"文件内容不是支持的图片格式";
    case platform::PictureFault::kTooManyPixels:
      return u"像素太多，无法读取";
    case platform::PictureFault::kDamaged:
    case platform::PictureFault::kNone:
      break;
  }
  return u"文件不完整或已损坏";
}

// The file and the reason, as a refused print names them.
platform::UString FileFailure(const platform::UString& path, const platform::UString& reason) {
  return u"图片“" + path + u"”" + reason;
}

// New size (w, h) of a rectangle W x H for a picture of (pw, ph) by the
// scale mode; prevW and prevH are the size of the picture shown before
// (scale mode 1). A rule that would divide by zero keeps the rectangle.
void SizeByScaleMode(int mode, int keep, int pw, int ph, int prevW, int prevH, int W, int H, int& w, int& h) {
  w = W;
  h = H;
  switch (mode) {
    case 0:
      w = pw;
      h = ph;
      break;
    case 1:
      if (prevW != 0 && prevH != 0) {
        w = MulDiv(pw, W, prevW);
        h = MulDiv(ph, H, prevH);
      }
      break;
    case 2:
      if (keep != 0 && pw != 0 && ph != 0) {
        if (MulDiv(W, 10000, pw) > MulDiv(H, 10000, ph)) {
          w = MulDiv(H, pw, ph);
          h = H;
        } else {
          w = W;
          h = MulDiv(W, ph, pw);
        }
      }
      break;
    default:
      break;
  }
}

// Moves the edges of [left, right] x [top, bottom] to a new width w and
// height h, anchored by the alignment (0 centre, 1 top-left, then clockwise
// to 8 middle-left).
template <typename R>
void AlignToSize(R& r, int alignment, int w, int h) {
  // Wide arithmetic held in the int range: the edges come from the template.
  const long long W = static_cast<long long>(r.right) - r.left, H = static_cast<long long>(r.bottom) - r.top;
  auto plus = [](int edge, long long by) { return platform::SaturateToInt(edge + by); };
  if (w != W) {
    switch (alignment) {
      case 0:
      case 2:
      case 6:
        r.left = plus(r.left, (W - w) / 2);
        r.right = plus(r.left, w);
        break;
      case 1:
      case 7:
      case 8:
        r.right = plus(r.left, w);
        break;
      case 3:
      case 4:
      case 5:
        r.left = plus(r.right, -static_cast<long long>(w));
        break;
      default:
        break;
    }
  }
  if (h != H) {
    switch (alignment) {
      case 0:
      case 4:
      case 8:
        r.top = plus(r.top, (H - h) / 2);
        r.bottom = plus(r.top, h);
        break;
      case 1:
      case 2:
      case 3:
        r.bottom = plus(r.top, h);
        break;
      case 5:
      case 6:
      case 7:
        r.top = plus(r.bottom, -static_cast<long long>(h));
        break;
      default:
        break;
    }
  }
}

}  // namespace

DibBlock DecodeEmbeddedPicture(const UString& text, long long length) {
  if (length <= 0 || length > CDrawPicture::kMaxEmbeddedBytes || text.empty()) return {};
  std::string base64;
  WideToUtf8String(text, base64);
  const std::string compressed = DecodeBase64Bytes(base64);
  if (compressed.empty() || length > static_cast<long long>(compressed.size()) * kMaxInflateRatio + 64)
    return {};
  DibBlock block;
  try {
    block.assign(static_cast<size_t>(length), 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  uLongf inflated = static_cast<uLongf>(length);
  if (uncompress(block.data(), &inflated, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      inflated != static_cast<uLongf>(length) || !IsValidDibBlock(block.data(), block.size())) {
    return {};
  }
  return block;
}

UString EncodeEmbeddedPicture(const DibBlock& block) {
  if (block.empty()) return {};
  uLongf size = compressBound(static_cast<uLong>(block.size()));
  std::vector<Bytef> compressed(size);
  if (compress2(compressed.data(), &size, block.data(), static_cast<uLong>(block.size()), 9) != Z_OK)
    return {};
  UString text;
  Base64EncodeToText(compressed.data(), static_cast<int>(size), text);
  return text;
}

CDrawPicture::CDrawPicture() {
  Init();
}

CDrawPicture::CDrawPicture(const LabelRect& rect) : CDrawObj(rect) {
  Init();
}

CDrawPicture::~CDrawPicture() = default;

void CDrawPicture::Init() {
  m_kind = kPicture;
  m_bitmap = std::make_unique<CDibBitmap>();
  m_bitmap->LoadResource(CDibBitmap::kPlaceholderResource);
  m_srcWidth = m_bitmap->m_physicalWidth;
  m_srcHeight = m_bitmap->m_physicalHeight;
  m_style |= kStyleOpaque;
}

UString CDrawPicture::ResolvePicturePath(UStringView path) const {
  if (!path.empty() && path.front() == u'/' && (path.size() < 2 || path[1] != u'/')) return UString(path);
  const CDocumentContext* doc = m_layer != nullptr ? m_layer->Document() : nullptr;
  if (doc == nullptr || doc->DocumentPath().empty()) return UString(path);
  const UString folder = GetDirectoryPart(doc->DocumentPath());
  const bool foreignRoot =
      path.find(u':') != UStringView::npos ||
      (path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/'));
  return JoinPath(folder, foreignRoot ? GetFileNamePart(path) : UString(path));
}

void CDrawPicture::ApplyChangeFlags(CDibBitmap& bmp) const {
  if (m_change & kChangeMirror) bmp.Mirror();
  if (m_change & kChangeFlip) bmp.FlipVertical();
  if (m_change & kChangeInvert) bmp.Invert();
}

// A picture can show no more on a label than the label has dots, so a
// larger one is kept reduced: a file of 8192 x 8192 pixels would otherwise
// hold hundreds of megabytes while it is read, drawn and printed. The bound
// is twice the label's resolution across and down (four times its dots),
// each side of the picture on its own and never below the label's longer
// side in dots, so that a box anywhere on the label, turned or stretched,
// draws from at least as many pixels as it has dots. The resolution is the
// page's now: a linked picture read for a lower one is read again
// (KeepOwnPictureSharp). A picture embedded larger (from a template made
// elsewhere) keeps its stored pixels and is drawn from a copy reduced to
// the same bound.
platform::PictureBound CDrawPicture::KeptPictureBound() const {
  if (m_layer == nullptr) return {};
  const CLabelFormat& label = m_layer->m_labelFormat;
  const CPageFormat* page = label.m_pageFormat;
  constexpr long long kHimetricPerInch = 2540;
  auto dots = [](long long length, int dpi) {
    return std::max(1LL, std::max(0LL, length) * std::clamp(dpi, 1, 100000) / kHimetricPerInch);
  };
  const long long across = dots(label.m_width, page != nullptr ? page->m_dpix : 600);
  const long long down = dots(label.m_height, page != nullptr ? page->m_dpiy : 600);
  platform::PictureBound bound;
  bound.maxSide = static_cast<int>(std::min<long long>(2 * std::max(across, down), INT_MAX));
  bound.maxPixels = std::min(platform::kMaxDecodedPixels, across > platform::kMaxDecodedPixels / down / 4
                                                              ? platform::kMaxDecodedPixels
                                                              : 4 * across * down);
  // However the pixel count cuts a picture stretched into its box, each
  // side keeps the label's dots along its longer side: no box on the label
  // has more (within what a picture may hold).
  bound.boxSide = static_cast<int>(std::min<long long>(std::max(across, down), kMaxBoxSide));
  return bound;
}

void CDrawPicture::KeepOwnPictureSharp() {
  CDibBitmap& bmp = *m_bitmap;
  if (m_sourceType != kLinkedFile || !bmp.HasImage() || bmp.m_path.empty()) return;
  if (bmp.Holds(bmp.m_path, KeptPictureBound())) return;
  // Read again as the reload did: turned to where the change flags went on,
  // changed, then turned as far as the held pixels are. A file gone since
  // leaves the picture held.
  CDibBitmap fresh;
  if (!LoadPictureFile(fresh, bmp.m_path)) return;
  const int angle = bmp.m_rotationAngle;
  if (m_flagsAngle != 0 && !fresh.Rotate(m_flagsAngle)) return;
  ApplyChangeFlags(fresh);
  const int rest = (angle - m_flagsAngle + 360) % 360;
  if (rest != 0 && !fresh.Rotate(rest)) return;
  bmp.CopyFrom(fresh);
  bmp.m_rotationAngle = angle;
}

void CDrawPicture::DrawOwnPicture(platform::DeviceContext& dc, int x, int y, int width, int height,
                                  bool transparent) {
  KeepOwnPictureSharp();
  m_bitmap->SetDrawBound(KeptPictureBound());
  m_bitmap->Draw(dc, x, y, width, height, transparent, MirrorMode(), m_rotation);
}

bool CDrawPicture::LoadPictureFile(CDibBitmap& bmp, const UString& path, UString* failure) const {
  const CDocumentContext* doc = m_layer != nullptr ? m_layer->Document() : nullptr;
  const platform::PictureBound bound = KeptPictureBound();
  UString refused;
  bool loaded = false;
  if (doc == nullptr || !doc->UserFoldersOnly()) {
    loaded = bmp.LoadFile(path, bound);
  } else {
    std::string resolved;
    loaded = !path.empty() && ResolveUserDataPath(platform::ToUtf8(path), resolved, refused) &&
             bmp.LoadFile(platform::FromUtf8(resolved), bound);
  }
  if (!loaded && failure != nullptr)
    *failure = FileFailure(path, refused.empty() ? FaultText(bmp.LoadFault()) : u"：" + refused);
  return loaded;
}

bool CDrawPicture::LoadOwnPicture() {
  CDibBitmap& bmp = *m_bitmap;
  m_ownFailure.clear();
  switch (m_sourceType) {
    case kLinkedFile: {
      if (m_file.empty()) return false;
      const bool held = bmp.Holds(m_file, KeptPictureBound());
      if (LoadPictureFile(bmp, m_file, &m_ownFailure)) return !held;
      // The file's own reason is the one told, unless it is only missing
      // and the one beside the template has another.
      UString besideFailure;
      const platform::PictureFault fault = bmp.LoadFault();
      const UString resolved = ResolvePicturePath(GetFileNamePart(m_file));
      if (LoadPictureFile(bmp, resolved, &besideFailure)) {
        m_file = resolved;
        m_ownFailure.clear();
        return true;
      }
      if (fault == platform::PictureFault::kNoFile && bmp.LoadFault() != platform::PictureFault::kNoFile)
        m_ownFailure = besideFailure;
      bmp.Free();
      return false;
    }
    case kEmbedded: {
      if (m_file.empty()) return false;
      const bool loaded = LoadPictureFile(bmp, m_file, &m_ownFailure);
      if (!loaded) bmp.Free();
      m_file.clear();
      return loaded;
    }
    case kDataField: {
      const UString path = ResolvePicturePath(GetDisplayText(0));
      const bool held = bmp.Holds(path, KeptPictureBound());
      if (LoadPictureFile(bmp, path)) return !held;
      bmp.Free();
      return false;
    }
    default:
      return false;
  }
}

bool CDrawPicture::LoadLabelPicture(const CLabelNo* label, CDibBitmap& bmp, UString* failure) const {
  const UString value = const_cast<CDrawPicture*>(this)->GetLabelValue(label, 0);
  // An empty value names no picture: the label has none, as an empty text
  // prints none.
  if (value.empty()) return false;
  if (!LoadPictureFile(bmp, ResolvePicturePath(value), failure)) return false;
  if ((m_rotation & 3) != 0) bmp.Rotate((m_rotation & 3) * 90);
  // The label's picture shows as the object's own picture does on screen.
  ApplyChangeFlags(bmp);
  return true;
}

void CDrawPicture::ReloadContent() {
  m_rect = m_rect.Normalized();
  const bool fresh = LoadOwnPicture();
  CDibBitmap& bmp = *m_bitmap;
  if (!bmp.HasImage()) return;
  const int want = (m_rotation & 3) * 90;
  if (bmp.m_rotationAngle != want) bmp.Rotate((((m_rotation & 3) + 4) * 90 - bmp.m_rotationAngle) % 360);
  // The change flags go onto pixels just read from a file, once: pixels
  // that came from the template or an earlier reload already carry them.
  if (fresh) {
    ApplyChangeFlags(bmp);
    m_flagsAngle = bmp.m_rotationAngle;
  }
  const int prevW = m_srcWidth, prevH = m_srcHeight;
  m_srcWidth = bmp.m_physicalWidth;
  m_srcHeight = bmp.m_physicalHeight;
  int w = 0, h = 0;
  SizeByScaleMode(m_scaleMode, m_keep, m_srcWidth, m_srcHeight, prevW, prevH, m_rect.Width(), m_rect.Height(),
                  w, h);
  AlignToSize(m_rect, m_alignment, w, h);
}

LabelRect CDrawPicture::GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* label, int flag) const {
  const LabelRect rect = CDrawObj::GetBoundsForDC(dc, label, flag);
  if (m_sourceType != kDataField || m_layer == nullptr) return rect;
  CDibBitmap bmp;
  if (!LoadLabelPicture(label, bmp)) return rect;
  return LabelPictureBounds(bmp, dc, rect);
}

LabelRect CDrawPicture::LabelPictureBounds(const CDibBitmap& bmp, const DeviceMetrics* dc,
                                           LabelRect rect) const {
  if (m_layer == nullptr) return rect;
  int pw = bmp.m_physicalWidth, ph = bmp.m_physicalHeight;
  m_layer->m_labelFormat.SizeToDevice(pw, ph, dc);
  const int W = rect.Width(), H = rect.Height();
  const LabelRect own = m_rect.Normalized();
  int w = pw, h = ph;
  switch (m_scaleMode) {
    case 1:
      if (m_srcWidth != 0 && m_srcHeight != 0) {
        w = MulDiv(pw, own.Width(), m_srcWidth);
        h = MulDiv(ph, own.Height(), m_srcHeight);
      }
      break;
    case 2:
      w = W;
      h = H;
      if (m_keep != 0 && pw != 0 && ph != 0) {
        if (MulDiv(H, 10000, ph) < MulDiv(W, 10000, pw)) {
          w = MulDiv(pw, H, ph);
          h = H;
        } else {
          h = MulDiv(ph, W, pw);
          w = W;
        }
      }
      break;
    default:
      break;
  }
  AlignToSize(rect, m_alignment, w, h);
  return rect;
}

void CDrawPicture::Rotate(int n, int cx, int cy, const LabelRect* labelRect) {
  if (n >= 1 && n <= 3 && m_bitmap->HasImage()) m_bitmap->Rotate(n * 90);
  if (n == 1 || n == 3) std::swap(m_srcWidth, m_srcHeight);
  CDrawObj::Rotate(n, cx, cy, labelRect);
}

UString CDrawPicture::OwnPictureFailure() const {
  if (m_bitmap->HasImage()) return {};
  if (!m_ownFailure.empty()) return m_ownFailure;
  return m_sourceType == kEmbedded ? u"嵌入模板的图片已损坏" : u"图片无法读取";
}

platform::UniqueBitmap CDrawPicture::RenderBitmap(const CLabelNo* label, int flag) {
  m_drawFailure.clear();
  CDibBitmap labelPicture;
  if (m_sourceType == kDataField) {
    if (!LoadLabelPicture(label, labelPicture, &m_drawFailure)) return nullptr;
  } else if (!m_bitmap->HasImage()) {
    m_drawFailure = OwnPictureFailure();
    return nullptr;
  }
  // A data field's box is sized by the picture just read for the label.
  const LabelRect box =
      m_sourceType == kDataField
          ? LabelPictureBounds(labelPicture, nullptr, CDrawObj::GetBoundsForDC(nullptr, label))
          : GetBoundsForDC(nullptr, label);
  int w = 0, h = 0;
  if (!RenderableBoxSize(box, w, h)) return nullptr;
  platform::MonoBitmap bits(w, h);
  {
    const CPageFormat* page = m_layer != nullptr ? m_layer->m_labelFormat.m_pageFormat : nullptr;
    platform::DeviceContext dc(bits, page ? page->m_dpix : 600, page ? page->m_dpiy : 600);
    dc.SetBkMode(platform::kOpaque);
    if (m_sourceType == kDataField) {
      labelPicture.Draw(dc, 0, 0, w, h, false, MirrorMode(), m_rotation);
    } else {
      DrawOwnPicture(dc, 0, 0, w, h, false);
    }
  }
  return platform::UniqueBitmap(platform::CreateBitmapHandle(std::move(bits)));
}

void CDrawPicture::Draw(platform::DeviceContext& dc, const CMVViewInfo* view) {
  platform::Rect r{m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
  if (view != nullptr) view->ModelToDevice(r, true);
  r = r.Normalized();
  if (m_bitmap->HasImage()) {
    DrawOwnPicture(dc, r.left, r.top, r.Width(), r.Height(), Transparent());
    return;
  }
  // No picture: the outline with both diagonals.
  const platform::Brush oldBrush = dc.SelectBrush(platform::Brush::Null());
  dc.Rectangle(r.left, r.top, r.right, r.bottom);
  dc.SelectBrush(oldBrush);
  dc.MoveTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.MoveTo(r.right - 1, r.top);
  dc.LineTo(r.left, r.bottom - 1);
}

void CDrawPicture::DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                              bool) {
  m_drawFailure.clear();
  DeviceMetrics metrics;
  metrics.logPixelsX = dc.dpiX();
  metrics.logPixelsY = dc.dpiY();
  // A data field's picture is read once for the label: its box is sized
  // by it.
  CDibBitmap labelPicture;
  const bool fieldPicture =
      m_sourceType == kDataField && LoadLabelPicture(label, labelPicture, &m_drawFailure);
  const LabelRect bounds =
      fieldPicture ? LabelPictureBounds(labelPicture, &metrics, CDrawObj::GetBoundsForDC(&metrics, label))
                   : CDrawObj::GetBoundsForDC(&metrics, label);
  // The picture is scaled to its box: a box no bitmap may have is not drawn.
  int w = 0, h = 0;
  if (!RenderableBoxSize(bounds, w, h)) return;
  platform::Rect r{bounds.left, bounds.top, bounds.right, bounds.bottom};
  r.Offset(offset.x, offset.y);
  if (m_sourceType == kDataField) {
    if (fieldPicture) labelPicture.Draw(dc, r.left, r.top, w, h, Transparent(), MirrorMode(), m_rotation);
  } else if (m_bitmap->HasImage()) {
    DrawOwnPicture(dc, r.left, r.top, w, h, Transparent());
  } else {
    m_drawFailure = OwnPictureFailure();
  }
}

void CDrawPicture::MoveHandleTo(int n, int x, int y, int keyFlags, CMVViewInfo* view) {
  if (m_scaleMode == 0) return;
  if (m_keep == 0 || m_srcWidth == 0 || m_srcHeight == 0) {
    CDrawObj::MoveHandleTo(n, x, y, keyFlags, view);
    return;
  }
  const LabelRect old = m_rect;
  if (n < 1 || n > 8) n = 1;
  LabelRect r = RectWithHandleAt(n, x, y);
  const float u = static_cast<float>(r.Width()) / static_cast<float>(m_srcWidth);
  const float v = static_cast<float>(r.Height()) / static_cast<float>(m_srcHeight);
  if (u != v) {
    const int byV = static_cast<int>(static_cast<float>(m_srcWidth) * v);
    const int byU = static_cast<int>(static_cast<float>(m_srcHeight) * u);
    switch (n) {
      case 1:
        u > v ? void(r.left = r.right - byV) : void(r.top = r.bottom - byU);
        break;
      case 3:
        u > v ? void(r.right = r.left + byV) : void(r.top = r.bottom - byU);
        break;
      case 5:
        u > v ? void(r.right = r.left + byV) : void(r.bottom = r.top + byU);
        break;
      case 7:
        u > v ? void(r.left = r.right - byV) : void(r.bottom = r.top + byU);
        break;
      case 2:
      case 6: {
        const int cx = static_cast<int>((static_cast<long long>(old.left) + old.right) / 2);
        r.left = cx - byV / 2;
        r.right = r.left + byV;
        break;
      }
      case 4:
      case 8: {
        const int cy = static_cast<int>((static_cast<long long>(old.top) + old.bottom) / 2);
        r.top = cy - byU / 2;
        r.bottom = r.top + byU;
        break;
      }
    }
  }
  MoveTo(r);
}

std::unique_ptr<CDrawObj> CDrawPicture::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawPicture>(rect);
}

void CDrawPicture::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  const auto* o = dynamic_cast<const CDrawPicture*>(&source);
  if (o == nullptr || o == this) return;
  DrawPictureFields::operator=(*o);
  m_bitmap->CopyFrom(*o->m_bitmap);
  // The copied pixels are turned as far as the source's: a reload of the
  // copy must not turn them again.
  m_bitmap->m_rotationAngle = o->m_bitmap->m_rotationAngle;
  m_flagsAngle = o->m_flagsAngle;
  m_ownFailure = o->m_ownFailure;
}

int CDrawPicture::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  if (!CDrawObj::IsEqual(other)) return 0;
  const auto* o = dynamic_cast<const CDrawPicture*>(&other);
  if (o == nullptr) return 0;
  return (static_cast<const DrawPictureFields&>(*this) == *o && m_bitmap->IsSameAs(*o->m_bitmap)) ? 1 : 0;
}
