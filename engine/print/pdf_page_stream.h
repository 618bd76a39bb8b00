// The page description of a driver job: a PDF whose pages are page bitmaps
// drawn at the printer's resolution, each placed at the top left of the
// media, written out while the pages are added. The output is gathered
// into blocks and handed to the caller's writer as each block fills, so
// the spooler receives the first pages while later ones are still drawn.
//
// The document is written here rather than through a drawing library's
// PDF surface: its pages are nothing but one image each, and everything a
// page needs (the compressor's state, the packed image and its compressed
// bytes) is made for the first page and kept for the next. A PDF surface
// set up and tore down its compressor for each page, and whether the heap
// grew and shrank with it depended only on where the heap happened to lie:
// 1,000 labels took 0.5 s or 3 s by the length of the home folder's path.
// A job of any length holds one page bitmap, its compressed image, one
// block and 24 bytes a page for the cross-reference table.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/bitmap32.h"
#include "platform/gdi/print_page.h"

class CPdfPageStream {
 public:
  // Takes the next bytes of the document; false when they could not be
  // sent, which ends the document.
  using Writer = std::function<bool(std::string_view bytes)>;
  // Bytes gathered before they go to the writer.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // A document of pages width x height (0.01 mm) for the writer.
  CPdfPageStream(int width, int height, Writer writer);
  ~CPdfPageStream();
  CPdfPageStream(const CPdfPageStream&) = delete;
  CPdfPageStream& operator=(const CPdfPageStream&) = delete;

  // Adds the bitmap (dpix x dpiy dots per inch) as the next page; false
  // when the writer failed.
  bool AddPage(const platform::Bitmap32& bitmap, int dpix, int dpiy);
  // Adds a driver's page: a colour page as its bitmap, a one-bit page as
  // an image mask that lays black ink on the white paper, which looks the
  // same and takes one bit a pixel.
  bool AddPage(platform::PrintPage& page, int dpix, int dpiy);
  // Ends the document and hands on what is left of it; false when the
  // writer failed at any point.
  bool Finish();
  // Bytes handed to the writer so far.
  std::size_t written() const { return m_written; }

 private:
  // Starts the next object (numbered from 1), noting where it starts.
  void BeginObject(std::size_t number);
  // Compresses `size` bytes (deflate, for FlateDecode) into m_compressed
  // after what it holds, ending the stream when `last`; false when zlib
  // fails.
  bool Compress(const unsigned char* data, std::size_t size, bool last);
  // Writes the page's objects: the page, its contents and its image of
  // width x height samples (image dictionary entries `kind`) from
  // m_compressed.
  bool WritePage(int width, int height, int dpix, int dpiy, std::string_view kind);
  void Put(std::string_view bytes);
  bool Flush();
  // Ends the document as a failure; false.
  bool Fail();

  Writer m_writer;
  double m_widthPt = 0;
  double m_heightPt = 0;
  int m_pages = 0;
  // Where each object starts, by its number - 1.
  std::vector<std::uint64_t> m_offsets;
  // Bytes of the document so far: handed on and gathered.
  std::uint64_t m_length = 0;
  z_stream m_zlib{};
  bool m_zlibReady = false;
  // A one-bit page's ink, eight pixels a byte, the first in the high bit;
  // a colour page's row of red, green and blue bytes.
  std::vector<unsigned char> m_samples;
  std::vector<unsigned char> m_compressed;
  std::size_t m_compressedSize = 0;
  std::string m_block;
  std::size_t m_written = 0;
  bool m_failed = false;
};
