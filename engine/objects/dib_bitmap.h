// One picture of a label as a device-independent bitmap: a single block
// laid out exactly like a BMP file (14-byte file header, 40-byte info
// header, the full colour table for 1, 4 and 8 bits per pixel, rows
// bottom-up padded to 4 bytes), so that the picture object can store it in
// the template unchanged, draw it, and turn, mirror and invert it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/bitmap32.h"
#include "platform/gdi/device_context.h"
#include "platform/image/decoded_image.h"
#include "platform/image/picture_reducer.h"
#include "platform/text/ustring.h"

// An image block: the bytes of a complete BMP file image.
using DibBlock = std::vector<std::uint8_t>;

class CDibBitmap {
 public:
  // Results of the last operation (m_status).
  static constexpr int kOk = 0;
  static constexpr int kNoImage = -201;
  static constexpr int kCannotLock = -51;
  static constexpr int kCannotAllocate = -50;
  static constexpr int kDrawIncomplete = -204;
  static constexpr int kBadAngle = -207;
  // The engine's placeholder picture (a DIB resource of the engine).
  static constexpr int kPlaceholderResource = 155;

  CDibBitmap();
  ~CDibBitmap();
  CDibBitmap(const CDibBitmap&) = delete;
  CDibBitmap& operator=(const CDibBitmap&) = delete;

  // No image, empty path, every number 0.
  void Reset();
  // Loads a picture file; true at once without a change when the path is
  // empty or the bitmap holds its picture for the bound (Holds). Otherwise
  // the current image goes, the path is remembered, and the result says
  // whether the file gave an image (LoadFault says why not). A picture
  // larger than the bound is kept reduced to it, at the physical size of
  // the file's picture.
  bool LoadFile(const platform::UString& path, const platform::PictureBound& bound = {});
  // True when the held image is the picture of that path and keeps as many
  // pixels as the bound would: one kept smaller than its file is not held
  // for a bound that keeps more of it.
  bool Holds(const platform::UString& path, const platform::PictureBound& bound) const;
  // Why the last LoadFile gave no image; kNone after one that did.
  platform::PictureFault LoadFault() const { return m_loadFault; }
  // Loads one of the engine's DIB resources; false when there is none with
  // that number (the image is then gone). The placeholder's pixels are
  // shared by every bitmap that holds it, and turning it takes a turned
  // copy made once per process instead of moving its pixels.
  bool LoadResource(int id);
  // Takes a block made elsewhere (the template reader). The block must be a
  // BMP image whose headers agree with its size (see IsValidDibBlock);
  // otherwise it is dropped, the bitmap holds no image and the result is
  // false.
  bool Attach(DibBlock block);
  // Releases the image, empties the path, sets the rotation angle to 0.
  void Free();

  // Draws the picture into the rectangle (x, y, width, height) of the
  // context. transparent: white pixels leave the destination as it is.
  // mirrorMode 1 mirrors left to right, 2 flips top to bottom, both in the
  // frame of an object turned by rotation quarter turns; the stored pixels
  // never change. x and y are remembered unless -1, and the picture goes
  // to the remembered position.
  bool Draw(platform::DeviceContext& dc, int x, int y, int width, int height, bool transparent,
            int mirrorMode, int rotation);

  // The most pixels a draw converts the picture to: a larger picture is
  // drawn from a copy reduced to the bound (picture_reducer.h), its stored
  // pixels untouched. No bound until one is set.
  void SetDrawBound(const platform::PictureBound& bound);

  // Turns the pixels by 90 (counter-clockwise as displayed), 180 or 270
  // degrees; any other angle fails with kBadAngle. Width and height (pixels
  // and physical) swap for a quarter turn.
  bool Rotate(int angle);
  // Reverses the order of the rows.
  bool FlipVertical();
  // Reverses the pixels within every row.
  bool Mirror();
  // Inverts the colours: pixel bits at 1 bit, the colour table at 4 and 8
  // bits, the pixel bytes at 24 and 32 bits; 16-bit pictures stay.
  bool Invert();

  // Deep copy of another bitmap; the rotation angle becomes 0.
  void CopyFrom(const CDibBitmap& other);
  // True for equal geometry, position, colour layout, physical size, block
  // bytes and path (the rotation angle is not compared).
  bool IsSameAs(const CDibBitmap& other) const;

  bool HasImage() const { return m_block != nullptr && !m_block->empty(); }
  const DibBlock& Block() const;
  // Size in bytes of the image block (0 without an image).
  int BlockSize() const { return m_block != nullptr ? static_cast<int>(m_block->size()) : 0; }
  // The picture as 32-bit colour pixels, top row first; empty without an
  // image.
  platform::Bitmap32 ToBitmap32() const;
  // The same reduced to the bound where the picture is larger: one- and
  // four-bit pictures by the pixel at each kept pixel's centre, others by
  // the average.
  platform::Bitmap32 ToBitmap32Within(const platform::PictureBound& bound) const;

  int m_status = 0;
  int m_colorTableSize = 0;
  int m_physicalWidth = 0;
  int m_physicalHeight = 0;
  int m_rotationAngle = 0;
  int m_width = 0;
  int m_height = 0;
  int m_planes = 0;
  int m_bitCount = 0;
  int m_colorCount = 0;
  int m_x = 0;
  int m_y = 0;
  platform::UString m_path;

 private:
  // Reads the numbers from the block's headers.
  void ReadHeader();
  // Sets the status for an operation that needs pixels; false without an
  // image.
  bool NeedImage();
  int RowBytes() const;

  // The pixels of the last draw, kept for the next one: the picture
  // converted to colour words (flipped as `flip` says, FlipImage's
  // direction or -1 for none, and mapped to black and white when
  // `blackWhite`; a picture of fewer than 8 bits sampled to the drawn size
  // where that is smaller), and that image stretched to width x height in
  // `mode`.
  struct DrawnPixels {
    bool imageValid = false;
    int flip = -1;
    bool blackWhite = false;
    int sourceWidth = 0;  // the public numbers the image was made with
    int sourceHeight = 0;
    int sourceBitCount = 0;
    int imageWidth = 0;  // the sampled size, 0 for a picture not sampled
    int imageHeight = 0;
    platform::Bitmap32 image;
    bool stretchedValid = false;
    int width = 0;
    int height = 0;
    platform::StretchMode mode = platform::StretchMode::kBlackOnWhite;
    platform::Bitmap32 stretched;
  };
  static int FlipFor(int mirrorMode, int rotation);
  // The converted image for a draw of width x height, made again only when
  // its kind changed.
  const platform::Bitmap32& DrawnImage(int flip, bool blackWhite, int width, int height);
  // The picture sampled to width x height (at most its own size), each
  // pixel the one at the centre of what it stands for in the picture
  // flipped as `flip` says.
  platform::Bitmap32 SampledBitmap32(int width, int height, int flip) const;
  // The converted image stretched, made again only when the size or mode
  // changed; call after DrawnImage.
  const platform::Bitmap32& DrawnStretched(int width, int height, platform::StretchMode mode);
  // Forgets the kept pixels; every change of the block or its numbers calls
  // it.
  void PixelsChanged();
  // The block to change in place: the bitmap's own, copied first while
  // another bitmap (or the placeholder cache) shares it. Null, with the
  // status kCannotAllocate, when the copy cannot be made.
  DibBlock* OwnBlock();
  // Takes a shared placeholder block turned by `turn` degrees.
  void HoldPlaceholder(int turn);
  std::uint8_t* Pixels(DibBlock& block) { return block.data() + 54 + m_colorTableSize; }
  const std::uint8_t* Pixels() const { return m_block->data() + 54 + m_colorTableSize; }

  // Shared between copies of a bitmap and with the placeholder cache; never
  // changed while shared (see OwnBlock).
  std::shared_ptr<DibBlock> m_block;
  // The placeholder's turn (0, 90, 180, 270) while the block is the
  // cache's placeholder block of that turn; -1 for any other block.
  int m_placeholderTurn = -1;
  DrawnPixels m_drawn;
  platform::PictureBound m_drawBound;
  // What the last LoadFile gave: why it failed, the file's picture size
  // and the size it kept (both unturned).
  platform::PictureFault m_loadFault = platform::PictureFault::kNone;
  platform::KeptSize m_fileSize;
  platform::KeptSize m_keptSize;
};

// Row bytes of a BMP row of the given width and bit count, padded to 4.
long long BytesPerRow(long long width, int bitCount);

// True when the bytes are a BMP image this class can hold: "BM", a 40-byte
// info header, one plane, 1, 4, 8, 16, 24 or 32 bits per pixel without
// compression, positive width and height (rows bottom-up), the pixels right
// after the full colour table, and every row inside the block; at most
// platform::kMaxDecodedPixels pixels.
bool IsValidDibBlock(const std::uint8_t* data, size_t size);

// Loads a picture file by its extension into a new image block (empty when
// the file gives no picture, with the reason in *fault when given). A
// transparent colour other than white becomes white. A picture larger than
// the bound is reduced to it and keeps the physical size of the file's
// picture, whose size in pixels goes to *fileSize when given.
DibBlock LoadImageFile(const platform::UString& path, const platform::PictureBound& bound = {},
                       platform::PictureFault* fault = nullptr, platform::KeptSize* fileSize = nullptr);
// The imaging format number of a lower-case extension; 0 when unknown.
int ImageTypeFromExtension(platform::UStringView extension);
// The text after the last "." of a path; empty when there is none.
platform::UString GetFileExtension(platform::UStringView path);
// The engine's placeholder picture: 300 x 255 pixels, 24 bits, 72 dots per
// inch.
DibBlock MakePlaceholderPicture();
