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

// The centre of each of `kept` equal parts of `length`.
std::vector<int> PartCentres(int length, int kept) {
  std::vector<int> centres(static_cast<size_t>(kept));
  for (int i = 0; i < kept; ++i)
    centres[static_cast<size_t>(i)] = static_cast<int>((2LL * i + 1) * length / (2LL * kept));
  return centres;
}

bool IsGrey(ColorRef c) {
  return RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c);
}

const ColorRef kWhite = Rgb(255, 255, 255);

}  // namespace

KeptSize KeptPictureSize(int width, int height, const PictureBound& bound) {
  KeptSize kept{width, height};
  if (width <= 0 || height <= 0 || !bound.Bounds()) return kept;
  double scale = 1.0;
  if (bound.maxSide > 0) {
    scale = std::min(
        {scale, static_cast<double>(bound.maxSide) / width, static_cast<double>(bound.maxSide) / height});
  }
  if (bound.maxPixels > 0) {
    scale = std::min(scale, std::sqrt(static_cast<double>(bound.maxPixels) /
                                      (static_cast<double>(width) * static_cast<double>(height))));
  }
  if (scale >= 1.0) return kept;
  kept.width = std::max(1, static_cast<int>(std::floor(width * scale)));
  kept.height = std::max(1, static_cast<int>(std::floor(height * scale)));
  // Rounding of the scale may leave a pixel too many.
  if (bound.maxSide > 0) {
    kept.width = std::min(kept.width, bound.maxSide);
    kept.height = std::min(kept.height, bound.maxSide);
  }
  while (bound.maxPixels > 0 && static_cast<long long>(kept.width) * kept.height > bound.maxPixels &&
         (kept.width > 1 || kept.height > 1)) {
    (kept.width >= kept.height ? kept.width : kept.height) -= 1;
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
    m_out.pixels.assign(kept * static_cast<size_t>(m_sourceBytes), 0);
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
    AddPassRow(y, 0, 1, m_sourceWidth, pixels);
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
    std::uint8_t* out = m_out.pixels.data() + ty * static_cast<size_t>(m_out.width) * bytes;
    for (size_t tx = 0; tx < m_sampleX.size(); ++tx) {
      const int d = m_sampleX[tx] - x0;
      if (d < 0 || d % dx != 0 || d / dx >= count) continue;
      const std::uint8_t* p = pixels + static_cast<size_t>(d / dx) * bytes;
      if (bytes == 1 && *p >= m_out.palette.size()) {
        m_failed = true;
        return;
      }
      std::copy(p, p + bytes, out + tx * bytes);
      ++m_sampledCount;
    }
  }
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
  const size_t bytes = image.IsPalette() ? 1 : 3;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * bytes) {
    return std::nullopt;
  }
  PictureReducer reducer(image, width, height, sampled);
  for (int y = 0; y < image.height; ++y)
    reducer.AddRow(y,
                   image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * bytes);
  DecodedImage out;
  if (!reducer.Finish(out)) return std::nullopt;
  return out;
}

}  // namespace platform
