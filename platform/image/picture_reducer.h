// Keeping a picture at the size the label can draw it. A picture larger
// than its bound (decoded_image.h, PictureBound) is reduced while it is
// decoded: the reducer takes the picture's rows one by one and holds only
// the reduced picture and one row of sums, never the picture at its own
// size.
//
// How a picture is reduced follows how the label draws it: pictures of 1 and
// 4 bits are drawn colour on colour (the nearest pixel), so each kept pixel
// is the picture's pixel at its centre and the picture keeps its palette,
// its bits and its transparent entry (one bit stays one bit, packed); such
// pictures are reduced only when they are too large to hold at all, since
// the draw samples them again. Pictures of 8 and 24 bits are drawn
// halftoned, so each kept pixel is the average of the pixels it stands for,
// with the transparent colour counted as white (as it shows), giving grey
// of 8 bits for a picture whose palette is all grey and colour of 24 bits
// otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/decoded_image.h"

namespace platform {

// The size a picture of width x height is kept at under the bound: its own
// when it fits. Otherwise each side is cut to the bound's longest side on
// its own (a picture stretched into its box needs the box's dots on each
// side, whatever its proportions), then both sides shrink alike to the
// bound's pixel count, but neither below the bound's box side (or its own
// size): a side held there leaves the other side the rest of the count.
// Each side at least one pixel. `sampled` pictures (palette pictures of 1 or
// 4 bits, drawn by their nearest pixel) keep their own size under any bound
// while it is within kMaxDecodedPixels, else the largest of their
// proportions within it.
struct KeptSize {
  int width = 0;
  int height = 0;
};
KeptSize KeptPictureSize(int width, int height, const PictureBound& bound, bool sampled = false);

// The pixel at the centre of each of `kept` equal parts of `length` pixels:
// the one a picture drawn by its nearest pixel shows for that part.
std::vector<int> PartCentres(int length, int kept);

class PictureReducer {
 public:
  // form: the picture's size, bit count, palette, transparency and
  // resolution (its pixels are not used). The kept picture is width x
  // height, at most the picture's own size. sampled: every kept pixel is
  // the picture's pixel at its centre whatever the bit count, for pictures
  // whose rows come in passes rather than top to bottom.
  PictureReducer(const DecodedImage& form, int width, int height, bool sampled);

  // Row y of the picture, in the picture's pixel form (one palette index or
  // red, green and blue per pixel). Averaged pictures need every row once,
  // top to bottom; a row out of that order fails the reduction.
  void AddRow(int y, const std::uint8_t* pixels);
  // False for a row a sampled picture takes no pixel from, which need not
  // be converted or added.
  bool WantsRow(int y) const;
  // Part of row y of a sampled picture: count pixels at x0, x0 + dx, ...
  void AddPassRow(int y, int x0, int dx, int count, const std::uint8_t* pixels);
  // The kept picture (packed when it has 1 or 4 bits); false when rows were
  // missing or out of order, or a palette index was outside the palette.
  bool Finish(DecodedImage& out);

 private:
  void EmitAveragedRow();
  // A whole row y of a sampled picture.
  void AddSampledRow(int y, const std::uint8_t* pixels);

  DecodedImage m_out;
  int m_sourceWidth = 0;
  int m_sourceHeight = 0;
  int m_sourceBytes = 1;  // bytes per pixel of the picture's rows
  bool m_sampled = false;
  bool m_failed = false;
  // Sampled: the picture's column and row at the centre of each kept pixel.
  std::vector<int> m_sampleX;
  std::vector<int> m_sampleY;
  long long m_sampledCount = 0;  // kept pixels filled
  // Averaged: where each kept column and row begins in the picture (one
  // more entry than kept columns or rows), the sums of the kept row being
  // made, and the picture's row expected next.
  std::vector<int> m_columnStart;
  std::vector<int> m_rowStart;
  std::vector<std::uint64_t> m_sums;
  std::vector<ColorRef> m_sourcePalette;  // the palette as it shows
  std::optional<ColorRef> m_key;          // a colour picture's transparent colour
  int m_keptRow = 0;
  int m_nextRow = 0;
};

// A whole decoded picture (packed or not) reduced to width x height (see
// PictureReducer; sampled as there). Empty when the picture is
// inconsistent.
std::optional<DecodedImage> ReducePicture(const DecodedImage& image, int width, int height,
                                          bool sampled = false);

}  // namespace platform
