// A picture prints what it shows at the printer's resolution, read back
// from the job and set beside the same picture reduced by netpbm's pamscale
// to the printed box, or the print fails naming the object, the file and
// the reason: a label never goes out without its picture under success.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/core/xml_helpers.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/objects/dib_bitmap.h"
#include "engine/objects/draw_picture.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "engine/print/prn_processor.h"
#include "engine/printers/known_drivers.h"
#include "platform/gdi/mono_bitmap.h"
#include "platform/gdi/png_codec.h"
#include "platform/text/ustring.h"
#include "tests/support/child_program.h"
#include "tests/support/label_job_render.h"
#include "tests/support/netpbm.h"
#include "tests/support/pdf_check.h"
#include "tests/support/picture_variants.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/required_tool.h"
#include "tests/support/roll_template.h"
#include "tests/support/test_env.h"

namespace {

// A picture as the test draws it: grey levels, 0 black.
using Picture = kvztest::GreyImage;

Picture BlankPicture(int width, int height) {
  return Picture{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height, 255)};
}

void DarkRows(Picture& picture, int from, int to) {
  for (int y = std::max(0, from); y < std::min(to, picture.height); ++y)
    std::fill_n(picture.pixels.begin() + static_cast<long>(y) * picture.width, picture.width, 0);
}

// The picture as a one-bit PNG, or as a grey PGM (8 bits, decoded whole).
std::string WritePicture(const Picture& picture, bool oneBit, const std::string& folder,
                         const std::string& name) {
  const std::string path = folder + "/" + name + (oneBit ? ".png" : ".pgm");
  if (oneBit) {
    platform::MonoBitmap bits(picture.width, picture.height);
    bits.Clear(false);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x)
        if (picture.pixels[static_cast<size_t>(y) * picture.width + x] < 128) bits.SetDark(x, y);
    }
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(platform::EncodePng(bits, png));
    EXPECT_TRUE(kvztest::WriteFileBytes(path, std::string(png.begin(), png.end())));
  } else {
    EXPECT_TRUE(kvztest::WriteFileBytes(path, kvztest::GreyToPgm(picture)));
  }
  return path;
}

// A label of width x height (0.01 mm) with the picture object "Logo"
// linking `file`, stretched into its box (scale 2, keep 0).
struct PictureLabel {
  int width = 10000;
  int height = 10000;
  int dpi = 203;
  int language = printer_language::kTspl;
  LabelRect box{1000, 1000, 9000, 9000};
  std::string file;
  int sourceType = 1;  // 2: the file is the value of a data field
  // With sourceType 2: a CSV file whose field "Picture" holds the file of
  // each record (empty: a constant holds `file`).
  std::string dataFile;
  int total = 1;  // the labels the job asks for (cut to the records there are)
  bool turned = false;
  bool grouped = false;  // the object inside a group
};

std::string PictureTemplate(const PictureLabel& label) {
  kvztest::RollTemplate parts;
  parts.width = label.width;
  parts.height = label.height;
  parts.dpi = label.dpi;
  parts.language = label.language;
  auto edge = [](int v) { return std::to_string(v); };
  parts.objects = R"(<drawobj type="drawpicture" id="1" name="Logo" left=")" + edge(label.box.left) +
                  R"(" top=")" + edge(label.box.top) + R"(" right=")" + edge(label.box.right) +
                  R"(" bottom=")" + edge(label.box.bottom) +
                  R"(" rotation="none" style="256" halign="0" valign="0" tpalign="0" tvalign="0">)"
                  R"(<picture type=")" +
                  std::to_string(label.sourceType) +
                  R"(" scale="2" keep="0" change="0" onerr="3" dbscale="0" dbalign="0" file=")" +
                  (label.sourceType == 1 ? label.file : std::string()) + R"("/></drawobj>)";
  if (label.grouped) {
    parts.objects =
        R"(<drawobj type="drawgroup" id="2" name="" left="0" top="0" right="0" bottom="0" rotation="none" )"
        R"(style="0" halign="0" valign="0" tpalign="0" tvalign="0"><objects>)" +
        parts.objects + "</objects></drawobj>";
  }
  const bool bound = label.sourceType == 2 && !label.dataFile.empty();
  if (label.sourceType == 2) {
    // A constant variable holds the path (base64 in the template), or a
    // data variable takes it from the record's field.
    const std::string b64 = bound ? std::string() : platform::ToUtf8(EncodeBase64Bytes(label.file));
    parts.links = ":1,1";
    parts.variables =
        std::string(bound ? R"(<variable type="database" )" : R"(<variable type="constant" )") +
        R"(id="1" name="P" shareid="P" data=")" + b64 +
        R"(" serialtype="0" serialstep="1" serialrepeat="1" serealreptype="1" serealreset="0" serealchars="" serealupper="" sereallower="" serealfield="" serealsrc="0" databasefield=")" +
        (bound ? "0|Picture" : "") +
        R"(" keyboardprompt="" datatimetype="0" datatimeoffect="0" datatimeformat="" usertc="0" rtctype="0" scripttext="" scriptpriv=""><limit filled="left" fillchar="0" cutout="right" /><cut /></variable>)";
  }
  std::string xml = kvztest::RollTemplateXml(parts);
  auto replace = [&xml](const std::string& from, const std::string& to) {
    const size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) xml.replace(at, from.size(), to);
  };
  if (bound) {
    replace(
        R"(<Connection type="1" table="" colout="" config="" file="" parameter="0|9|1"><fields /></Connection>)",
        R"(<Connection type="1" table="" colout="" config="" file=")" + label.dataFile +
            R"(" parameter="0|0|0"><fields><field id="0" name="Picture" /></fields></Connection>)");
  }
  if (label.total != 1) replace(R"( total="1" )", " total=\"" + std::to_string(label.total) + "\" ");
  if (label.turned) {
    replace(R"(rows="1" cols="1" rowgap="0" colgap="0" rotation="0")",
            R"(rows="1" cols="1" rowgap="0" colgap="0" rotation="1")");
  }
  return xml;
}

struct Printed {
  bool ok = false;
  std::string job;
  std::string refused;  // the reason the caller is told
  int boxWidth = 0;     // the picture's box in printer dots
  int boxHeight = 0;
};

// Opens the label (at the template's resolution), optionally moves it to a
// printer of `printDpi` as the printer's settings would, and prints it to
// the output file.
Printed PrintLabel(const PictureLabel& label, const std::string& folder, int printDpi = 0) {
  Printed out;
  const std::string path = folder + "/picture.mvdx";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, PictureTemplate(label)));
  CMVDocument doc;
  if (!doc.Open(platform::FromUtf8(path))) return out;
  if (printDpi != 0) doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = printDpi;
  for (const auto& object : doc.m_currentLayer->m_objects) {
    const LabelRect r = object->GetBoundsForDC(nullptr);
    out.boxWidth = r.Width();
    out.boxHeight = r.Height();
  }
  std::remove(CPrinter::OutputFilePath().c_str());
  out.ok = PrintDocument(doc, u"file") == KVZ_OK;
  if (const CPrnProcessor* processor = DocumentProcessor(doc))
    out.refused = platform::ToUtf8(processor->refused_value());
  out.job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  return out;
}

int Dots(int himetric, int dpi) {
  return static_cast<int>(std::lround(himetric / 2540.0 * dpi));
}

// The printed label as a grey image and where the box's top-left is on it.
struct Sheet {
  kvztest::GreyImage image;
  int left = 0;
  int top = 0;
};

Sheet ReadBack(const PictureLabel& label, const Printed& printed, int dpi, const std::string& folder) {
  Sheet sheet;
  sheet.left = Dots(label.box.left, dpi);
  sheet.top = Dots(label.box.top, dpi);
  if (label.language == printer_language::kNone) {
    // poppler draws the page in grey at the printer's resolution.
    sheet.image = kvztest::RenderPdfPage(CPrinter::OutputFilePath(), 1, dpi, folder);
    return sheet;
  }
  const std::vector<kvztest::RenderedLabel> labels = kvztest::RenderLabelJob(
      printed.job, kvztest::LabelLanguage::kTspl, Dots(label.width, dpi), Dots(label.height, dpi), dpi);
  if (labels.size() == 1) sheet.image = labels[0].image;
  return sheet;
}

// The share of dark dots in row y of the box (x from 0 to width).
double DarkShare(const kvztest::GreyImage& image, int left, int top, int width, int y) {
  int dark = 0;
  for (int x = 0; x < width; ++x) dark += image.IsDark(left + x, top + y) ? 1 : 0;
  return static_cast<double>(dark) / width;
}

// The share of dark dots in column x of the box (y from 0 to height).
double DarkColumnShare(const kvztest::GreyImage& image, int left, int top, int height, int x) {
  int dark = 0;
  for (int y = 0; y < height; ++y) dark += image.IsDark(left + x, top + y) ? 1 : 0;
  return static_cast<double>(dark) / height;
}

// Lines a person sees across the box of width x height: a line counts when
// a row of the box within `slack` dots of where it should be is at least
// 90% dark, as a line across the box is, and rows at most 10% dark part
// the dark rows around it from the lines before and after it (or from the
// outside of the box); none counts when the box spills: a row or a column
// two dots outside it more than 10% dark.
int LinesFound(const kvztest::GreyImage& image, int left, int top, int width, int height,
               const std::vector<int>& rows, int slack) {
  if (DarkShare(image, left, top, width, -2) > 0.1 || DarkShare(image, left, top, width, height + 1) > 0.1 ||
      DarkColumnShare(image, left, top, height, -2) > 0.1 ||
      DarkColumnShare(image, left, top, height, width + 1) > 0.1)
    return 0;
  auto light = [&](int y) { return DarkShare(image, left, top, width, y) <= 0.1; };
  int found = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    int at = rows[k] - slack;
    while (at <= rows[k] + slack && DarkShare(image, left, top, width, at) < 0.9) ++at;
    if (at > rows[k] + slack) continue;
    const int before = k > 0 ? rows[k - 1] : -2;
    const int after = k + 1 < rows.size() ? rows[k + 1] : height + 1;
    int up = at, down = at;
    while (up > before && !light(up)) --up;
    while (down < after && !light(down)) ++down;
    if (up > before && down < after) ++found;
  }
  return found;
}

// The picture of tests/support/picture_variants.h printed whole into the
// default box (80 x 80 mm at 203 dots per inch): its bar dark, the band
// above it and what is below it white.
void ExpectVariantsPicture(const Sheet& sheet) {
  // The box's share of dark dots over the part of the picture from
  // (x0, y0) to (x1, y1), in the picture's pixels (240 x 160 stretched
  // over the box).
  const int box = Dots(8000, 203);
  auto darkShare = [&](int x0, int y0, int x1, int y1) {
    int dark = 0, all = 0;
    for (int y = y0 * box / 160; y < y1 * box / 160; ++y) {
      for (int x = x0 * box / 240; x < x1 * box / 240; ++x, ++all)
        dark += sheet.image.IsDark(sheet.left + x, sheet.top + y) ? 1 : 0;
    }
    return static_cast<double>(dark) / all;
  };
  using kvztest::kBandTop, kvztest::kBarBottom, kvztest::kBarLeft, kvztest::kBarRight, kvztest::kBarTop;
  EXPECT_GE(darkShare(kBarLeft + 4, kBarTop + 4, kBarRight - 4, kBarBottom - 4), 0.9);
  EXPECT_LE(darkShare(0, kBandTop + 2, 240, kBarTop - 2), 0.1);
  EXPECT_LE(darkShare(0, kBarBottom + 2, 240, 160), 0.1);
}

}  // namespace

// Pictures whose lines the box shows only when every dot is sampled from
// the picture's own pixels, at the resolution the job prints at: a strip
// stretched out of its proportions (one bit and grey, and through the
// driver's PDF), lines 0.95 dot thick at 203, 300 and 600 dots per inch,
// and a template of 203 dots per inch printed at 600, with those lines of
// one bit and with grey lines 1.8 dots thick (kept smaller than the file
// at 203 dots per inch, so read again for 600). Each is set beside
// pamscale's reduction of the picture to the printed box (nearest pixel for
// one bit, mixed for grey): every line the reference shows, the print shows
// within one dot of it, and the reference shows them all.
TEST(PicturePrint, PrintsWhatThePictureShowsAtThePrintersResolution) {
  KVZ_REQUIRE_TOOL(kvztest::MissingNetpbm());
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("pdftocairo", "-v"));
  GetGlobalInfo().Init();
  const kvztest::ScopedPrinterCatalogue catalogue;
  struct Case {
    const char* name;
    // 200 lines across a box of 80 x 80 mm, each from lineFrom to lineTo
    // of a dot past a whole dot; both 0: a strip of 25 lines stretched
    // into an 80 x 40 mm box.
    double lineFrom, lineTo;
    bool oneBit;
    int dpi;
    int printDpi;  // the printer's, when it differs from the template's
    int language;
  } cases[] = {
      {"one-bit strip stretched", 0, 0, true, 203, 0, printer_language::kTspl},
      {"grey strip stretched", 0, 0, false, 203, 0, printer_language::kTspl},
      {"one-bit strip stretched, PDF", 0, 0, true, 203, 0, printer_language::kNone},
      {"thin lines at 203 dpi", 0.3, 1.25, true, 203, 0, printer_language::kTspl},
      {"thin lines at 300 dpi", 0.3, 1.25, true, 300, 0, printer_language::kTspl},
      {"thin lines at 600 dpi", 0.3, 1.25, true, 600, 0, printer_language::kTspl},
      {"thin lines, 203 dpi template at 600", 0.3, 1.25, true, 203, 600, printer_language::kTspl},
      {"grey lines, 203 dpi template at 600", -0.4, 1.4, false, 203, 600, printer_language::kTspl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = kvztest::MakeTempDir("picprint");
    PictureLabel label;
    label.dpi = c.dpi;
    label.language = c.language;
    const bool lines = c.lineTo > c.lineFrom;
    if (!lines) {
      label.height = 6000;
      label.box = {1000, 1000, 9000, 5000};
    }
    const int dpi = c.printDpi != 0 ? c.printDpi : c.dpi;
    // The box's dots come first, from a small picture in its place.
    label.file = WritePicture(BlankPicture(4, 4), true, folder, "probe");
    const Printed probe = PrintLabel(label, folder, c.printDpi);
    ASSERT_TRUE(probe.ok) << probe.refused;
    const int boxW = probe.boxWidth, boxH = probe.boxHeight;
    ASSERT_GT(boxH, 300);

    Picture picture;
    std::vector<int> rows;  // the box's row each line should print at
    if (lines) {
      // 200 lines. At 0.95 dot thick (from 0.3 to 1.25 of a dot past a
      // whole dot) one sampling, at the dots' centres or their corners,
      // meets every one; a picture sampled twice loses some. At 1.8 dots
      // a whole dot lies inside each with 0.4 of a dot to spare on either
      // side: a grey picture kept with fewer rows than the box has dots
      // (as read for 203 dots per inch, not again for 600) blurs some of
      // them into grey.
      picture = BlankPicture(400, 8000);
      const double perDot = 8000.0 / boxH;
      for (int k = 0; k < 200; ++k) {
        const int dot = static_cast<int>(k * boxH / 200.0);
        DarkRows(picture, static_cast<int>(std::lround((dot + c.lineFrom) * perDot)),
                 static_cast<int>(std::lround((dot + c.lineTo) * perDot)));
        rows.push_back(dot);
      }
    } else {
      // 25 lines of 4 pixels in a strip of 12000 x 400, the box 320 dots
      // down: each line 3.2 dots thick.
      picture = BlankPicture(12000, 400);
      for (int k = 0; k < 25; ++k) {
        DarkRows(picture, 16 * k + 6, 16 * k + 10);
        rows.push_back(static_cast<int>((16 * k + 8) * static_cast<long long>(boxH) / 400));
      }
    }
    label.file = WritePicture(picture, c.oneBit, folder, "picture");
    const Printed printed = PrintLabel(label, folder, c.printDpi);
    ASSERT_TRUE(printed.ok) << printed.refused;
    const Sheet sheet = ReadBack(label, printed, dpi, folder);
    ASSERT_GT(sheet.image.width, 0);
    const kvztest::GreyImage reference = kvztest::PamScaled(picture, boxW, boxH, c.oneBit, folder);
    ASSERT_EQ(reference.width, boxW);
    const int slack = lines ? 1 : 0;
    EXPECT_EQ(LinesFound(reference, 0, 0, boxW, boxH, rows, slack), static_cast<int>(rows.size()));
    EXPECT_EQ(LinesFound(sheet.image, sheet.left, sheet.top, boxW, boxH, rows, slack),
              static_cast<int>(rows.size()));
  }
}

// A picture that cannot be drawn fails the print, naming the object, the
// file and why, in a label language and through the driver alike; a
// picture larger than a whole decode may hold but read by rows prints. The
// rows that must still print: a turned label, a missing picture parked
// off the label, a data field whose value names no picture, a data field's
// picture, a picture in a group; a missing picture fails the print on a turned label and in a
// group (which the driver draws whole) all the same.
TEST(PicturePrint, APictureThatCannotBeDrawnFailsThePrintNamingIt) {
  KVZ_REQUIRE_TOOL(kvztest::MissingNetpbm());
  GetGlobalInfo().Init();
  const kvztest::ScopedPrinterCatalogue catalogue;
  const std::string folder = kvztest::MakeTempDir("picfail");
  // A picture of a black square in the middle, in the forms the cases cut.
  Picture square = BlankPicture(300, 300);
  for (int y = 100; y < 200; ++y) std::fill_n(square.pixels.begin() + y * 300 + 100, 100, 0);
  const std::string png = kvztest::ReadFileBytes(WritePicture(square, true, folder, "square"));
  const std::string pgm = kvztest::GreyToPgm(square);
  auto file = [&](const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(kvztest::WriteFileBytes(path, bytes));
    return path;
  };
  // A JPEG cut in half: libjpeg warns and GraphicsMagick fills the rest
  // with grey. A G4 TIFF whose strip is said to be half as long: libtiff
  // warns and GraphicsMagick draws it garbled.
  ASSERT_EQ(
      kvztest::RunShell("pnmtojpeg " + file("square.pgm", pgm) + " > " + folder + "/square.jpg", nullptr), 0);
  const std::string jpeg = kvztest::ReadFileBytes(folder + "/square.jpg");
  ASSERT_EQ(kvztest::RunShell("pamthreshold -simple " + folder +
                                  "/square.pgm | pamtopnm | pamtotiff -g4 -rowsperstrip 300 > " + folder +
                                  "/g4.tif",
                              nullptr),
            0);
  std::string g4 = kvztest::ReadFileBytes(folder + "/g4.tif");
  // The big picture: 9000 x 9000 one-bit pixels, more than a whole decode
  // may hold, read by rows.
  Picture big = BlankPicture(9000, 9000);
  for (int y = 3000; y < 6000; ++y)
    std::fill_n(big.pixels.begin() + static_cast<long>(y) * 9000 + 3000, 3000, 0);
  const std::string bigPng = WritePicture(big, true, folder, "big");
  big = Picture{};
  struct Case {
    const char* name;
    std::string path;
    int language;
    const char* reason;  // empty: prints whole, with the square
    bool parkedOff = false;
    bool turned = false;
    int sourceType = 1;
    bool grouped = false;
  } cases[] = {
      {"missing file", folder + "/none.png", printer_language::kTspl, "文件不存在或无法读取"},
      {"missing file, PDF", folder + "/none.png", printer_language::kNone, "文件不存在或无法读取"},
      {"PNG cut short", file("cut.png", png.substr(0, png.size() / 2)), printer_language::kTspl,
       "文件不完整或已损坏"},
      {"JPEG cut short", file("cut.jpg", jpeg.substr(0, jpeg.size() / 2)), printer_language::kTspl,
       "文件不完整或已损坏"},
      {"JPEG cut short, PDF", folder + "/cut.jpg", printer_language::kNone, "文件不完整或已损坏"},
      {"G4 strip cut short", "", printer_language::kTspl, "文件不完整或已损坏"},
      {"grey picture of 81 million pixels, read whole", file("huge.pgm", "P5\n9000 9000\n255\n" + pgm),
       printer_language::kTspl, "像素太多，无法读取"},
      {"one-bit picture of 81 million pixels, read by rows", bigPng, printer_language::kTspl, ""},
      {"JPEG whole", folder + "/square.jpg", printer_language::kTspl, ""},
      {"turned label", file("ok.png", png), printer_language::kTspl, "", false, true},
      {"missing file parked off the label", folder + "/none.png", printer_language::kTspl, "", true},
      {"data field naming no picture", "", printer_language::kTspl, "", false, false, 2},
      {"data field naming a missing file", folder + "/none.png", printer_language::kTspl,
       "文件不存在或无法读取", false, false, 2},
      {"data field naming a picture", file("field.png", png), printer_language::kTspl, "", false, false, 2},
      {"data field naming a picture, PDF", folder + "/field.png", printer_language::kNone, "", false, false,
       2},
      {"missing file on a turned label", folder + "/none.png", printer_language::kTspl,
       "文件不存在或无法读取", false, true},
      {"missing file in a group", folder + "/none.png", printer_language::kTspl, "文件不存在或无法读取",
       false, false, 1, true},
      {"missing file in a group, PDF", folder + "/none.png", printer_language::kNone, "文件不存在或无法读取",
       false, false, 1, true},
      {"picture in a group", folder + "/ok.png", printer_language::kTspl, "", false, false, 1, true},
      {"picture in a group, PDF", folder + "/ok.png", printer_language::kNone, "", false, false, 1, true},
  };
  {
    // The G4 strip's byte count halved, in place (the TIFF's directory
    // follows its strip, little- or big-endian as pamtotiff wrote it).
    const bool little = g4.size() > 8 && g4[0] == 'I';
    auto read = [&](size_t at, int bytes) {
      unsigned v = 0;
      for (int i = 0; i < bytes; ++i)
        v |= static_cast<unsigned>(static_cast<unsigned char>(g4[at + (little ? i : bytes - 1 - i)]))
             << (8 * i);
      return v;
    };
    const size_t ifd = read(4, 4);
    const unsigned entries = read(ifd, 2);
    for (unsigned i = 0; i < entries; ++i) {
      const size_t e = ifd + 2 + 12 * i;
      if (read(e, 2) != 279 || read(e + 4, 4) != 1) continue;
      const int bytes = read(e + 2, 2) == 3 ? 2 : 4;
      const unsigned half = read(e + 8, bytes) / 2;
      for (int b = 0; b < bytes; ++b)
        g4[e + 8 + (little ? b : bytes - 1 - b)] = static_cast<char>((half >> (8 * b)) & 0xFF);
    }
    for (Case& c : cases) {
      if (std::string(c.name) == "G4 strip cut short") c.path = file("cut.tif", g4);
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureLabel label;
    label.language = c.language;
    label.file = c.path;
    label.turned = c.turned;
    label.sourceType = c.sourceType;
    label.grouped = c.grouped;
    label.box = c.parkedOff ? LabelRect{12000, 1000, 20000, 9000} : LabelRect{1000, 1000, 9000, 9000};
    const Printed printed = PrintLabel(label, folder);
    if (*c.reason != '\0') {
      EXPECT_FALSE(printed.ok);
      EXPECT_NE(printed.refused.find("对象“Logo”"), std::string::npos) << printed.refused;
      EXPECT_NE(printed.refused.find(c.path), std::string::npos) << printed.refused;
      EXPECT_NE(printed.refused.find(c.reason), std::string::npos) << printed.refused;
      continue;
    }
    ASSERT_TRUE(printed.ok) << printed.refused;
    if (c.parkedOff || c.path.empty()) continue;
    // The square fills the middle third of the box.
    const Sheet sheet = ReadBack(label, printed, 203, folder);
    ASSERT_GT(sheet.image.width, 0);
    const int box = Dots(8000, 203);
    for (const auto& [x, y, dark] :
         {std::tuple{box / 2, box / 2, true}, {box / 6, box / 6, false}, {box * 5 / 6, box / 2, false}}) {
      EXPECT_EQ(sheet.image.IsDark(sheet.left + x, sheet.top + y), dark) << x << ", " << y;
    }
  }
}

// Files as people meet them (tests/support/picture_variants.h), each linked
// by a label's picture: what every common reader shows whole prints with
// its bar where the picture has it, whatever the file's extension; what is
// cut short fails the print as damaged; content of no picture format fails
// saying so.
TEST(PicturePrint, WhatEveryReaderShowsWholePrintsAndWhatIsCutShortFailsNamingIt) {
  KVZ_REQUIRE_TOOL(kvztest::MissingPictureTools());
  GetGlobalInfo().Init();
  const kvztest::ScopedPrinterCatalogue catalogue;
  const std::string folder = kvztest::MakeTempDir("picvariants");
  const std::vector<kvztest::PictureVariant> variants = kvztest::AllPictureVariants(folder);
  ASSERT_GE(variants.size(), 30u);
  // Each file on its own: a refusal stops only its own checks.
  auto check = [&](const kvztest::PictureVariant& v) {
    SCOPED_TRACE(v.name);
    PictureLabel label;
    label.file = v.path;
    const Printed printed = PrintLabel(label, folder);
    if (v.verdict != kvztest::PictureVerdict::kWhole) {
      EXPECT_FALSE(printed.ok);
      const std::string reason = v.verdict == kvztest::PictureVerdict::kDamaged
                                     ? "图片“" + v.path + "”文件不完整或已损坏"
                                     : "图片“" + v.path + "”文件内容不是支持的图片格式";
      EXPECT_NE(printed.refused.find(reason), std::string::npos) << printed.refused;
      return;
    }
    ASSERT_TRUE(printed.ok) << printed.refused;
    const Sheet sheet = ReadBack(label, printed, 203, folder);
    ASSERT_GT(sheet.image.width, 0);
    ExpectVariantsPicture(sheet);
  };
  for (const kvztest::PictureVariant& v : variants) check(v);
}

// A data job of 4 records, each naming its label's picture in a field:
// record 3 names a whole JPEG with stray bytes before its scan, which every
// reader shows, and all 4 labels print, each with its picture; the same
// job with record 3 naming a JPEG cut short fails naming that picture and
// writes no label at all, not even those of records 1 and 2.
TEST(PicturePrint, ADataJobPrintsEveryRecordsPictureOrNoneWhenOneIsCutShort) {
  KVZ_REQUIRE_TOOL(kvztest::MissingPictureTools());
  GetGlobalInfo().Init();
  const kvztest::ScopedPrinterCatalogue catalogue;
  const std::string folder = kvztest::MakeTempDir("picrecords");
  std::vector<kvztest::PictureVariant> variants = kvztest::JpegVariants(folder);
  const std::vector<kvztest::PictureVariant> tiffs = kvztest::TiffVariants(folder);
  variants.insert(variants.end(), tiffs.begin(), tiffs.end());
  auto path = [&variants](const std::string& name) {
    for (const kvztest::PictureVariant& v : variants)
      if (v.name == name) return v.path;
    ADD_FAILURE() << "no variant " << name;
    return std::string();
  };
  const std::string first = path("JPEG as cjpeg wrote it"),
                    second = path("TIFF PackBits as libtiff writes it"), fourth = path("JPEG progressive");
  ASSERT_EQ(folder.find_first_of(",\"\n"), std::string::npos) << folder;
  const struct Case {
    const char* name;
    std::string third;  // the picture record 3 names
    bool whole;
  } cases[] = {
      {"record 3 with stray bytes before its scan", path("JPEG stray bytes before its scan"), true},
      {"record 3 cut short", path("JPEG cut short"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = folder + "/records.csv";
    ASSERT_TRUE(kvztest::WriteFileBytes(
        data, "Picture\n" + first + "\n" + second + "\n" + c.third + "\n" + fourth + "\n"));
    PictureLabel label;
    label.sourceType = 2;
    label.dataFile = data;
    label.total = 10;
    const Printed printed = PrintLabel(label, folder);
    if (!c.whole) {
      EXPECT_FALSE(printed.ok);
      EXPECT_NE(printed.refused.find("对象“Logo”"), std::string::npos) << printed.refused;
      EXPECT_NE(printed.refused.find("图片“" + c.third + "”文件不完整或已损坏"), std::string::npos)
          << printed.refused;
      EXPECT_EQ(printed.job, "");
      continue;
    }
    ASSERT_TRUE(printed.ok) << printed.refused;
    const int side = Dots(label.width, 203);
    const std::vector<kvztest::RenderedLabel> labels =
        kvztest::RenderLabelJob(printed.job, kvztest::LabelLanguage::kTspl, side, side, 203);
    ASSERT_EQ(labels.size(), 4u) << printed.job.substr(0, 400);
    for (size_t k = 0; k < labels.size(); ++k) {
      SCOPED_TRACE("label " + std::to_string(k + 1));
      ExpectVariantsPicture(Sheet{labels[k].image, Dots(label.box.left, 203), Dots(label.box.top, 203)});
    }
  }
}

// Every picture file of a package of real ones (moon-lander-data: PNGs with
// and without alpha, JPEGs, GIFs, BMPs and an icon, as their makers wrote
// them), each linked by a label's picture and printed: each prints, or is
// refused only where GraphicsMagick's own command fails or warns on it
// too (GraphicsMagick reads all of these whole, so all print); what prints
// shows what GraphicsMagick shows laid over white: in each cell of a 4 x 4
// grid over the box the share of dark dots is within 0.05 of its darkness
// (the halftone keeps it within 0.02 on these).
TEST(PicturePrint, EveryPictureOfAPackageOfRealOnesPrintsAsGraphicsMagickShowsIt) {
  KVZ_REQUIRE_TOOL(kvztest::MissingPictureTools());
  std::string listed;
  const bool installed = kvztest::RunShell("dpkg -L moon-lander-data", &listed) == 0;
  KVZ_REQUIRE_TOOL(installed ? std::string() : "the package moon-lander-data is missing");
  GetGlobalInfo().Init();
  const kvztest::ScopedPrinterCatalogue catalogue;
  const std::string folder = kvztest::MakeTempDir("picpackage");
  std::vector<std::string> files;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) {
    const size_t dot = line.rfind('.');
    struct stat st {};
    if (dot == std::string::npos || line.find('/', dot) != std::string::npos) continue;
    if (ImageTypeFromExtension(platform::ToLower(platform::FromUtf8(line.substr(dot + 1)))) == 0) continue;
    if (::stat(line.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(line);
  }
  ASSERT_GE(files.size(), 40u);
  // A label of 50 x 50 mm, the picture's box 40 mm (320 dots) across.
  const int box = Dots(4000, 203);
  int printedCount = 0;
  auto check = [&](const std::string& file) {
    SCOPED_TRACE(file);
    const std::string reference = folder + "/reference.pgm", warnings = folder + "/warnings.txt";
    const bool shown = kvztest::RunShell("gm convert '" + file + "' -background white -flatten -scale " +
                                             std::to_string(box) + "x" + std::to_string(box) +
                                             "! pgm:" + reference + " 2>" + warnings,
                                         nullptr) == 0 &&
                       kvztest::ReadFileBytes(warnings).empty();
    PictureLabel label;
    label.width = label.height = 5000;
    label.box = {500, 500, 4500, 4500};
    label.file = file;
    const Printed printed = PrintLabel(label, folder);
    if (!printed.ok) {
      EXPECT_FALSE(shown) << "refused: " << printed.refused;
      return;
    }
    ++printedCount;
    const kvztest::PnmImage gm = kvztest::ReadPnm(kvztest::ReadFileBytes(reference));
    ASSERT_EQ(gm.width, box);
    const Sheet sheet = ReadBack(label, printed, 203, folder);
    ASSERT_GT(sheet.image.width, 0);
    for (int cell = 0; cell < 16; ++cell) {
      const int x0 = cell % 4 * box / 4, y0 = cell / 4 * box / 4;
      double printedDark = 0, shownDark = 0, all = 0;
      for (int y = y0; y < y0 + box / 4; ++y) {
        for (int x = x0; x < x0 + box / 4; ++x, ++all) {
          printedDark += sheet.image.IsDark(sheet.left + x, sheet.top + y) ? 1 : 0;
          shownDark += 1.0 - gm.samples[static_cast<size_t>(y) * box + x] / 255.0;
        }
      }
      EXPECT_NEAR(printedDark / all, shownDark / all, 0.05) << "cell " << cell;
    }
  };
  for (const std::string& file : files) check(file);
  EXPECT_EQ(printedCount, static_cast<int>(files.size()));
}
