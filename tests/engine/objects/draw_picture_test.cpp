// The picture object: embedded pictures through XML (bit-exact round
// trips, damaged data refused), change flags and rotation applied once,
// scale modes and alignment, handle dragging, data-field pictures, drawing
// and one-bit rendering.
#include "engine/objects/draw_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "engine/core/text_codecs.h"
#include "engine/core/xml_helpers.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/draw_factory.h"
#include "engine/objects/label_layer.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/image/decoded_image.h"
#include "tests/support/template_text.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

// A picture file of w x h pixels at the given resolution, written as BMP
// into the folder; pixel colours from colour(x, y).
template <typename F>
std::string WritePicture(const std::string& dir, const std::string& name, int w, int h, int ppm, F colour) {
  // The picture is built as 24-bit pixels in one flat byte vector, row by row from y = 0, three
  // bytes per pixel pushed red, green, blue; the same ppm value goes to both axes and is passed on
  // as given, 0 included.
  platform::DecodedImage image;
  image.width = w;
  image.height = h;
  image.bitCount = 24;
  image.xPelsPerMeter = image.yPelsPerMeter = ppm;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const platform::ColorRef c = colour(x, y);
      image.pixels.push_back(static_cast<std::uint8_t>(platform::RedOf(c)));
      image.pixels.push_back(static_cast<std::uint8_t>(platform::GreenOf(c)));
      image.pixels.push_back(static_cast<std::uint8_t>(platform::BlueOf(c)));
    }
  }
  // A failed write only fails the test through EXPECT; the path is returned either way, so a
  // caller goes on to load whatever is at it.
  const DibBlock bmp = platform::EncodeBmp(image);
  const std::string path = dir + "/" + name;
  EXPECT_TRUE(kvztest::WriteFileBytes(path, std::string(bmp.begin(), bmp.end())));
  return path;
}

// Worked values: (1, 2) gives Rgb(20, 80, 255) because 1 + 2 is odd, and (2, 2) gives Rgb(40, 80,
// 0). For the 5 x 3 and 4 x 2 pictures each pixel gets its own colour, so any mirror, flip, turn
// or inversion shows up in the block.
platform::ColorRef Pattern(int x, int y) {
  return platform::Rgb(x * 20, y * 40, (x + y) % 2 ? 255 : 0);
}

// The object is saved under a fresh "drawobj" element and printed with the false flag, the same
// form the expected strings use, so comparing two such texts compares everything the object saves.
std::string SaveText(const CDrawObj& obj) {
  pugi::xml_document doc;
  obj.SaveXml(doc.append_child("drawobj"));
  return XmlDocumentText(doc, false);
}

// The parse result goes through EXPECT, so a bad string fails the test but still returns a default
// picture. LoadXml's own answer is dropped here; tests that need it call LoadXml directly.
std::unique_ptr<CDrawPicture> LoadText(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str()));
  auto obj = std::make_unique<CDrawPicture>();
  obj->LoadXml(doc.document_element());
  return obj;
}

// An embedded picture object made from a picture file.
std::unique_ptr<CDrawPicture> EmbeddedFrom(const std::string& path, int rotation = 0, int change = 0) {
  // The source type is set before ReloadContent so the file's pixels are taken into the object.
  // The two checks after it show the pixels arrived and the file name was cleared, which the
  // round-trip tests rely on when they look for compress and srclength in the saved text.
  auto obj = std::make_unique<CDrawPicture>(LabelRect{0, 0, 2000, 1000});
  obj->m_sourceType = CDrawPicture::kEmbedded;
  obj->m_file = platform::FromUtf8(path);
  obj->m_change = change;
  obj->m_rotation = rotation;
  obj->ReloadContent();
  EXPECT_TRUE(obj->Bitmap().HasImage());
  EXPECT_TRUE(obj->m_file.empty());
  return obj;
}

// A new object already holds a 300-pixel-wide placeholder image, so HasImage alone cannot tell a
// loaded picture from none. The factory also accepts "DrawPicture" in mixed case.
TEST(DrawPicture, DefaultsAndPlaceholder) {
  CDrawPicture obj;
  EXPECT_EQ(obj.m_kind, CDrawObj::kPicture);
  EXPECT_EQ(obj.m_sourceType, 1);
  EXPECT_EQ(obj.m_scaleMode, 1);
  EXPECT_EQ(obj.m_keep, 1);
  EXPECT_EQ(obj.m_onError, 3);
  EXPECT_EQ(obj.m_srcWidth, 10586);
  EXPECT_EQ(obj.m_srcHeight, 8998);
  EXPECT_EQ(obj.m_style & CDrawPicture::kStyleOpaque, CDrawPicture::kStyleOpaque);
  EXPECT_TRUE(obj.Bitmap().HasImage());
  EXPECT_EQ(obj.Bitmap().m_width, 300);
  EXPECT_TRUE(dynamic_cast<CDrawPicture*>(CreateDrawObject(u"DrawPicture").get()) != nullptr);
}

TEST(DrawPicture, AttributesInOrder) {
  CDrawPicture obj(LabelRect{1, 2, 3, 4});
  obj.m_file = u"/pics/a.png";
  obj.m_change = 5;
  EXPECT_EQ(SaveText(obj),
            "<drawobj type=\"drawpicture\" id=\"0\" name=\"\" left=\"1\" top=\"2\" right=\"3\" bottom=\"4\" "
            "rotation=\"none\" style=\"256\" halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\">"
            "<picture type=\"1\" scale=\"1\" keep=\"1\" srcwidth=\"10586\" srcheight=\"8998\" change=\"5\" "
            "onerr=\"3\" dbscale=\"0\" dbalign=\"0\" file=\"/pics/a.png\"/></drawobj>");
  // Every attribute comes back; missing ones keep their defaults.
  auto back = LoadText(SaveText(obj));
  // One save and load followed by IsEqual against the original shows that each saved attribute is
  // read back into its own member.
  EXPECT_EQ(back->IsEqual(obj), 1);
  auto partial = LoadText("<drawobj><picture scale='2'/></drawobj>");
  EXPECT_EQ(partial->m_scaleMode, 2);
  EXPECT_EQ(partial->m_keep, 1);
  // Without the "picture" child the element is an XML error.
  pugi::xml_document doc;
  doc.load_string("<drawobj type='drawpicture'/>");
  CDrawPicture missing;
  // LoadXml answers 1 when the "picture" child is missing, and the object keeps its placeholder
  // image rather than losing it.
  EXPECT_EQ(missing.LoadXml(doc.document_element()), 1);
  EXPECT_TRUE(missing.Bitmap().HasImage());
}

TEST(DrawPicture, EmbeddedPictureRoundTripIsBitExact) {
  // Palette, one-bit, keyed and JPEG fixtures all end up in one block form once embedded. The
  // srclength written must equal BlockSize, the block's length before compression.
  for (const char* name : {"rgb.png", "pal4.bmp", "mono.bmp", "keyed.gif", "photo.jpg"}) {
    SCOPED_TRACE(name);
    auto obj = EmbeddedFrom(kvztest::Fixture(std::string("images/") + name));
    const std::string first = SaveText(*obj);
    EXPECT_NE(first.find("compress=\"2\" srclength=\"" + std::to_string(obj->Bitmap().BlockSize()) + "\">"),
              std::string::npos);
    // The block matches straight after loading the text, before any reload. Reloading and saving
    // again then gives byte-identical text, and a third load still matches the original block,
    // source size and rectangle. So neither loading nor reloading re-encodes, rescales or moves
    // the picture.
    auto read = LoadText(first);
    EXPECT_EQ(read->Bitmap().Block(), obj->Bitmap().Block());
    read->ReloadContent();
    const std::string second = SaveText(*read);
    EXPECT_EQ(second, first);
    auto again = LoadText(second);
    again->ReloadContent();
    EXPECT_EQ(again->Bitmap().Block(), obj->Bitmap().Block());
    EXPECT_EQ(again->m_srcWidth, obj->m_srcWidth);
    EXPECT_EQ(again->m_rect, obj->m_rect);
  }
}

TEST(DrawPicture, ChangeFlagsAndRotationAreAppliedOnce) {
  // The change bits are 1 mirror, 2 vertical flip and 4 invert. 0, each single bit and 7 (all
  // three) are each tried with four rotations, 20 cases in all. The trace number is change * 10 +
  // rotation, so 42 means invert with rotation 2.
  const std::string dir = kvztest::MakeTempDir("pic");
  const std::string path = WritePicture(dir, "p.bmp", 5, 3, 0, Pattern);
  for (int change : {0, 1, 2, 4, 7}) {
    for (int rotation : {0, 1, 2, 3}) {
      SCOPED_TRACE(change * 10 + rotation);
      auto obj = EmbeddedFrom(path, rotation, change);
      // The loaded pixels: turned to the rotation, then changed.
      CDibBitmap expected;
      ASSERT_TRUE(expected.LoadFile(platform::FromUtf8(path)));
      // The angle is rotation * 90 for rotation 1 to 3: 1 gives (5 * 90) % 360 = 90 and 3 gives
      // 630 % 360 = 270. The turn comes first, then mirror, flip and invert in that order, which
      // the object's own result must match.
      if (rotation) expected.Rotate(((rotation + 4) * 90) % 360);
      if (change & 1) expected.Mirror();
      if (change & 2) expected.FlipVertical();
      if (change & 4) expected.Invert();
      EXPECT_EQ(obj->Bitmap().Block(), expected.Block());
      // Open and save cycles never change the picture.
      std::string text = SaveText(*obj);
      for (int cycle = 0; cycle < 3; ++cycle) {
        auto read = LoadText(text);
        read->ReloadContent();
        ASSERT_EQ(read->Bitmap().Block(), expected.Block());
        text = SaveText(*read);
      }
      // A clone reloads to the same pixels, not turned or changed again.
      auto clone = obj->Clone();
      clone->ReloadContent();
      EXPECT_EQ(static_cast<CDrawPicture&>(*clone).Bitmap().Block(), expected.Block());
      EXPECT_EQ(clone->IsEqual(*obj), 1);
      // A second reload of the object itself changes nothing either.
      obj->ReloadContent();
      EXPECT_EQ(obj->Bitmap().Block(), expected.Block());
    }
  }
}

TEST(DrawPicture, LinkedPictureIsReadOnceAndChangedOnce) {
  const std::string dir = kvztest::MakeTempDir("pic");
  const std::string path = WritePicture(dir, "p.bmp", 4, 2, 0, Pattern);
  // With the default linked source type, the path stays in m_file and the picture is read from
  // disk on each reload. The block is copied into once, not referenced, so the second reload
  // cannot alter the value it is compared with.
  CDrawPicture obj(LabelRect{0, 0, 1000, 1000});
  obj.m_file = platform::FromUtf8(path);
  obj.m_change = CDrawPicture::kChangeMirror;
  obj.ReloadContent();
  const DibBlock once = obj.Bitmap().Block();
  obj.ReloadContent();
  EXPECT_EQ(obj.Bitmap().Block(), once);
  CDibBitmap plain;
  // The same file is loaded without the object's change and mirrored by hand once. Equality shows
  // the mirror flag was applied exactly once, not once per reload.
  ASSERT_TRUE(plain.LoadFile(obj.m_file));
  plain.Mirror();
  EXPECT_EQ(once, plain.Block());
  // Saved without image data.
  EXPECT_EQ(SaveText(obj).find("srclength"), std::string::npos);
}

TEST(DrawPicture, DamagedEmbeddedPicturesAreMissing) {
  // goodText is the encoded form of a real block. Each case keeps compress 2 and spoils only one
  // part: the claimed length, the text or the block's header. The truncated case cuts at half the
  // text, rounded down to a multiple of 4 characters (1003 characters gives 500), so it stays
  // valid base64 and fails only inside the zlib stream.
  auto good = EmbeddedFrom(kvztest::Fixture("images/rgb.bmp"));
  const DibBlock& block = good->Bitmap().Block();
  const std::string goodText = platform::ToUtf8(EncodeEmbeddedPicture(block));
  auto compressText = [](const DibBlock& b) { return platform::ToUtf8(EncodeEmbeddedPicture(b)); };
  DibBlock badHeader = block;
  badHeader[22] = 200;  // height beyond the pixels
  const std::string length = std::to_string(block.size());
  struct Case {
    const char* name;
    std::string compress, srclength, text;
  } cases[] = {
      {"length one short", "2", std::to_string(block.size() - 1), goodText},
      {"length one long", "2", std::to_string(block.size() + 1), goodText},
      {"length beyond what the data can hold", "2", "2000000000", goodText},
      {"zero length", "2", "0", goodText},
      {"negative length", "2", "-5", goodText},
      {"not base64", "2", length, "@@@@" + goodText.substr(4)},
      {"base64 of no zlib stream", "2", length, "QUJDRA=="},
      {"truncated stream", "2", length, goodText.substr(0, goodText.size() / 2 / 4 * 4)},
      {"headers disagree with the size", "2", length, compressText(badHeader)},
  };
  // A damaged picture must leave no image at all, neither after LoadXml nor after a reload, and
  // RenderBitmap must return null. This differs from the compression cases below, which keep the
  // 300-wide placeholder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto obj = LoadText("<drawobj><picture type='0' compress='" + c.compress + "' srclength='" + c.srclength +
                        "'>" + c.text + "</picture></drawobj>");
    EXPECT_FALSE(obj->Bitmap().HasImage());
    obj->ReloadContent();
    EXPECT_FALSE(obj->Bitmap().HasImage());
    EXPECT_EQ(obj->RenderBitmap(nullptr, 0), nullptr);
  }
  // Another compression number, or none, leaves the placeholder.
  for (const char* attrs : {"compress='1'", ""}) {
    auto obj = LoadText(std::string("<drawobj><picture type='0' ") + attrs + " srclength='" + length + "'>" +
                        goodText + "</picture></drawobj>");
    EXPECT_EQ(obj->Bitmap().m_width, 300);
  }
  // The good one loads.
  auto obj = LoadText("<drawobj><picture type='0' compress='2' srclength='" + length + "'>" + goodText +
                      "</picture></drawobj>");
  EXPECT_EQ(obj->Bitmap().Block(), block);
  // An empty text with a claimed length of 100 decodes to an empty block.
  EXPECT_TRUE(DecodeEmbeddedPicture(u"", 100).empty());
}

TEST(DrawPicture, ScaleModesAndAlignment) {
  const std::string dir = kvztest::MakeTempDir("pic");
  // 20 x 10 pixels at 1000 pixels per metre: 20 x 10 mm.
  const std::string wide = WritePicture(dir, "wide.bmp", 20, 10, 1000, Pattern);
  const std::string square = WritePicture(dir, "square.bmp", 10, 10, 1000, Pattern);
  // Rectangles are in hundredths of a millimetre, so the 20 x 10 mm picture has source size 2000 x
  // 1000. With scale 2 and keep 1, a 100 x 100 box holds it at 100 x 50: alignment 0 centres it
  // (top 25, bottom 75), 1 puts it at the top and 6 at the bottom. Alignment 9 and keep 0 leave
  // the box whole, as does scale 7.
  struct Case {
    int scale, keep, alignment;
    LabelRect rect, expected;
  } cases[] = {
      {2, 1, 0, {0, 0, 100, 100}, {0, 25, 100, 75}},
      {2, 1, 1, {0, 0, 100, 100}, {0, 0, 100, 50}},
      {2, 1, 6, {0, 0, 100, 100}, {0, 50, 100, 100}},
      {2, 1, 9, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {2, 0, 0, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {0, 1, 1, {10, 10, 20, 20}, {10, 10, 2010, 1010}},
      {0, 1, 5, {10, 10, 20, 20}, {-1980, -980, 20, 20}},
      {0, 1, 0, {20, 20, 10, 10}, {-985, -485, 1015, 515}},
      {7, 1, 0, {0, 0, 100, 100}, {0, 0, 100, 100}},
  };
  // Scale 0 uses the natural 2000 x 1000 size. Alignment 1 anchors it at the top-left corner, (10,
  // 10) to (2010, 1010), and alignment 5 at the bottom-right, (20, 20) back to (-1980, -980).
  // Alignment 0 centres it: the reversed box {20, 20, 10, 10} has its centre at 15, so it spans
  // -985 to 1015 and -485 to 515.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale * 100 + c.keep * 10 + c.alignment);
    CDrawPicture obj(c.rect);
    obj.m_scaleMode = c.scale;
    obj.m_keep = c.keep;
    obj.m_alignment = c.alignment;
    obj.m_file = platform::FromUtf8(wide);
    obj.ReloadContent();
    EXPECT_EQ(obj.m_rect, c.expected);
    EXPECT_EQ(obj.m_srcWidth, 2000);
    EXPECT_EQ(obj.m_srcHeight, 1000);
  }
  // Scale mode 1: a 20 x 10 mm picture filling 40 x 20 mm, replaced by a
  // 10 x 10 mm picture, gives 20 x 20 mm.
  CDrawPicture obj(LabelRect{0, 0, 4000, 2000});
  obj.m_alignment = 1;
  obj.m_srcWidth = 2000;
  obj.m_srcHeight = 1000;
  obj.m_file = platform::FromUtf8(wide);
  obj.ReloadContent();
  EXPECT_EQ(obj.m_rect, (LabelRect{0, 0, 4000, 2000}));
  obj.m_file = platform::FromUtf8(square);
  obj.ReloadContent();
  EXPECT_EQ(obj.m_rect, (LabelRect{0, 0, 2000, 2000}));
  // A picture that does not load keeps the rectangle and shows nothing.
  obj.m_file = platform::FromUtf8(dir + "/missing.bmp");
  obj.ReloadContent();
  EXPECT_FALSE(obj.Bitmap().HasImage());
  EXPECT_EQ(obj.m_rect, (LabelRect{0, 0, 2000, 2000}));
}

// With source 2000 x 1000, handle 5 taken to (3000, 1200) or to (2400, 2000) ends at 2400 x 1200
// both times; the side giving the smaller box wins. Handle 6 sets the height to 2000 and centres
// the width 4000 around x = 1000, and handle 4 does the same across, giving -500 to 1500. Handle 9
// moves the top-left corner to (500, 500), leaving 1000 x 500.
TEST(DrawPicture, DraggingHandlesKeepsTheAspectRatio) {
  CDrawPicture obj(LabelRect{0, 0, 2000, 1000});
  obj.m_srcWidth = 2000;
  obj.m_srcHeight = 1000;
  struct Case {
    int handle, x, y;
    LabelRect expected;
  } cases[] = {
      {5, 3000, 1200, {0, 0, 2400, 1200}}, {5, 2400, 2000, {0, 0, 2400, 1200}},
      {1, -1000, 0, {0, 0, 2000, 1000}},   {6, 0, 2000, {-1000, 0, 3000, 2000}},
      {4, 4000, 0, {0, -500, 4000, 1500}}, {9, 500, 500, {1000, 500, 2000, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    obj.m_rect = {0, 0, 2000, 1000};
    obj.MoveHandleTo(c.handle, c.x, c.y);
    EXPECT_EQ(obj.m_rect, c.expected);
    const LabelRect r = obj.m_rect;
    // Products are taken in long long so the ratio check itself cannot overflow. width * 1000 ==
    // height * 2000 says width is exactly twice the height.
    EXPECT_EQ(static_cast<long long>(r.right - r.left) * 1000,
              static_cast<long long>(r.bottom - r.top) * 2000);
  }
  // Scale mode 0 ignores a handle drag. Scale 1 with keep 0 moves the corner freely, here to (100,
  // 100).
  obj.m_rect = {0, 0, 2000, 1000};
  obj.m_scaleMode = 0;
  obj.MoveHandleTo(5, 100, 100);
  EXPECT_EQ(obj.m_rect, (LabelRect{0, 0, 2000, 1000}));
  obj.m_scaleMode = 1;
  obj.m_keep = 0;
  obj.MoveHandleTo(5, 100, 100);
  EXPECT_EQ(obj.m_rect, (LabelRect{0, 0, 100, 100}));
}

TEST(DrawPicture, RotateTurnsPixelsAndSwapsTheSourceSize) {
  const std::string dir = kvztest::MakeTempDir("pic");
  auto obj = EmbeddedFrom(WritePicture(dir, "p.bmp", 4, 2, 1000, Pattern));
  obj->m_srcWidth = 400;
  obj->m_srcHeight = 200;
  // A quarter turn turns the pixels (width 4 becomes 2), records 90 as the bitmap's angle and
  // swaps the source size to 200 x 400.
  obj->Rotate(1, 0, 0, nullptr);
  EXPECT_EQ(obj->m_rotation, 1);
  EXPECT_EQ(obj->Bitmap().m_width, 2);
  EXPECT_EQ(obj->Bitmap().m_rotationAngle, 90);
  EXPECT_EQ(obj->m_srcWidth, 200);
  EXPECT_EQ(obj->m_srcHeight, 400);
  // The reload finds the pixels turned already.
  const DibBlock turned = obj->Bitmap().Block();
  obj->ReloadContent();
  EXPECT_EQ(obj->Bitmap().Block(), turned);
}

TEST(DrawPicture, DataFieldPicturesPerLabel) {
  const std::string dir = kvztest::MakeTempDir("pic");
  WritePicture(dir, "black.bmp", 2, 2, 0, [](int, int) { return platform::Rgb(0, 0, 0); });
  CMVDocument doc;
  // The document's path only gives the folder that the relative value "black.bmp" is looked up in.
  doc.m_path = platform::FromUtf8(dir + "/label.mvdx");
  CLabelLayer layer(&doc);
  CVariable var;
  var.m_data = u"black.bmp";  // relative: the document's folder
  CDrawPicture obj(LabelRect{0, 0, 254, 254});
  obj.m_layer = &layer;
  obj.m_sourceType = CDrawPicture::kDataField;
  obj.m_scaleMode = 2;
  obj.m_keep = 0;
  obj.m_variables.push_back(&var);
  // The picture comes from the variable's data, not from m_file. The check on m_path shows the
  // relative name was joined to the document's folder.
  obj.ReloadContent();
  ASSERT_TRUE(obj.Bitmap().HasImage());
  EXPECT_EQ(obj.Bitmap().m_path, platform::FromUtf8(dir + "/black.bmp"));
  // Output at 100 dots per inch: 10 x 10 dots, black.
  platform::Bitmap32 target(20, 20);
  target.Fill(platform::Rgb(255, 255, 255));
  {
    // 254 hundredths of a millimetre is 0.1 inch, which is 10 dots at 100 dots per inch. Drawn at
    // offset (5, 5), the picture covers pixels 5 to 14, so 15 must stay white.
    platform::DeviceContext dc(target, 100, 100);
    obj.DrawOutput(dc, nullptr, {5, 5}, false);
  }
  EXPECT_EQ(target.GetPixel(5, 5), platform::Rgb(0, 0, 0));
  EXPECT_EQ(target.GetPixel(14, 14), platform::Rgb(0, 0, 0));
  EXPECT_EQ(target.GetPixel(15, 15), platform::Rgb(255, 255, 255));
  // A value naming a missing file, a folder or a pipe draws nothing and
  // keeps the rectangle.
  ASSERT_EQ(mkfifo((dir + "/pipe.bmp").c_str(), 0600), 0);
  for (const char16_t* value : {u"missing.bmp", u".", u"pipe.bmp", u"/dev/zero.bmp"}) {
    var.m_data = value;
    platform::Bitmap32 out(20, 20);
    out.Fill(platform::Rgb(255, 255, 255));
    const platform::Bitmap32 before = out;
    {
      platform::DeviceContext dc(out, 100, 100);
      obj.DrawOutput(dc, nullptr, {0, 0}, false);
    }
    EXPECT_EQ(out, before);
    obj.ReloadContent();
    EXPECT_FALSE(obj.Bitmap().HasImage());
    EXPECT_EQ(obj.m_rect, (LabelRect{0, 0, 254, 254}));
  }
  // A path with a foreign drive is looked for by its name in the folder.
  EXPECT_EQ(obj.ResolvePicturePath(u"D:\\pics\\black.bmp"), platform::FromUtf8(dir + "/black.bmp"));
  EXPECT_EQ(obj.ResolvePicturePath(u"/abs/x.png"), u"/abs/x.png");
  EXPECT_EQ(obj.ResolvePicturePath(u"sub/x.png"), platform::FromUtf8(dir + "/sub/x.png"));
}

TEST(DrawPicture, ScreenDrawingOpaqueTransparentAndCrossed) {
  const std::string dir = kvztest::MakeTempDir("pic");
  // Left half black, right half white.
  const std::string path = WritePicture(dir, "half.bmp", 4, 4, 0, [](int x, int) {
    return x < 2 ? platform::Rgb(0, 0, 0) : platform::Rgb(255, 255, 255);
  });
  CDrawPicture obj(LabelRect{0, 0, 8, 8});
  obj.m_scaleMode = 2;
  obj.m_keep = 0;
  obj.m_file = platform::FromUtf8(path);
  obj.ReloadContent();
  const platform::ColorRef fill = platform::Rgb(200, 0, 0);
  for (bool opaque : {true, false}) {
    SCOPED_TRACE(opaque);
    obj.m_style = opaque ? CDrawPicture::kStyleOpaque : 0;
    platform::Bitmap32 target(8, 8);
    target.Fill(fill);
    {
      platform::DeviceContext dc(target);
      obj.Draw(dc, nullptr);
    }
    // Pixel (1, 1) comes from the black half. Pixel (6, 6) comes from the white half: opaque style
    // paints it white, while without that style the white leaves the red fill showing.
    EXPECT_EQ(target.GetPixel(1, 1), platform::Rgb(0, 0, 0));
    EXPECT_EQ(target.GetPixel(6, 6), opaque ? platform::Rgb(255, 255, 255) : fill);
  }
  // Without an image: outline and diagonals.
  obj.Bitmap().Free();
  platform::Bitmap32 target(8, 8);
  target.Fill(platform::Rgb(255, 255, 255));
  {
    platform::DeviceContext dc(target);
    obj.Draw(dc, nullptr);
  }
  EXPECT_EQ(target.GetPixel(0, 4), platform::Rgb(0, 0, 0));
  EXPECT_EQ(target.GetPixel(3, 3), platform::Rgb(0, 0, 0));
  EXPECT_EQ(target.GetPixel(3, 1), platform::Rgb(255, 255, 255));
}

TEST(DrawPicture, OneBitRenderingAtPrinterResolution) {
  const std::string dir = kvztest::MakeTempDir("pic");
  const std::string path = WritePicture(dir, "half.bmp", 4, 4, 0, [](int x, int) {
    return x < 2 ? platform::Rgb(0, 0, 0) : platform::Rgb(255, 255, 255);
  });
  CMVDocument doc;
  doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = 300;
  CLabelLayer layer(&doc);
  // At 300 dpi, 254 is 0.1 inch, giving 30 dots, and 127 gives 15. The picture's black left half
  // therefore fills columns 0 to 14 and the white half columns 15 to 29.
  CDrawPicture obj(LabelRect{0, 0, 254, 127});  // 2.54 x 1.27 mm: 30 x 15 dots
  obj.m_layer = &layer;
  obj.m_scaleMode = 2;
  obj.m_keep = 0;
  obj.m_file = platform::FromUtf8(path);
  obj.ReloadContent();
  platform::UniqueBitmap bitmap = obj.RenderBitmap(nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  const platform::MonoBitmap* mono = bitmap->mono();
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->width(), 30);
  EXPECT_EQ(mono->height(), 15);
  EXPECT_TRUE(mono->IsDark(0, 0));
  EXPECT_TRUE(mono->IsDark(14, 14));
  EXPECT_FALSE(mono->IsDark(15, 0));
  EXPECT_FALSE(mono->IsDark(29, 14));
  // Mirrored: the dark half moves right.
  obj.m_style |= 0x10;
  platform::UniqueBitmap mirrored = obj.RenderBitmap(nullptr, 0);
  ASSERT_NE(mirrored, nullptr);
  EXPECT_FALSE(mirrored->mono()->IsDark(0, 0));
  EXPECT_TRUE(mirrored->mono()->IsDark(29, 0));
  // A rectangle beyond any printer is refused instead of allocated.
  obj.m_rect = {0, 0, 2000000000, 2000000000};
  EXPECT_EQ(obj.RenderBitmap(nullptr, 0), nullptr);
}

TEST(DrawPicture, DocumentRoundTripKeepsTheEmbeddedPicture) {
  // The source carries rotation 1 and the mirror flag, so the test also shows that a document load
  // does not apply them to the stored pixels again.
  auto source = EmbeddedFrom(kvztest::Fixture("images/rgb.png"), 1, 1);
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/minimal.mvdx"));
  const size_t begin = xml.find("<drawobj");
  // 10 is the length of "</drawobj>", so begin to end spans the template's first object. The 6
  // characters replaced below are exactly id="0", giving the object id 1.
  const size_t end = xml.find("</drawobj>") + 10;
  ASSERT_NE(begin, std::string::npos);
  std::string object = SaveText(*source);
  object.replace(object.find("id=\"0\""), 6, "id=\"1\"");
  xml.replace(begin, end - begin, object);
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(xml)));
  UString first;
  doc.GetXml(first);
  CMVDocument again;
  ASSERT_TRUE(again.LoadFromXmlText(first));
  UString second;
  again.GetXml(second);
  // The two saved texts are compared only after WithoutWriteTime has processed both. The picture
  // read back must hold the same block as the source object.
  EXPECT_EQ(kvztest::WithoutWriteTime(second), kvztest::WithoutWriteTime(first));
  auto* picture = dynamic_cast<CDrawPicture*>(again.m_layers.at(0)->m_objects.at(0).get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Bitmap().Block(), source->Bitmap().Block());
}

}  // namespace
