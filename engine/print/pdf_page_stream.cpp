#include "engine/print/pdf_page_stream.h"

#include <array>
#include <bit>
#include <charconv>
#include <utility>

namespace {

// PDF measures pages in points, 72 to the inch; the page format in 0.01 mm.
constexpr double kPointsPerInch = 72.0;
constexpr double kHimetricPerInch = 2540.0;
// The catalogue and the page tree come first; each page is three objects
// after them: the page, its contents and its image.
constexpr std::size_t kCatalogue = 1, kPageTree = 2, kFirstPage = 3, kObjectsPerPage = 3;
// A cross-reference entry gives an offset in ten digits.
constexpr std::uint64_t kLargestOffset = 9999999999ULL;
// zlib's fastest level: a label page is mostly paper, which any level
// packs nearly as small, and a page of fine detail (dithered pictures)
// takes two to three times as long at the default level.
constexpr int kCompression = Z_BEST_SPEED;
// Decimals of a length in points.
constexpr int kPointDecimals = 4;

// Each byte's bits in the other order: the ink map packs the first pixel
// of eight in the low bit on this machine, PDF in the high bit.
constexpr std::array<unsigned char, 256> kReversed = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned value = 0; value < table.size(); ++value) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if ((value & (1U << bit)) != 0) reversed |= 0x80U >> bit;
    table[value] = static_cast<unsigned char>(reversed);
  }
  return table;
}();

std::string Number(double value) {
  char text[48];
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kPointDecimals);
  return std::string(text, end.ptr);
}

std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

}  // namespace

CPdfPageStream::CPdfPageStream(int width, int height, Writer writer)
    : m_writer(std::move(writer)),
      m_widthPt(width * kPointsPerInch / kHimetricPerInch),
      m_heightPt(height * kPointsPerInch / kHimetricPerInch) {
  m_block.reserve(kBlockSize);
  m_zlibReady = deflateInit(&m_zlib, kCompression) == Z_OK;
  m_failed = !m_zlibReady;
  // The binary comment tells transports the file holds binary data.
  Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  BeginObject(kCatalogue);
  Put("<< /Type /Catalog /Pages " + Number(std::uint64_t{kPageTree}) + " 0 R >>\nendobj\n");
}

CPdfPageStream::~CPdfPageStream() {
  if (m_zlibReady) deflateEnd(&m_zlib);
}

void CPdfPageStream::Put(std::string_view bytes) {
  m_block.append(bytes);
  m_length += bytes.size();
}

bool CPdfPageStream::Fail() {
  m_failed = true;
  return false;
}

bool CPdfPageStream::Flush() {
  if (m_failed) return false;
  if (m_block.empty()) return true;
  if (!m_writer(m_block)) {
    m_failed = true;
    return false;
  }
  m_written += m_block.size();
  m_block.clear();
  return true;
}

void CPdfPageStream::BeginObject(std::size_t number) {
  if (m_offsets.size() < number) m_offsets.resize(number);
  m_offsets[number - 1] = m_length;
  Put(Number(std::uint64_t{number}) + " 0 obj\n");
}

bool CPdfPageStream::Compress(const unsigned char* data, std::size_t size, bool last) {
  m_zlib.next_in = const_cast<unsigned char*>(data);
  m_zlib.avail_in = static_cast<uInt>(size);
  for (;;) {
    if (m_compressed.size() - m_compressedSize < kBlockSize)
      m_compressed.resize(m_compressedSize + kBlockSize);
    m_zlib.next_out = m_compressed.data() + m_compressedSize;
    m_zlib.avail_out = static_cast<uInt>(m_compressed.size() - m_compressedSize);
    const int status = deflate(&m_zlib, last ? Z_FINISH : Z_NO_FLUSH);
    m_compressedSize = m_compressed.size() - m_zlib.avail_out;
    if (status == Z_STREAM_END) return true;
    if (status != Z_OK && status != Z_BUF_ERROR) return false;
    if (m_zlib.avail_in == 0 && !last) return true;
  }
}

bool CPdfPageStream::AddPage(const platform::Bitmap32& bitmap, int dpix, int dpiy) {
  if (m_failed || bitmap.width() <= 0 || bitmap.height() <= 0) return false;
  const int width = bitmap.width();
  m_compressedSize = 0;
  deflateReset(&m_zlib);
  m_samples.resize(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint32_t* pixel = bitmap.row(y);
    unsigned char* sample = m_samples.data();
    for (int x = 0; x < width; ++x, sample += 3) {
      sample[0] = static_cast<unsigned char>(pixel[x] >> 16);
      sample[1] = static_cast<unsigned char>(pixel[x] >> 8);
      sample[2] = static_cast<unsigned char>(pixel[x]);
    }
    if (!Compress(m_samples.data(), m_samples.size(), y + 1 == bitmap.height())) return Fail();
  }
  return WritePage(width, bitmap.height(), dpix, dpiy, "/ColorSpace /DeviceRGB /BitsPerComponent 8");
}

bool CPdfPageStream::AddPage(platform::PrintPage& page, int dpix, int dpiy) {
  if (page.colour()) return AddPage(page.bitmap(), dpix, dpiy);
  if (m_failed || page.width() <= 0 || page.height() <= 0) return false;
  const int stride = (page.width() + 7) / 8;
  m_samples.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(page.height()));
  page.ink().WriteA1(m_samples.data(), stride);
  if constexpr (std::endian::native == std::endian::little) {
    for (unsigned char& byte : m_samples) byte = kReversed[byte];
  }
  m_compressedSize = 0;
  deflateReset(&m_zlib);
  if (!Compress(m_samples.data(), m_samples.size(), true)) return Fail();
  // A sample of 1 is ink: it paints the fill colour, black; 0 leaves the
  // paper.
  return WritePage(page.width(), page.height(), dpix, dpiy,
                   "/ImageMask true /BitsPerComponent 1 /Decode [1 0]");
}

bool CPdfPageStream::WritePage(int width, int height, int dpix, int dpiy, std::string_view kind) {
  const std::size_t page = kFirstPage + static_cast<std::size_t>(m_pages) * kObjectsPerPage;
  ++m_pages;
  const std::string contentsRef = Number(std::uint64_t{page + 1}) + " 0 R";
  const std::string imageRef = Number(std::uint64_t{page + 2}) + " 0 R";
  BeginObject(page);
  Put("<< /Type /Page /Parent " + Number(std::uint64_t{kPageTree}) + " 0 R /MediaBox [0 0 " +
      Number(m_widthPt) + " " + Number(m_heightPt) + "] /Resources << /XObject << /Im0 " + imageRef +
      " >> >> /Contents " + contentsRef + " >>\nendobj\n");
  // The image's pixels at the printer's resolution, from the top left
  // corner of the media (PDF counts from the bottom).
  const double imageWidth = width * kPointsPerInch / dpix;
  const double imageHeight = height * kPointsPerInch / dpiy;
  const std::string contents = "q 0 g " + Number(imageWidth) + " 0 0 " + Number(imageHeight) + " 0 " +
                               Number(m_heightPt - imageHeight) + " cm /Im0 Do Q\n";
  BeginObject(page + 1);
  Put("<< /Length " + Number(std::uint64_t{contents.size()}) + " >>\nstream\n" + contents +
      "endstream\nendobj\n");
  BeginObject(page + 2);
  Put("<< /Type /XObject /Subtype /Image /Width " + Number(std::uint64_t(width)) + " /Height " +
      Number(std::uint64_t(height)) + " " + std::string(kind) + " /Filter /FlateDecode /Length " +
      Number(std::uint64_t{m_compressedSize}) + " >>\nstream\n");
  Put(std::string_view(reinterpret_cast<const char*>(m_compressed.data()), m_compressedSize));
  Put("\nendstream\nendobj\n");
  if (m_length > kLargestOffset) m_failed = true;
  if (m_block.size() >= kBlockSize) return Flush();
  return !m_failed;
}

bool CPdfPageStream::Finish() {
  if (m_failed) return false;
  BeginObject(kPageTree);
  Put("<< /Type /Pages /Kids [");
  for (int n = 0; n < m_pages; ++n) {
    Put(Number(std::uint64_t{kFirstPage + static_cast<std::size_t>(n) * kObjectsPerPage}) + " 0 R ");
    if (m_block.size() >= kBlockSize && !Flush()) return false;
  }
  Put("] /Count " + Number(std::uint64_t(m_pages)) + " >>\nendobj\n");
  const std::uint64_t table = m_length;
  if (table > kLargestOffset) return Fail();
  Put("xref\n0 " + Number(std::uint64_t{m_offsets.size() + 1}) + "\n0000000000 65535 f \n");
  char entry[24];
  for (const std::uint64_t offset : m_offsets) {
    const std::to_chars_result end = std::to_chars(entry, entry + 10, offset);
    const std::size_t digits = static_cast<std::size_t>(end.ptr - entry);
    std::string line(10 - digits, '0');
    line.append(entry, digits);
    line += " 00000 n \n";
    Put(line);
    if (m_block.size() >= kBlockSize && !Flush()) return false;
  }
  Put("trailer\n<< /Size " + Number(std::uint64_t{m_offsets.size() + 1}) + " /Root " +
      Number(std::uint64_t{kCatalogue}) + " 0 R >>\nstartxref\n" + Number(table) + "\n%%EOF\n");
  return Flush();
}
