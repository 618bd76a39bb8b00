#include "platform/image/picture_reducer.h"

#include <algorithm>
#include <cmath>

#include "platform/image/image_decoders_internal.h"

namespace platform {

namespace {

// Where each of `kept` equal parts of `length` begins, and the end.
std::vector<int> PartStarts(int length, int kept) {
  std::vector<int> starts(static_cast<size_t>(kept) + 1);
  for (int i = 0; i <= kept; ++i)
    starts[static_cast<size_t>(i)] = static_cast<int>(static_cast<long long>(i) * length / kept);
  return starts;
}

bool IsGrey(ColorRef c) {
  return RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c);
}

const ColorRef kWhite = Rgb(255, 255, 255);

}  // namespace

namespace {

// The largest size within `pixels` of the proportions of width x height
// (each side at least one pixel); the size itself when it fits.
KeptSize WithinPixels(int width, int height, long long pixels) {
  KeptSize kept{width, height};
  if (static_cast<long long>(width) * height <= pixels) return kept;
  const double scale = std::sqrt(static_cast<double>(pixels) / (static_cast<double>(width) * height));
  kept.width = std::max(1, static_cast<int>(std::floor(width * scale)));
  kept.height = std::max(1, static_cast<int>(std::floor(height * scale)));
  // Rounding of the scale may leave a pixel too many.
  while (static_cast<long long>(kept.width) * kept.height > pixels && (kept.width > 1 || kept.height > 1))
    (kept.width >= kept.height ? kept.width : kept.height) -= 1;
  return kept;
}

}  // namespace

std::vector<int> PartCentres(int length, int kept) {
  std::vector<int> centres(static_cast<size_t>(std::max(kept, 0)));
  for (int i = 0; i < kept; ++i)
    centres[static_cast<size_t>(i)] = static_cast<int>((2LL * i + 1) * length / (2LL * kept));
  return centres;
}

KeptSize KeptPictureSize(int width, int height, const PictureBound& bound, bool sampled) {
  KeptSize kept{width, height};
  if (width <= 0 || height <= 0 || !bound.Bounds()) return kept;
  // Pictures drawn by their nearest pixel would be sampled twice, here and
  // by the draw, and lose lines thinner than a dot: they keep their own
  // pixels while those can be held (packed, a one-bit picture of that size
  // costs 8 MB).
  if (sampled) return WithinPixels(width, height, kMaxDecodedPixels);
  // Each side on its own: a picture stretched out of its proportions into
  // its box needs as many pixels on each side as the box has dots there.
  if (bound.maxSide > 0) {
    kept.width = std::min(kept.width, bound.maxSide);
    kept.height = std::min(kept.height, bound.maxSide);
  }
  if (bound.maxPixels <= 0 || static_cast<long long>(kept.width) * kept.height <= bound.maxPixels)
    return kept;
  // Too many pixels: both sides shrink alike, but neither below what a box
  // can show of it; a side held there leaves the other the rest.
  const int floorWidth = std::max(1, std::min(width, bound.boxSide));
  const int floorHeight = std::max(1, std::min(height, bound.boxSide));
  const KeptSize shrunk = WithinPixels(kept.width, kept.height, bound.maxPixels);
  if (shrunk.width < floorWidth) {
    kept.height = static_cast<int>(
        std::clamp<long long>(bound.maxPixels / floorWidth, floorHeight, std::max(kept.height, floorHeight)));
    kept.width = floorWidth;
  } else if (shrunk.height < floorHeight) {
    kept.width = static_cast<int>(
        std::clamp<long long>(bound.maxPixels / floorHeight, floorWidth, std::max(kept.width, floorWidth)));
    kept.height = floorHeight;
  } else {
    kept = shrunk;
  }
  return kept;
}

PictureReducer::PictureReducer(const DecodedImage& form, int width, int height, bool sampled)
    : m_sourceWidth(form.width),
      m_sourceHeight(form.height),
      m_sourceBytes(form.IsPalette() ? 1 : 3),
      m_sampled(sampled || (form.IsPalette() && form.bitCount < 8)) {
  if (form.width <= 0 || form.height <= 0 || width <= 0 || height <= 0 || width > form.width ||
      height > form.height || (form.IsPalette() && form.palette.size() != (size_t{1} << form.bitCount))) {
    m_failed = true;
    return;
  }
  m_out.width = width;
  m_out.height = height;
  m_out.fileWidth = form.fileWidth > 0 ? form.fileWidth : form.width;
  m_out.fileHeight = form.fileHeight > 0 ? form.fileHeight : form.height;
  m_out.xPelsPerMeter = form.xPelsPerMeter;
  m_out.yPelsPerMeter = form.yPelsPerMeter;
  const size_t kept = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (m_sampled) {
    m_out.bitCount = form.bitCount;
    m_out.palette = form.palette;
    m_out.transparentIndex = form.transparentIndex;
    m_out.transparentColor = form.transparentColor;
    m_out.packed = m_out.bitCount < 8;
    m_out.pixels.assign(m_out.packed ? m_out.RowBytes() * static_cast<size_t>(height)
                                     : kept * static_cast<size_t>(m_sourceBytes),
                        0);
    m_sampleX = PartCentres(form.width, width);
    m_sampleY = PartCentres(form.height, height);
    return;
  }
  // The palette as it shows: the transparent entry white.
  bool grey = form.IsPalette();
  if (form.IsPalette()) {
    m_sourcePalette = form.palette;
    if (form.transparentIndex >= 0 && static_cast<size_t>(form.transparentIndex) < m_sourcePalette.size())
      m_sourcePalette[static_cast<size_t>(form.transparentIndex)] = kWhite;
    grey = std::all_of(m_sourcePalette.begin(), m_sourcePalette.end(), IsGrey);
  } else {
    m_key = form.transparentColor;
  }
  if (grey) {
    image_detail::SetGreyPalette(m_out, 8);
  } else {
    m_out.bitCount = 24;
  }
  const size_t channels = grey ? 1 : 3;
  m_out.pixels.assign(kept * channels, 0);
  m_columnStart = PartStarts(form.width, width);
  m_rowStart = PartStarts(form.height, height);
  m_sums.assign(static_cast<size_t>(width) * channels, 0);
}

void PictureReducer::AddRow(int y, const std::uint8_t* pixels) {
  if (m_failed) return;
  if (m_sampled) {
    AddSampledRow(y, pixels);
    return;
  }
  if (y != m_nextRow || m_keptRow >= m_out.height) {
    m_failed = true;
    return;
  }
  const bool palette = m_sourceBytes == 1;
  const bool greyOut = m_out.bitCount == 8;
  // The key colour of a colour picture shows as white.
  const bool keyed = !palette && m_key.has_value();
  const ColorRef key = m_key.value_or(0);
  for (int tx = 0; tx < m_out.width; ++tx) {
    std::uint64_t r = 0, g = 0, b = 0;
    for (int x = m_columnStart[static_cast<size_t>(tx)]; x < m_columnStart[static_cast<size_t>(tx) + 1];
         ++x) {
      ColorRef c;
      if (palette) {
        const std::uint8_t index = pixels[x];
        if (index >= m_sourcePalette.size()) {
          m_failed = true;
          return;
        }
        c = m_sourcePalette[index];
      } else {
        const std::uint8_t* p = pixels + 3 * static_cast<size_t>(x);
        c = Rgb(p[0], p[1], p[2]);
        if (keyed && c == key) c = kWhite;
      }
      r += static_cast<std::uint64_t>(RedOf(c));
      g += static_cast<std::uint64_t>(GreenOf(c));
      b += static_cast<std::uint64_t>(BlueOf(c));
    }
    if (greyOut) {
      m_sums[static_cast<size_t>(tx)] += r;
    } else {
      std::uint64_t* s = &m_sums[3 * static_cast<size_t>(tx)];
      s[0] += r;
      s[1] += g;
      s[2] += b;
    }
  }
  ++m_nextRow;
  if (m_nextRow == m_rowStart[static_cast<size_t>(m_keptRow) + 1]) EmitAveragedRow();
}

void PictureReducer::EmitAveragedRow() {
  const size_t channels = m_out.bitCount == 8 ? 1 : 3;
  const std::uint64_t rows = static_cast<std::uint64_t>(m_rowStart[static_cast<size_t>(m_keptRow) + 1] -
                                                        m_rowStart[static_cast<size_t>(m_keptRow)]);
  std::uint8_t* out = m_out.pixels.data() + static_cast<size_t>(m_keptRow) * m_out.width * channels;
  for (int tx = 0; tx < m_out.width; ++tx) {
    const std::uint64_t count = rows * static_cast<std::uint64_t>(m_columnStart[static_cast<size_t>(tx) + 1] -
                                                                  m_columnStart[static_cast<size_t>(tx)]);
    for (size_t c = 0; c < channels; ++c) {
      std::uint64_t& sum = m_sums[static_cast<size_t>(tx) * channels + c];
      out[static_cast<size_t>(tx) * channels + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
      sum = 0;
    }
  }
  ++m_keptRow;
}

bool PictureReducer::WantsRow(int y) const {
  return !m_sampled || std::binary_search(m_sampleY.begin(), m_sampleY.end(), y);
}

void PictureReducer::AddPassRow(int y, int x0, int dx, int count, const std::uint8_t* pixels) {
  if (m_failed) return;
  if (!m_sampled || y < 0 || y >= m_sourceHeight || x0 < 0 || dx <= 0 || count < 0) {
    m_failed = true;
    return;
  }
  const auto [first, last] = std::equal_range(m_sampleY.begin(), m_sampleY.end(), y);
  const size_t bytes = static_cast<size_t>(m_sourceBytes);
  for (auto row = first; row != last; ++row) {
    const size_t ty = static_cast<size_t>(row - m_sampleY.begin());
    std::uint8_t* out = m_out.pixels.data() + ty * m_out.RowBytes();
    for (size_t tx = 0; tx < m_sampleX.size(); ++tx) {
      const int d = m_sampleX[tx] - x0;
      if (d < 0 || d % dx != 0 || d / dx >= count) continue;
      const std::uint8_t* p = pixels + static_cast<size_t>(d / dx) * bytes;
      if (bytes == 1 && *p >= m_out.palette.size()) {
        m_failed = true;
        return;
      }
      if (m_out.packed) {
        const size_t bit = tx * static_cast<size_t>(m_out.bitCount);
        const int shift = 8 - m_out.bitCount - static_cast<int>(bit % 8);
        const int mask = ((1 << m_out.bitCount) - 1) << shift;
        std::uint8_t& b = out[bit / 8];
        b = static_cast<std::uint8_t>((b & ~mask) | ((*p << shift) & mask));
      } else {
        std::copy(p, p + bytes, out + tx * bytes);
      }
      ++m_sampledCount;
    }
  }
}

void PictureReducer::AddSampledRow(int y, const std::uint8_t* pixels) {
  if (y < 0 || y >= m_sourceHeight) {
    m_failed = true;
    return;
  }
  // Every kept column is in a whole row: no column is looked for, and
  // packed rows are made a byte at a time. A one-bit picture kept at its
  // own size takes each of its pixels this way: an 8192 x 8192 PNG reads in
  // 97-106 ms against 272-330 ms through AddPassRow (picture_decode_bench).
  const auto [first, last] = std::equal_range(m_sampleY.begin(), m_sampleY.end(), y);
  const size_t bytes = static_cast<size_t>(m_sourceBytes);
  const size_t width = m_sampleX.size();
  const int bits = m_out.bitCount;
  unsigned largest = 0;  // the largest palette index taken
  for (auto row = first; row != last; ++row) {
    std::uint8_t* out = m_out.pixels.data() + static_cast<size_t>(row - m_sampleY.begin()) * m_out.RowBytes();
    if (!m_out.packed) {
      for (size_t tx = 0; tx < width; ++tx) {
        const std::uint8_t* p = pixels + static_cast<size_t>(m_sampleX[tx]) * bytes;
        if (bytes == 1) largest = std::max<unsigned>(largest, *p);
        std::copy(p, p + bytes, out + tx * bytes);
      }
      continue;
    }
    const size_t perByte = static_cast<size_t>(8 / bits);
    for (size_t tx = 0; tx < width; tx += perByte) {
      unsigned byte = 0;
      for (size_t i = 0; i < perByte; ++i) {
        const unsigned index = tx + i < width ? pixels[m_sampleX[tx + i]] : 0;
        largest = std::max(largest, index);
        byte = (byte << bits) | index;
      }
      out[tx / perByte] = static_cast<std::uint8_t>(byte);
    }
  }
  if (bytes == 1 && largest >= m_out.palette.size()) {
    m_failed = true;
    return;
  }
  m_sampledCount += static_cast<long long>(last - first) * static_cast<long long>(width);
}

bool PictureReducer::Finish(DecodedImage& out) {
  if (m_failed) return false;
  const long long kept = static_cast<long long>(m_out.width) * m_out.height;
  if (m_sampled ? m_sampledCount != kept : m_keptRow != m_out.height) return false;
  out = std::move(m_out);
  m_failed = true;  // the picture is handed over once
  return true;
}

std::optional<DecodedImage> ReducePicture(const DecodedImage& image, int width, int height, bool sampled) {
  if (image.width <= 0 || image.height <= 0 || (image.packed && image.bitCount != 1 && image.bitCount != 4) ||
      image.pixels.size() != image.RowBytes() * static_cast<size_t>(image.height)) {
    return std::nullopt;
  }
  PictureReducer reducer(image, width, height, sampled);
  // Packed rows reach the reducer one index a byte.
  std::vector<std::uint8_t> unpacked(image.packed ? static_cast<size_t>(image.width) : 0);
  for (int y = 0; y < image.height; ++y) {
    if (!reducer.WantsRow(y)) continue;
    const std::uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.RowBytes();
    if (image.packed) {
      for (int x = 0; x < image.width; ++x)
        unpacked[static_cast<size_t>(x)] = static_cast<std::uint8_t>(image.IndexAt(x, y));
      row = unpacked.data();
    }
    reducer.AddRow(y, row);
  }
  DecodedImage out;
  if (!reducer.Finish(out)) return std::nullopt;
  return out;
}

}  // namespace platform
