#include "tests/support/picture_variants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace kvztest {

namespace {

// The picture every variant shows, 240 x 160: red and blue stripes over
// the upper part, a white band, and a black bar (kBar...) with white below
// it.
std::string VariantPpm() {
  constexpr int kWidth = 240, kHeight = 160;
  std::string ppm = "P6\n240 160\n255\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned char r = 255, g = 255, b = 255;
      if (y < kBandTop && x % 16 < 6) {
        r = (x / 16) % 2 ? 30 : 200;
        g = 30;
        b = (x / 16) % 2 ? 200 : 30;
      }
      if (y >= kBarTop && y < kBarBottom && x >= kBarLeft && x < kBarRight) r = g = b = 0;
      ppm += static_cast<char>(r);
      ppm += static_cast<char>(g);
      ppm += static_cast<char>(b);
    }
  }
  return ppm;
}

bool Run(const std::string& command) {
  const int status = RunShell(command, nullptr);
  EXPECT_EQ(status, 0) << command;
  return status == 0;
}

std::string Write(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  EXPECT_TRUE(WriteFileBytes(path, bytes)) << path;
  return path;
}

// Where each marker of a JPEG starts, in file order, with its code: the
// segments by their lengths, the entropy data after each scan header up to
// the next marker that is neither a stuffed byte nor a restart marker.
std::vector<std::pair<size_t, int>> Markers(const std::string& jpeg) {
  std::vector<std::pair<size_t, int>> out;
  auto byte = [&jpeg](size_t at) { return static_cast<unsigned char>(jpeg[at]); };
  size_t at = 2;
  while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
    const int code = byte(at + 1);
    out.emplace_back(at, code);
    if (code == 0xD9) break;
    at += 2 + (size_t{byte(at + 2)} << 8 | byte(at + 3));
    if (code != 0xDA) continue;
    while (at + 1 < jpeg.size() &&
           !(byte(at) == 0xFF && byte(at + 1) != 0 && (byte(at + 1) < 0xD0 || byte(at + 1) > 0xD7)))
      ++at;
  }
  return out;
}

size_t FirstMarker(const std::string& jpeg, int code) {
  for (const auto& [at, c] : Markers(jpeg)) {
    if (c == code) return at;
  }
  ADD_FAILURE() << "no marker " << code;
  return 2;
}

size_t LastMarker(const std::string& jpeg, int code) {
  size_t last = 2;
  for (const auto& [at, c] : Markers(jpeg)) {
    if (c == code) last = at;
  }
  return last;
}

// A TIFF's directory entries, read and written in the byte order the file
// has; the value of an entry of one SHORT or LONG.
class TiffEntries {
 public:
  explicit TiffEntries(std::string& tiff) : m_tiff(tiff), m_little(!tiff.empty() && tiff[0] == 'I') {}

  size_t Find(std::uint16_t tag) const {
    const size_t directory = Read(4, 4);
    for (std::uint32_t i = 0; i < Read(directory, 2); ++i) {
      const size_t entry = directory + 2 + 12 * i;
      if (Read(entry, 2) == tag) return entry;
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
  }
  std::uint32_t Value(std::uint16_t tag) const {
    const size_t entry = Find(tag);
    return Read(entry + 8, Read(entry + 2, 2) == 3 ? 2 : 4);
  }
  void SetValue(std::uint16_t tag, std::uint32_t value) {
    const size_t entry = Find(tag);
    Write(entry + 8, Read(entry + 2, 2) == 3 ? 2 : 4, value);
  }

 private:
  std::uint32_t Read(size_t at, int bytes) const {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(m_tiff[at + (m_little ? i : bytes - 1 - i)]);
      v |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    return v;
  }
  void Write(size_t at, int bytes, std::uint32_t value) {
    for (int i = 0; i < bytes; ++i)
      m_tiff[at + (m_little ? i : bytes - 1 - i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  std::string& m_tiff;
  bool m_little;
};

constexpr std::uint16_t kCompression = 259, kStripOffsets = 273, kStripByteCounts = 279;

// PackBits over a whole strip as one run of bytes, runs crossing the ends
// of rows (as some writers make them; libtiff's own writer stops its runs
// at each row's end).
std::string PackBitsAcrossRows(const std::string& raw) {
  std::string out;
  size_t at = 0;
  while (at < raw.size()) {
    size_t run = 1;
    while (at + run < raw.size() && run < 128 && raw[at + run] == raw[at]) ++run;
    if (run >= 2) {
      out += static_cast<char>(257 - run);
      out += raw[at];
      at += run;
      continue;
    }
    size_t literal = 1;
    while (at + literal < raw.size() && literal < 128 &&
           !(at + literal + 1 < raw.size() && raw[at + literal] == raw[at + literal + 1]))
      ++literal;
    out += static_cast<char>(literal - 1);
    out += raw.substr(at, literal);
    at += literal;
  }
  return out;
}

// An uncompressed TIFF of one strip with that strip compressed by
// PackBitsAcrossRows, put at the end of the file.
std::string WithStripPackedAcrossRows(std::string tiff) {
  TiffEntries entries(tiff);
  const std::string raw = tiff.substr(entries.Value(kStripOffsets), entries.Value(kStripByteCounts));
  const std::string packed = PackBitsAcrossRows(raw);
  entries.SetValue(kStripOffsets, static_cast<std::uint32_t>(tiff.size()));
  entries.SetValue(kStripByteCounts, static_cast<std::uint32_t>(packed.size()));
  entries.SetValue(kCompression, 32773);
  return tiff + packed;
}

// The TIFF with its (only) strip said to be half as long.
std::string WithStripCutInHalf(std::string tiff) {
  TiffEntries entries(tiff);
  entries.SetValue(kStripByteCounts, entries.Value(kStripByteCounts) / 2);
  return tiff;
}

// A variant's name, its bytes and its verdict.
using Case = std::pair<std::string, std::pair<std::string, PictureVerdict>>;

// The cases written into folder, one file each named by the kind and a
// number, with the extension given.
std::vector<PictureVariant> Written(const std::string& folder, const std::string& kind,
                                    const std::string& extension, const std::vector<Case>& cases) {
  std::vector<PictureVariant> out;
  for (const auto& [name, c] : cases) {
    const std::string file = kind + std::to_string(out.size()) + extension;
    out.push_back({kind + " " + name, Write(folder, file, c.first), c.second});
  }
  return out;
}

}  // namespace

std::string MissingPictureTools() {
  for (const auto& [command, args] :
       std::vector<std::pair<std::string, std::string>>{{"cjpeg", "-version"},
                                                        {"jpegtran", "-version"},
                                                        {"tiffcp", "-h"},
                                                        {"pamtotiff", "-version"},
                                                        {"pnmtopng", "-version"},
                                                        {"pamtogif", "-version"},
                                                        {"pamthreshold", "-version"},
                                                        {"gm", "version"}}) {
    std::string missing = MissingCommand(command, args);
    if (!missing.empty()) return missing;
  }
  return {};
}

std::vector<PictureVariant> JpegVariants(const std::string& folder) {
  const std::string ppm = Write(folder, "variant.ppm", VariantPpm());
  if (!Run("cjpeg -quality 90 " + ppm + " > " + folder + "/variant.jpg") ||
      !Run("jpegtran -progressive " + folder + "/variant.jpg > " + folder + "/progressive.jpg"))
    return {};
  const std::string jpeg = ReadFileBytes(folder + "/variant.jpg");
  const std::string progressive = ReadFileBytes(folder + "/progressive.jpg");
  auto strayBefore = [&jpeg](size_t at) { return jpeg.substr(0, at) + "\x12\x34\x56" + jpeg.substr(at); };
  // cjpeg writes its JFIF header first, version 1.01.
  std::string jfif2 = jpeg;
  EXPECT_EQ(jfif2.substr(6, 5), std::string("JFIF\0", 5));
  jfif2[11] = 2;
  // Se, the last coefficient of the scan, after the scan header's length,
  // its component count and two bytes for each component.
  std::string se0 = jpeg;
  const size_t sos = FirstMarker(jpeg, 0xDA);
  se0[sos + 4 + 1 + 2 * static_cast<unsigned char>(jpeg[sos + 4]) + 1] = 0;
  const size_t cut = jpeg.size() * 6 / 10;
  const std::vector<Case> cases = {
      {"as cjpeg wrote it", {jpeg, PictureVerdict::kWhole}},
      {"stray bytes before its quantisation table",
       {strayBefore(FirstMarker(jpeg, 0xDB)), PictureVerdict::kWhole}},
      {"stray bytes before its Huffman table",
       {strayBefore(FirstMarker(jpeg, 0xC4)), PictureVerdict::kWhole}},
      {"stray bytes before its frame header", {strayBefore(FirstMarker(jpeg, 0xC0)), PictureVerdict::kWhole}},
      {"stray bytes before its scan", {strayBefore(sos), PictureVerdict::kWhole}},
      {"stray bytes before its end", {strayBefore(jpeg.size() - 2), PictureVerdict::kWhole}},
      {"Se=0 in its sequential scan", {se0, PictureVerdict::kWhole}},
      {"JFIF version 2.01", {jfif2, PictureVerdict::kWhole}},
      {"no end marker", {jpeg.substr(0, jpeg.size() - 2), PictureVerdict::kWhole}},
      {"progressive", {progressive, PictureVerdict::kWhole}},
      {"progressive, no end marker", {progressive.substr(0, progressive.size() - 2), PictureVerdict::kWhole}},
      {"cut short", {jpeg.substr(0, cut), PictureVerdict::kDamaged}},
      {"JFIF version 2.01, cut short", {jfif2.substr(0, cut), PictureVerdict::kDamaged}},
      {"stray bytes before its scan, cut short", {strayBefore(sos).substr(0, cut), PictureVerdict::kDamaged}},
      {"progressive, cut in a scan",
       {progressive.substr(0, progressive.size() * 6 / 10), PictureVerdict::kDamaged}},
      {"progressive, cut before its last scan",
       {progressive.substr(0, LastMarker(progressive, 0xDA)), PictureVerdict::kDamaged}},
  };
  return Written(folder, "JPEG", ".jpg", cases);
}

std::vector<PictureVariant> TiffVariants(const std::string& folder) {
  const std::string ppm = Write(folder, "variant.ppm", VariantPpm());
  const std::string pgm = folder + "/variant.pgm", pbm = folder + "/variant.pbm";
  if (!Run("ppmtopgm -quiet " + ppm + " > " + pgm) ||
      !Run("pamthreshold -quiet -simple " + pgm + " | pamtopnm > " + pbm) ||
      !Run("pamtotiff -quiet -none -rowsperstrip=160 " + pgm + " > " + folder + "/plain.tif") ||
      !Run("pamtotiff -quiet -none -rowsperstrip=160 " + pbm + " > " + folder + "/plain1.tif") ||
      // Samples of 16 bits whose two bytes differ (white is 0xF020), so
      // that white read in the wrong byte order is dark.
      !Run("pamdepth -quiet 65535 " + pgm + " | pamfunc -quiet -multiplier=0.938 | pamtotiff -quiet -none " +
           "-rowsperstrip=160 > " + folder + "/plain16.tif") ||
      !Run("tiffcp -B -r 160 " + folder + "/plain16.tif " + folder + "/plain16be.tif") ||
      !Run("tiffcp -c packbits " + folder + "/plain.tif " + folder + "/packbits.tif") ||
      !Run("pamtotiff -quiet -packbits -lsb2msb " + pbm + " > " + folder + "/reversed.tif") ||
      !Run("pamtotiff -quiet -g3 " + pbm + " > " + folder + "/g3.tif") ||
      !Run("pamtotiff -quiet -g4 " + pbm + " > " + folder + "/g4.tif") ||
      !Run("pamtotiff -quiet -lzw " + pgm + " > " + folder + "/lzw.tif"))
    return {};
  // An end of line code (eleven zeros and a one) in the middle of a fax
  // line, where its runs do not yet make up the line.
  std::string g3 = ReadFileBytes(folder + "/g3.tif");
  {
    TiffEntries entries(g3);
    const size_t middle = entries.Value(kStripOffsets) + entries.Value(kStripByteCounts) / 2;
    g3[middle] = 0;
    g3[middle + 1] = 1;
  }
  const std::vector<Case> cases = {
      {"PackBits as libtiff writes it", {ReadFileBytes(folder + "/packbits.tif"), PictureVerdict::kWhole}},
      {"PackBits runs across the ends of rows",
       {WithStripPackedAcrossRows(ReadFileBytes(folder + "/plain.tif")), PictureVerdict::kWhole}},
      {"one-bit PackBits runs across the ends of rows",
       {WithStripPackedAcrossRows(ReadFileBytes(folder + "/plain1.tif")), PictureVerdict::kWhole}},
      {"16-bit PackBits runs across the ends of rows, big-endian",
       {WithStripPackedAcrossRows(ReadFileBytes(folder + "/plain16be.tif")), PictureVerdict::kWhole}},
      {"one-bit PackBits stored with its bits reversed",
       {ReadFileBytes(folder + "/reversed.tif"), PictureVerdict::kWhole}},
      {"G3 fax", {ReadFileBytes(folder + "/g3.tif"), PictureVerdict::kWhole}},
      {"G3 fax with a line ended early", {g3, PictureVerdict::kDamaged}},
      {"G4 strip cut short",
       {WithStripCutInHalf(ReadFileBytes(folder + "/g4.tif")), PictureVerdict::kDamaged}},
      {"LZW strip cut short",
       {WithStripCutInHalf(ReadFileBytes(folder + "/lzw.tif")), PictureVerdict::kDamaged}},
      {"PackBits strip cut short",
       {WithStripCutInHalf(WithStripPackedAcrossRows(ReadFileBytes(folder + "/plain.tif"))),
        PictureVerdict::kDamaged}},
  };
  return Written(folder, "TIFF", ".tif", cases);
}

std::vector<PictureVariant> ExtensionVariants(const std::string& folder) {
  const std::string ppm = Write(folder, "variant.ppm", VariantPpm());
  if (!Run("pnmtopng -quiet " + ppm + " > " + folder + "/variant.png") ||
      !Run("pamtogif -quiet " + ppm + " > " + folder + "/variant.gif") ||
      !Run("cjpeg " + ppm + " > " + folder + "/variant.jpg") ||
      !Run("pamtotiff -quiet -lzw " + ppm + " > " + folder + "/variant.tif"))
    return {};
  auto as = [&folder](const std::string& from, const std::string& name) {
    return Write(folder, name, ReadFileBytes(folder + "/" + from));
  };
  return {
      {"a PNG named .ico", as("variant.png", "favicon.ico"), PictureVerdict::kWhole},
      {"a PNG named .jpg", as("variant.png", "png.jpg"), PictureVerdict::kWhole},
      {"a JPEG named .png", as("variant.jpg", "jpeg.png"), PictureVerdict::kWhole},
      {"a GIF named .png", as("variant.gif", "gif.png"), PictureVerdict::kWhole},
      {"a TIFF named .bmp", as("variant.tif", "tiff.bmp"), PictureVerdict::kWhole},
      {"a PNG named .tga", as("variant.png", "png.tga"), PictureVerdict::kWhole},
      {"a text named .png", Write(folder, "text.png", "not a picture\n"), PictureVerdict::kNotAPicture},
      {"a text named .tga", Write(folder, "text.tga", std::string(64, 'x')), PictureVerdict::kNotAPicture},
  };
}

std::vector<PictureVariant> AllPictureVariants(const std::string& folder) {
  std::vector<PictureVariant> variants = JpegVariants(folder);
  for (auto more : {TiffVariants(folder), ExtensionVariants(folder)})
    variants.insert(variants.end(), more.begin(), more.end());
  return variants;
}

}  // namespace kvztest
