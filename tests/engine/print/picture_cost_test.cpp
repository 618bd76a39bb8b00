// What a picture costs against the label it is printed on: a picture far
// larger than the label's dots is kept (a file) or drawn (a picture
// embedded in the template) at the label's resolution, so a small file that
// promises millions of pixels prints within a bound, and prints what it
// shows.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/objects/draw_picture.h"
#include "engine/print/printer.h"
#include "platform/gdi/mono_bitmap.h"
#include "platform/gdi/png_codec.h"
#include "platform/image/decoded_image.h"
#include "tests/support/memory_limit.h"
#include "tests/support/required_tool.h"
#include "tests/support/roll_template.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

// The bound the picture prints within: whole, either picture below held
// about 270 to 750 MB.
constexpr std::size_t kPictureMemory = std::size_t{128} << 20;

// The picture fills its box, whatever its proportions.
constexpr char kPictureSettings[] = R"(scale="2" keep="0" change="0" onerr="3" dbscale="0" dbalign="0")";

// 8192 x 8192 one-bit pixels, white with a black square over the middle
// half.
platform::MonoBitmap LargeOneBitBits() {
  platform::MonoBitmap bits(8192, 8192);
  bits.Clear(false);
  bits.FillRect(2048, 2048, 6144, 6144, true);
  return bits;
}

// The picture as a PNG file of a few kilobytes, linked by the object.
std::string LinkedPicture(const std::string& folder) {
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(platform::EncodePng(LargeOneBitBits(), png));
  EXPECT_LT(png.size(), 64u * 1024);
  const std::string path = folder + "/large.png";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, std::string(png.begin(), png.end())));
  return R"(<picture type="1" )" + std::string(kPictureSettings) + R"( file=")" + path + R"("/>)";
}

// The picture embedded in the template as a template made elsewhere may
// hold it: an 8 MB image block in some kilobytes of text.
std::string EmbeddedPicture() {
  const platform::MonoBitmap bits = LargeOneBitBits();
  platform::DecodedImage image;
  image.width = bits.width();
  image.height = bits.height();
  image.bitCount = 1;
  image.palette = {platform::Rgb(0, 0, 0), platform::Rgb(255, 255, 255)};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] = bits.IsDark(x, y) ? 0 : 1;
  }
  const DibBlock block = platform::EncodeBmp(image);
  return R"(<picture type="0" )" + std::string(kPictureSettings) + R"( compress="2" srclength=")" +
         std::to_string(block.size()) + R"(">)" + platform::ToUtf8(EncodeEmbeddedPicture(block)) + "</picture>";
}

}  // namespace

// A ZPL label of 100 x 150 mm at 300 dots per inch with the picture in a
// box of 80 mm from (10 mm, 10 mm). Printed in a child whose memory is
// bounded (its live heap where a sanitizer build counts it, its resident
// memory elsewhere); the label then shows the square where the picture has
// it.
TEST(PictureCost, LargePicturesInSmallFilesPrintWithinTheBoundAndShowWhatTheyHold) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  GetGlobalInfo().Init();
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "linked");
    const std::string folder = kvztest::MakeTempDir("picture");
    kvztest::RollTemplate parts;
    parts.width = 10000;
    parts.height = 15000;
    parts.dpi = 300;
    parts.objects = R"(<drawobj type="drawpicture" id="1" name="Large" left="1000" top="1000" right="9000" )"
                    R"(bottom="9000" rotation="none" style="256" halign="0" valign="0" tpalign="0" tvalign="0">)" +
                    (embedded ? EmbeddedPicture() : LinkedPicture(folder)) + "</drawobj>";
    const std::string path = folder + "/picture.mvdx";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, kvztest::RollTemplateXml(parts)));
    std::remove(CPrinter::OutputFilePath().c_str());
    const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(kPictureMemory, [&] {
      std::string steps;
      std::size_t growth = 0;
      bool counted = false;
      {
        kvztest::HeapPeak heap;
        CMVDocument doc;
        steps += doc.Open(platform::FromUtf8(path)) ? "opened" : "not opened";
        steps += PrintDocument(doc, u"file") == KVZ_OK ? " printed" : " not printed";
        growth = heap.Growth();
        counted = heap.active();
      }
      return steps + "\n" + (counted ? std::to_string(growth) : std::string());
    });
    ASSERT_TRUE(run.completed) << run.failure;
    const std::size_t newline = run.answer.find('\n');
    EXPECT_EQ(run.answer.substr(0, newline), "opened printed");
    const std::string heap = run.answer.substr(newline + 1);
    EXPECT_LE(heap.empty() ? run.peak_growth : std::stoull(heap), kPictureMemory);

    const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
    ASSERT_EQ(kvztest::ReadZplLabels(job, kvztest::ZplData::kNone).labels, 1);
    // Rendered at 12 dots a millimetre on a label of the job's 1181 x 1772
    // dots (a wider one would centre the print width on it); the set-up
    // format before the label prints nothing of its own.
    const std::vector<kvztest::GreyImage> labels =
        kvztest::RenderZpl(kvztest::ForZplRenderer(job), 1181 / 12.0, 1772 / 12.0, 12);
    ASSERT_FALSE(labels.empty());
    const kvztest::GreyImage& label = labels.back();
    // Millimetres on the label at 300 dots an inch: the square spans 30 to
    // 70 mm across and down.
    struct Point {
      double x, y;
      bool dark;
    } points[] = {{50, 50, true},  {31, 31, true},  {69, 69, true},  {31, 69, true},  {20, 20, false},
                  {50, 80, false}, {80, 50, false}, {29, 50, false}, {71, 50, false}};
    const auto dots = [](double mm) { return static_cast<int>(mm * 300 / 25.4); };
    for (const Point& p : points)
      EXPECT_EQ(label.IsDark(dots(p.x), dots(p.y)), p.dark) << p.x << " mm, " << p.y << " mm";
  }
}
