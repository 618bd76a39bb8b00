// The full fixture label printed as ZPL and checked the way a printer would
// print it: texts in several TrueType faces at every quarter turn, a text in
// a printer-resident font, printer-drawn Code 128 and EAN-13 symbols, a QR
// Code and a picture downloaded as graphics, a line, a box, a serial number
// counting over 120 labels from 98 (across the step from two digits to
// three) and typed values set through the exported functions. Labels are
// rendered with zpl-renderer-js and every barcode on them is read back with
// ZXing; graphics, lines and boxes must put their ink where their object's
// rectangle is. The rendering parts need Node.js and the renderer (see
// tests/support/required_tool.h for what happens without them).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "tests/support/cups_server.h"
#include "tests/support/fixture_label.h"
#include "tests/support/print_job.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

using kvztest::Ean13CheckDigit;

constexpr int kFirstSerial = kvztest::kFixtureFirstSerial;
constexpr double kLabelWidthMm = kvztest::kFixtureWidthMm;
constexpr double kLabelHeightMm = kvztest::kFixtureHeightMm;
// The objects of the fixture, in layer order: one field each on a label.
constexpr int kFieldsPerLabel = 14;

// 0.01 mm to printer dots.
int Dots(int hundredths) {
  return kvztest::FixtureDots(hundredths);
}

// The characters a printer-drawn Code 128 field carries: its field data
// with the ZPL invocation codes (">" and the character after it: start
// sets, code set changes, FNC) taken out. Enough for data of letters,
// digits and hyphens.
std::string Code128FieldText(const std::string& field) {
  const size_t fd = field.find("^FD");
  const size_t fs = field.find("^FS", fd);
  if (fd == std::string::npos || fs == std::string::npos) return {};
  std::string out;
  for (size_t i = fd + 3; i < fs; ++i) {
    if (field[i] == '>') {
      ++i;
      continue;
    }
    out += field[i];
  }
  return out;
}

// One drawing object of the template as written in the file.
struct TemplateObject {
  std::string name;
  int left = 0, top = 0, right = 0, bottom = 0;  // 0.01 mm
};

std::vector<TemplateObject> ReadTemplateObjects(const std::string& path) {
  std::vector<TemplateObject> objects;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return objects;
  for (pugi::xpath_node node : doc.select_nodes("//labelobjects/drawobj")) {
    const pugi::xml_node obj = node.node();
    objects.push_back({obj.attribute("name").value(), obj.attribute("left").as_int(),
                       obj.attribute("top").as_int(), obj.attribute("right").as_int(),
                       obj.attribute("bottom").as_int()});
  }
  return objects;
}

// The job's label formats (every format after the job header).
std::vector<std::string> LabelFormats(const std::vector<kvztest::ZplPiece>& pieces) {
  std::vector<std::string> labels;
  bool header = true;
  for (const kvztest::ZplPiece& piece : pieces) {
    if (piece.kind != kvztest::ZplPiece::kFormat) continue;
    if (!header) labels.push_back(piece.text);
    header = false;
  }
  return labels;
}

// The job with only the chosen labels' formats kept: the header, every
// graphic download (in order, so each label finds the graphics it was
// printed with) and the chosen formats.
std::string ChosenLabels(const std::vector<kvztest::ZplPiece>& pieces, const std::set<int>& chosen) {
  std::string out;
  int label = -1;  // the header
  for (const kvztest::ZplPiece& piece : pieces) {
    if (piece.kind != kvztest::ZplPiece::kFormat) {
      out += piece.text;
      continue;
    }
    if (label < 0 || chosen.count(label) != 0) out += piece.text;
    ++label;
  }
  return out;
}

// Every barcode on a rendered label by ZXing's format name.
std::multimap<std::string, std::string> CodesOn(const kvztest::GreyImage& image) {
  std::multimap<std::string, std::string> codes;
  for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(image)) codes.emplace(code.format, code.text);
  return codes;
}

std::multiset<std::string> TextsOf(const std::multimap<std::string, std::string>& codes,
                                   const std::string& format) {
  std::multiset<std::string> texts;
  for (auto [it, end] = codes.equal_range(format); it != end; ++it) texts.insert(it->second);
  return texts;
}

// What one rendered label must carry: the serial as a printer-drawn Code
// 128 and as a QR Code graphic, the product text as a second Code 128 and
// the EAN-13 of twelve digits with its check digit.
void ExpectLabelCodes(const kvztest::GreyImage& image, int serial, const std::string& product,
                      const std::string& ean12) {
  const auto codes = CodesOn(image);
  EXPECT_EQ(codes.size(), 4u);  // and nothing else read as a symbol
  const std::string number = std::to_string(serial);
  EXPECT_EQ(TextsOf(codes, "Code128"), (std::multiset<std::string>{number, product}));
  EXPECT_EQ(TextsOf(codes, "QRCode"), (std::multiset<std::string>{number}));
  EXPECT_EQ(TextsOf(codes, "EAN-13"), (std::multiset<std::string>{ean12 + Ean13CheckDigit(ean12)}));
}

}  // namespace

TEST(ZplFixtureSet, HundredTwentyLabelsCountTheSerialAcrossDigitCounts) {
  constexpr int kLabels = 120;
  const std::string job =
      kvztest::PrintLabelsToFile(kvztest::StageTemplateWithMark("zpl_fixture_set.mvdx"), kLabels);
  ASSERT_EQ(job.rfind("^XA^SZ2^MCY", 0), 0u);
  const std::vector<kvztest::ZplPiece> pieces = kvztest::SplitZplJob(job);
  const std::vector<std::string> labels = LabelFormats(pieces);
  ASSERT_EQ(labels.size(), static_cast<size_t>(kLabels));

  // Every label is a format of its own with its own serial. Each graphic
  // a label recalls is downloaded before it: the constant ones once before
  // the first label, the QR Code of the serial again before every label.
  std::vector<std::vector<std::string>> downloads_before(kLabels + 1);
  int formats = 0;  // the header and the labels so far
  for (const kvztest::ZplPiece& piece : pieces) {
    if (piece.kind == kvztest::ZplPiece::kFormat) ++formats;
    if (piece.kind == kvztest::ZplPiece::kDownload && formats >= 1)
      downloads_before[static_cast<size_t>(formats - 1)].push_back(kvztest::DownloadName(piece.text));
  }
  EXPECT_TRUE(downloads_before[kLabels].empty());
  for (int i = 0; i < kLabels; ++i) {
    SCOPED_TRACE("label " + std::to_string(i));
    const std::string& format = labels[static_cast<size_t>(i)];
    EXPECT_EQ(format.rfind("^XA", 0), 0u);
    const std::string quantity = "^PQ1,0,1,Y\n^XZ";
    EXPECT_EQ(format.compare(format.size() - quantity.size(), quantity.size(), quantity), 0) << format;
    const std::vector<std::string> fields = kvztest::ZplFields(format);
    ASSERT_EQ(fields.size(), static_cast<size_t>(kFieldsPerLabel));
    // The serial's Code 128 is the eighth object of the template, its QR
    // Code the ninth.
    EXPECT_NE(fields[7].find("^BCN,"), std::string::npos) << fields[7];
    EXPECT_EQ(Code128FieldText(fields[7]), std::to_string(kFirstSerial + i));
    const size_t xg = fields[8].find("^XG");
    ASSERT_NE(xg, std::string::npos) << fields[8];
    const std::string qr = fields[8].substr(xg + 3);
    std::set<std::string> recalled;
    for (const std::string& field : fields) {
      const size_t at = field.find("^XG");
      if (at != std::string::npos) recalled.insert(field.substr(at + 3));
    }
    const std::vector<std::string>& downloaded = downloads_before[static_cast<size_t>(i)];
    if (i == 0) {
      EXPECT_EQ(std::set<std::string>(downloaded.begin(), downloaded.end()), recalled);
      EXPECT_EQ(downloaded.size(), recalled.size());
    } else {
      EXPECT_EQ(downloaded, std::vector<std::string>{qr});
    }
  }

  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  // The first label, the two either side of the step from 99 to 100, and
  // the last.
  const std::set<int> chosen = {0, 1, 2, kLabels - 1};
  const std::vector<kvztest::GreyImage> images = kvztest::RenderZpl(
      kvztest::ForZplRenderer(ChosenLabels(pieces, chosen)), kLabelWidthMm, kLabelHeightMm, 8);
  ASSERT_EQ(images.size(), chosen.size());
  size_t image = 0;
  for (int i : chosen) {
    SCOPED_TRACE("label " + std::to_string(i));
    ExpectLabelCodes(images[image++], kFirstSerial + i, "SAMPLE", "690123456789");
  }
}

TEST(ZplFixtureSet, GraphicsLinesAndBoxesInkWhereTheirObjectsAre) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  const std::string path = kvztest::StageTemplateWithMark("zpl_fixture_set.mvdx");
  const std::string job = kvztest::PrintLabelsToFile(path, 1);
  const std::vector<kvztest::ZplPiece> pieces = kvztest::SplitZplJob(job);
  const std::vector<std::string> labels = LabelFormats(pieces);
  ASSERT_EQ(labels.size(), 1u);
  const std::vector<std::string> fields = kvztest::ZplFields(labels[0]);
  const std::vector<TemplateObject> objects = ReadTemplateObjects(path);
  ASSERT_EQ(fields.size(), objects.size());

  // Each field rendered alone, after every download of the job, so the ink
  // of one object is not mixed with another's.
  std::string isolated;
  for (const kvztest::ZplPiece& piece : pieces) {
    if (piece.kind == kvztest::ZplPiece::kDownload) isolated += piece.text;
  }
  for (const std::string& field : fields) isolated += "^XA" + field + "^XZ\n";
  const std::vector<kvztest::GreyImage> images =
      kvztest::RenderZpl(kvztest::ForZplRenderer(isolated), kLabelWidthMm, kLabelHeightMm, 8);
  ASSERT_EQ(images.size(), fields.size());
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < objects.size(); ++i) index[objects[i].name] = i;

  // How an object's ink must sit in its rectangle: filling it (lines,
  // boxes, the picture, the QR Code), or inside it, spanning most of it
  // along the reading direction (texts: glyphs leave side bearings and the
  // descent free).
  enum Fit { kFills, kInsideAcross, kInsideAlong, kInside };
  // Where a turned text's baseline lies: the half of its ink next to the
  // baseline holds more ink than the other (these texts are mostly lower
  // case, without descenders), so it shows which way the text is turned.
  enum Baseline { kAnySide, kBelow, kRightSide, kAbove, kLeftSide };
  struct Case {
    const char* name;
    Fit fit;
    Baseline baseline;
  } cases[] = {
      {"Frame", kFills, kAnySide},
      {"Rule", kFills, kAnySide},
      {"Divider", kFills, kAnySide},
      {"ArialText", kInsideAcross, kBelow},
      {"SongText", kInsideAcross, kAnySide},
      {"TimesText", kInsideAlong, kRightSide},
      {"ArialLeft", kInsideAlong, kLeftSide},
      {"SerialQr", kFills, kAnySide},
      {"Mark", kFills, kAnySide},
      // A printer-resident face: printed as a graphic until the printer's
      // own font commands are written, then drawn by the printer in its
      // font, whose cell differs from the installed face's; either way its
      // ink stays in its rectangle.
      {"ResidentText", kInside, kAnySide},
      {"ArialInvert", kInsideAcross, kAbove},
  };
  constexpr int kTolerance = 2;  // dots
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(index.count(c.name), 1u);
    const TemplateObject& object = objects[index[c.name]];
    const int left = Dots(object.left), top = Dots(object.top);
    const int right = Dots(object.right), bottom = Dots(object.bottom);
    const kvztest::InkBox ink = kvztest::FindInk(images[index[c.name]]);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, left - kTolerance);
    EXPECT_GE(ink.top, top - kTolerance);
    EXPECT_LE(ink.right, right + kTolerance);
    EXPECT_LE(ink.bottom, bottom + kTolerance);
    switch (c.fit) {
      case kFills:
        EXPECT_LE(ink.left, left + kTolerance);
        EXPECT_LE(ink.top, top + kTolerance);
        EXPECT_GE(ink.right, right - kTolerance);
        EXPECT_GE(ink.bottom, bottom - kTolerance);
        break;
      case kInsideAcross:
        EXPECT_GE(ink.right - ink.left, (right - left) * 8 / 10);
        EXPECT_GT(ink.right - ink.left, 2 * (ink.bottom - ink.top));
        break;
      case kInsideAlong:
        EXPECT_GE(ink.bottom - ink.top, (bottom - top) * 8 / 10);
        EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
        break;
      case kInside:
        break;
    }
    if (c.baseline != kAnySide) {
      const bool across = c.baseline == kBelow || c.baseline == kAbove;
      const int middle = across ? (ink.top + ink.bottom) / 2 : (ink.left + ink.right) / 2;
      int before = 0, after = 0;  // ink above / left of the middle, and below / right of it
      const kvztest::GreyImage& image = images[index[c.name]];
      for (int y = ink.top; y < ink.bottom; ++y) {
        for (int x = ink.left; x < ink.right; ++x) {
          if (image.IsDark(x, y)) ++((across ? y : x) < middle ? before : after);
        }
      }
      const bool after_heavier = c.baseline == kBelow || c.baseline == kRightSide;
      EXPECT_GT(after_heavier ? after : before, (after_heavier ? before : after) * 6 / 5)
          << "ink before the middle " << before << ", after it " << after;
    }
  }
  // The picture's dark quarter is its top-left one: it is neither turned
  // nor mirrored on the label.
  const TemplateObject& mark = objects[index["Mark"]];
  const kvztest::GreyImage& picture = images[index["Mark"]];
  const int qx = (Dots(mark.right) - Dots(mark.left)) / 4, qy = (Dots(mark.bottom) - Dots(mark.top)) / 4;
  EXPECT_TRUE(picture.IsDark(Dots(mark.left) + qx, Dots(mark.top) + qy));
  EXPECT_FALSE(picture.IsDark(Dots(mark.right) - qx, Dots(mark.bottom) - qy));
  EXPECT_FALSE(picture.IsDark(Dots(mark.right) - qx, Dots(mark.top) + qy));
  EXPECT_FALSE(picture.IsDark(Dots(mark.left) + qx, Dots(mark.bottom) - qy));
}

TEST(ZplFixtureSet, TypedValuesThroughTheExportedFunctions) {
  // The client's way of printing: open, type the values by name, choose
  // the printer, print; the job reaches a printer behind a CUPS queue.
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  kvztest::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  ASSERT_TRUE(server.AddQueue("fixture_zpl", printer.uri(), "",
                              {"mirovad-language-default=1", "printer-resolution-default=203dpi"}))
      << server.error();
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  // The queue was added after the engine read its catalogue: read it anew.
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();

  const std::u16string path = platform::FromUtf8(kvztest::StageTemplateWithMark("zpl_fixture_set.mvdx"));
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &handle), KVZ_OK);
  const std::string ean12 = "400638133393";
  // No run of four digits: the renderer draws the switch to code set C
  // inside a Code 128 (">5") as FNC4, so a value that needs one would not
  // read back although the printer prints it right.
  const std::u16string product = u"Kv-77/b";
  EXPECT_EQ(KVZSetNamedVariableW(handle, u"Ean", platform::FromUtf8(ean12).c_str()), KVZ_OK);
  EXPECT_EQ(KVZSetNamedVariableW(handle, u"Product", product.c_str()), KVZ_OK);
  ASSERT_EQ(KVZSetPrinterNameW(handle, u"fixture_zpl"), KVZ_OK);
  constexpr int kLabels = 4;
  ASSERT_EQ(KVZOutputDocument(handle, kLabels, 1, 0), KVZ_OK);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  ASSERT_TRUE(printer.WaitForConnections(1, kvztest::kLoadedMachineWait)) << server.LogTail();
  EXPECT_TRUE(server.RemoveQueue("fixture_zpl")) << server.error();
  const std::string job = printer.Received().back();
  ASSERT_EQ(job.rfind("^XA^SZ2^MCY", 0), 0u);

  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  const std::vector<kvztest::GreyImage> images =
      kvztest::RenderZpl(kvztest::ForZplRenderer(job), kLabelWidthMm, kLabelHeightMm, 8);
  ASSERT_EQ(images.size(), static_cast<size_t>(kLabels));
  for (int i = 0; i < kLabels; ++i) {
    SCOPED_TRACE("label " + std::to_string(i));
    ExpectLabelCodes(images[static_cast<size_t>(i)], kFirstSerial + i, platform::ToUtf8(product), ean12);
  }
}
