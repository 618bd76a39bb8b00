/*
 * Reads binary netpbm pictures (P4, P5, P6) into 8-bit samples, writes grey images as P5, and
 * scales a grey image with netpbm's pamscale through two files in a given folder. ReadPnm returns
 * an empty image for any header or data it cannot read in full, and PamScaled returns an empty
 * image when writing, running or reading back fails or the result has the wrong size.
 */
#include "tests/support/netpbm.h"

#include <cctype>

#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace kvztest {

namespace {

// The next number of a netpbm header, skipping blanks and comments.
bool HeaderNumber(const std::string& bytes, size_t& at, long& value) {
  // Skips whitespace and '#' comments up to the end of their line, then reads decimal digits; `at`
  // is left on the first byte after the number.
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
      ++at;
    } else {
      break;
    }
  }
  // A sign, any other byte, or the end of the bytes is not a number.
  if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at]))) return false;
  value = 0;
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
    value = value * 10 + (bytes[at++] - '0');
    // The cap also keeps the sum far from overflowing a long.
    if (value > 1000000) return false;  // no picture of ours, nor a sample's maxval
  }
  return true;
}

}  // namespace

PnmImage ReadPnm(const std::string& bytes) {
  PnmImage image;
  if (bytes.size() < 3 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '5' && bytes[1] != '6'))
    return {};
  const char kind = bytes[1];
  size_t at = 2;
  long width = 0, height = 0, maxval = 1;
  // P4 carries no maxval, so it stays 1; maxval above 65535 is outside the format.
  if (!HeaderNumber(bytes, at, width) || !HeaderNumber(bytes, at, height) ||
      (kind != '4' && !HeaderNumber(bytes, at, maxval)) || width <= 0 || height <= 0 || maxval <= 0 ||
      maxval > 65535)
    return {};
  // One blank ends the header.
  if (at >= bytes.size() || !std::isspace(static_cast<unsigned char>(bytes[at]))) return {};
  // Exactly one blank is consumed, so a first sample whose byte value is whitespace stays part of
  // the data.
  ++at;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.channels = kind == '6' ? 3 : 1;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * image.channels;
  image.samples.resize(count);
  if (kind == '4') {
    // Each P4 row is padded to whole bytes: a width of 10 takes 2 bytes per row.
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    if (bytes.size() < at + rowBytes * static_cast<size_t>(height)) return {};
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x) {
        const unsigned char b =
            static_cast<unsigned char>(bytes[at + static_cast<size_t>(y) * rowBytes + x / 8]);
        // The leftmost pixel is the byte's high bit, and a set bit is black, so 1 becomes 0 and 0
        // becomes 255.
        image.samples[static_cast<size_t>(y * width + x)] = (b >> (7 - x % 8)) & 1 ? 0 : 255;
      }
    }
    return image;
  }
  const size_t sampleBytes = maxval > 255 ? 2 : 1;
  if (bytes.size() < at + count * sampleBytes) return {};
  for (size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + i * sampleBytes);
    // Samples above maxval 255 take two bytes, high byte first.
    const long v = sampleBytes == 2 ? (p[0] << 8) | p[1] : p[0];
    // Rounds to the nearest 8-bit value: maxval 15 and sample 7 give (1785 + 7) / 15 = 119.
    image.samples[i] = static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
  }
  return image;
}

std::string GreyToPgm(const GreyImage& image) {
  std::string out = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  out.append(image.pixels.begin(), image.pixels.end());
  return out;
}

std::string MissingNetpbm() {
  return MissingCommand("pamscale", "-version");
}

GreyImage PamScaled(const GreyImage& source, int width, int height, bool nearest, const std::string& folder) {
  // The file names are fixed, so two calls sharing a folder overwrite each other's files.
  const std::string in = folder + "/reference_in.pgm", out = folder + "/reference_out.pgm";
  if (!WriteFileBytes(in, GreyToPgm(source))) return {};
  // -nomix picks the nearest source pixel instead of mixing neighbours.
  const std::string command = "pamscale " + std::string(nearest ? "-nomix " : "") + "-width " +
                              std::to_string(width) + " -height " + std::to_string(height) + " " + in +
                              " > " + out;
  if (RunShell(command, nullptr) != 0) return {};
  const PnmImage scaled = ReadPnm(ReadFileBytes(out));
  if (scaled.width != width || scaled.height != height || scaled.channels != 1) return {};
  return GreyImage{scaled.width, scaled.height, scaled.samples};
}

}  // namespace kvztest
