#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
// clang-format off
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>  // needs fontconfig.h first
// clang-format on

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/fonts/font.h"
#include "platform/fonts/font_enum.h"
#include "platform/fonts/font_library.h"
#include "platform/gdi/device_context.h"
#include "platform/text/ustring.h"

namespace platform {
namespace {

LogFont Face(const std::u16string& name, int height, int weight = 400) {
  LogFont lf;
  lf.faceName = name;
  lf.height = height;
  lf.weight = weight;
  return lf;
}

TEST(FontTest, WindowsFaceNamesResolveToInstalledFonts) {
  struct Case {
    std::u16string requested;
    std::u16string family;
  } cases[] = {
      {u"Arial", u"Liberation Sans"},
      {u"Courier New", u"Liberation Mono"},
      {u"Times New Roman", u"Liberation Serif"},
      {u"宋体", u"文泉驿微米黑"},
      {u"微软雅黑", u"文泉驿微米黑"},
      {u"黑体", u"文泉驿微米黑"},
      {u"OCR-B 10 Pitch BT", u"OCR B"},
      {u"OCR-B-10 BT", u"OCR B"},
      {u"OCR-A BT", u"OCRA"},
      {u"Liberation Sans", u"Liberation Sans"},
  };
  for (const Case& c : cases) {
    Font f = Font::Create(Face(c.requested, -20));
    ASSERT_TRUE(f);
    EXPECT_EQ(ToUtf8(f.ResolvedFamily()), ToUtf8(c.family)) << ToUtf8(c.requested);
  }
  EXPECT_FALSE(FontLibrary::Instance().AliasFile().empty());
}

// OS/2 values of a font file, read with FreeType on its own.
struct Os2 {
  int upem, winAscent, winDescent, avgWidth;
};
Os2 ReadOs2(const std::string& file) {
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  FT_Face face = nullptr;
  Os2 out{};
  if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    out = {face->units_per_EM, os2->usWinAscent, os2->usWinDescent, os2->xAvgCharWidth};
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return out;
}

TEST(FontTest, MetricsComeFromTheOs2Table) {
  struct Case {
    std::u16string face;
    std::string file;
  } cases[] = {
      {u"Arial", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
      {u"Times New Roman", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"},
      {u"Courier New", "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"},
  };
  for (const Case& c : cases) {
    Os2 os2 = ReadOs2(c.file);
    ASSERT_GT(os2.upem, 0) << c.file;
    Font f = Font::Create(Face(c.face, -os2.upem));
    EXPECT_EQ(f.face()->file, c.file);
    // At an em of the design units the metrics are the table's values.
    EXPECT_EQ(f.Metrics().ascent, os2.winAscent);
    EXPECT_EQ(f.Metrics().descent, os2.winDescent);
    EXPECT_EQ(f.Metrics().aveCharWidth, os2.avgWidth);
    // A negative height is the em height, a positive one the cell height.
    Font em100 = Font::Create(Face(c.face, -100));
    EXPECT_EQ(em100.Metrics().ascent, std::lround(os2.winAscent * 100.0 / os2.upem));
    EXPECT_EQ(em100.Metrics().internalLeading, em100.Metrics().height - 100);
    Font cell50 = Font::Create(Face(c.face, 50));
    EXPECT_EQ(cell50.Metrics().height, 50);
    EXPECT_NEAR(cell50.emHeight(), 50.0 * os2.upem / (os2.winAscent + os2.winDescent), 1e-9);
  }
}

TEST(FontTest, WidthIsAHorizontalScale) {
  Font natural = Font::Create(Face(u"Arial", -40));
  LogFont wide = Face(u"Arial", -40);
  wide.width = -2 * natural.Metrics().aveCharWidth;  // the sign does not matter
  Font doubled = Font::Create(wide);
  EXPECT_NEAR(doubled.xScale(), 2.0, 0.1);
  EXPECT_EQ(doubled.Metrics().height, natural.Metrics().height);
  int w1 = natural.TextExtent(u"HHHHHHHHHH").cx, w2 = doubled.TextExtent(u"HHHHHHHHHH").cx;
  EXPECT_NEAR(w2, 2 * w1, 12);
  // A monospaced face steps by whole equal advances.
  Font mono = Font::Create(Face(u"Courier New", -20));
  std::vector<int> adv = mono.Advances(u"iW.");
  EXPECT_EQ(adv[0], adv[1]);
  EXPECT_EQ(adv[1], adv[2]);
  EXPECT_EQ(mono.TextExtent(u"iW.").cx, 3 * adv[0]);
  EXPECT_EQ(mono.TextExtent(u"").cx, 0);
}

// Every character's glyph (its face's own, or the fallback face's) and
// advance, asked of the face and cairo directly, against what the font
// measures and lays out. The texts repeat characters in other orders and
// sizes, and mix ASCII, other characters of the basic plane, characters a
// Latin face lacks and a character beyond the basic plane.
TEST(FontTest, MeasuringAgreesWithTheFaceForEveryKindOfCharacter) {
  const std::u16string texts[] = {
      u"Ab1 .", u"1bA", u"\u00e9\u03a9\u00e9", u"\u4e2dA\u4e2d", u"A\U00020000B", u"\U00020000", u""};
  // -29 is asked for nowhere else: its first measurements look characters
  // up under the font's lock, the later ones read those already known
  // without it; both must agree with the face.
  for (const int height : {-37, -12, -29}) {
    const Font f = Font::Create(Face(u"Arial", height));
    ASSERT_TRUE(f);
    for (const std::u16string& text : texts) {
      const int firstWidth = f.TextExtent(text).cx;
      const std::vector<int> advances = f.Advances(text);
      const std::vector<Font::Glyph> glyphs = f.Layout(text);
      ASSERT_EQ(advances.size(), text.size());
      int pen = 0;
      std::size_t g = 0;
      for (std::size_t i = 0; i < text.size(); ++g) {
        const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size();
        const char32_t ch = pair ? 0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00) : text[i];
        const FaceInfo* face = f.face();
        unsigned index = face->GlyphIndex(ch);
        if (index == 0) {
          if (const FaceInfo* fallback = FontLibrary::Instance().Fallback(ch)) {
            face = fallback;
            index = fallback->GlyphIndex(ch);
          }
        }
        cairo_glyph_t glyph{index, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(f.ScaledFont(face), &glyph, 1, &extents);
        const int advance = static_cast<int>(std::lround(extents.x_advance));
        SCOPED_TRACE(testing::Message() << ToUtf8(text) << " at " << i << ", height " << height);
        ASSERT_LT(g, glyphs.size());
        EXPECT_EQ(glyphs[g].face, face);
        EXPECT_EQ(glyphs[g].index, index);
        EXPECT_EQ(glyphs[g].x, pen);
        EXPECT_EQ(advances[i], advance);
        if (pair) {
          EXPECT_EQ(advances[i + 1], 0);
        }
        pen += advance;
        i += pair ? 2 : 1;
      }
      EXPECT_EQ(glyphs.size(), g);
      EXPECT_EQ(firstWidth, pen) << ToUtf8(text);
      EXPECT_EQ(f.TextExtent(text).cx, pen) << ToUtf8(text);
      EXPECT_EQ(f.MeasureLine(text, 0).whole, pen) << ToUtf8(text);
    }
  }
}

// A line's widths are those of separate measurements: the whole line is its
// extent plus the extra dots after each UTF-16 unit, the widest leading
// part the widest of the line cut before each of its characters but the
// first, and a surrogate pair is one character while a lone surrogate is
// one of its own. Each text is measured in a size asked for nowhere else,
// first with its characters looked up under the font's lock, then with
// those known read without it.
TEST(FontTest, LineWidthsAreThoseOfEachPartMeasuredAlone) {
  const struct {
    std::u16string text;
    int characters;
  } texts[] = {
      {u"W", 1},
      {u"Label 123", 9},
      {u"iW\u00e9\u4e2d", 4},
      {u"A\U00020000B", 3},
      {u"A\xD800", 2},
      {u"\xDC00"
       u"A\xD800"
       u"B",
       4},
      {u"", 0},
  };
  // More negative extra dots than a character's advance make the later
  // parts narrower than the first.
  for (const int extra : {0, 7, -3, -40}) {
    const Font f = Font::Create(Face(u"Arial", -31 - extra));
    ASSERT_TRUE(f);
    for (const auto& t : texts) {
      SCOPED_TRACE(testing::Message() << ToUtf8(t.text) << ", extra " << extra);
      const Font::LineWidths first = f.MeasureLine(t.text, extra);
      const Font::LineWidths known = f.MeasureLine(t.text, extra);
      EXPECT_EQ(first.characters, t.characters);
      EXPECT_EQ(first.whole, f.TextExtent(t.text).cx + extra * static_cast<int>(t.text.size()));
      int widest = 0;
      bool anyPart = false;
      for (std::size_t cut = 1; cut < t.text.size(); ++cut) {
        const bool insidePair = t.text[cut] >= 0xDC00 && t.text[cut] <= 0xDFFF && t.text[cut - 1] >= 0xD800 &&
                                t.text[cut - 1] < 0xDC00;
        if (insidePair) continue;
        const int part = f.MeasureLine(t.text.substr(0, cut), extra).whole;
        widest = anyPart ? std::max(widest, part) : part;
        anyPart = true;
      }
      EXPECT_EQ(first.widestPart, widest);
      EXPECT_EQ(known.whole, first.whole);
      EXPECT_EQ(known.widestPart, first.widestPart);
      EXPECT_EQ(known.characters, first.characters);
    }
  }
}

// Ink box of the non-white pixels of a bitmap.
struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};
Box InkBox(const Bitmap32& b, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = b.width();
  if (y1 < 0) y1 = b.height();
  Box box;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (b.GetPixel(x, y) != Rgb(255, 255, 255)) {
        box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
        ++box.count;
      }
  return box;
}

// Sizes read from a damaged template reach the font layer unchecked. Sizes
// up to the limit give sound metrics without integer overflow (the sanitizer
// build fails on one); larger ones make no font, and neither leaves the
// shared face unable to draw the texts that follow.
TEST(FontTest, ExtremeSizesNeverBreakLaterText) {
  const int heights[] = {16000, -16000, 1, 0};
  const int widths[] = {4000, -4000, 1, 0};
  const int refused[] = {INT_MAX, INT_MIN, 2000000000, -65537, 40000};
  for (int height : heights) {
    for (int width : widths) {
      LogFont lf = Face(u"Arial", height);
      lf.width = width;
      Font f = Font::Create(lf);
      ASSERT_TRUE(static_cast<bool>(f)) << height << " " << width;
      EXPECT_GT(f.Metrics().height, 0) << height << " " << width;
      EXPECT_GE(f.TextExtent(u"Ag").cx, 0) << height << " " << width;
    }
    for (int bad : refused) {
      LogFont lf = Face(u"Arial", bad);
      lf.width = 0;
      EXPECT_FALSE(static_cast<bool>(Font::Create(lf))) << bad;
      lf = Face(u"Arial", height);
      lf.width = bad;
      EXPECT_FALSE(static_cast<bool>(Font::Create(lf))) << bad;
    }
  }
  Font normal = Font::Create(Face(u"Arial", -40));
  Bitmap32 bmp(200, 80);
  bmp.Fill(Rgb(255, 255, 255));
  {
    DeviceContext dc(bmp);
    dc.SelectFont(normal);
    dc.SetBkMode(kTransparent);
    dc.TextOut(10, 10, u"Ag");
  }
  EXPECT_GT(normal.TextExtent(u"Ag").cx, 0);
  EXPECT_GT(InkBox(bmp).count, 100);
}

TEST(FontTest, ChineseTextRendersInLatinAndChineseFaces) {
  for (const char16_t* face : {u"宋体", u"Arial", u"Courier New"}) {
    Bitmap32 bmp(200, 60);
    bmp.Fill(Rgb(255, 255, 255));
    {
      DeviceContext dc(bmp);
      dc.SelectFont(Font::Create(Face(face, -32)));
      dc.SetBkMode(kTransparent);
      dc.TextOut(10, 10, u"中文标签");
    }
    // Each of the four characters has ink in its own cell.
    for (int i = 0; i < 4; ++i) {
      Box cell = InkBox(bmp, 10 + 32 * i, 10, 10 + 32 * (i + 1), 50);
      EXPECT_GT(cell.count, 30) << ToUtf8(face) << " char " << i;
    }
    EXPECT_EQ(InkBox(bmp, 0, 0, 200, 8).count, 0);
  }
  // Printer output: the same on a one-bit bitmap.
  MonoBitmap mono(100, 40);
  {
    DeviceContext dc(mono, 203, 203);
    dc.SelectFont(Font::Create(Face(u"黑体", -24)));
    dc.SetBkMode(kTransparent);
    dc.TextOut(2, 2, u"条码");
  }
  int dark = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) dark += mono.IsDark(x, y);
  EXPECT_GT(dark, 60);
}

TEST(FontTest, TextAlignmentEscapementAndAdvanceArrays) {
  Font f = Font::Create(Face(u"Arial", -40));
  const TextMetrics& m = f.Metrics();
  Bitmap32 bmp(300, 300);
  bmp.Fill(Rgb(255, 255, 255));
  {
    DeviceContext dc(bmp);
    dc.SelectFont(f);
    dc.SetBkMode(kTransparent);
    dc.SetTextAlign(kTaBaseline | kTaLeft);
    dc.TextOut(10, 100, u"H");
  }
  Box h = InkBox(bmp);
  EXPECT_EQ(h.maxY, 99);                    // sits on the baseline
  EXPECT_NEAR(h.minY, 100 - 0.72 * 40, 3);  // cap height of Arial
  // Top alignment puts the cell top at y: the cap top lies below by about
  // ascent - cap height.
  bmp.Fill(Rgb(255, 255, 255));
  {
    DeviceContext dc(bmp);
    dc.SelectFont(f);
    dc.SetBkMode(kTransparent);
    dc.TextOut(10, 100, u"H");
  }
  EXPECT_EQ(InkBox(bmp).maxY, 100 + m.ascent - 1);
  // Opaque background fills the text cell with the background colour.
  bmp.Fill(Rgb(255, 255, 255));
  {
    DeviceContext dc(bmp);
    dc.SelectFont(f);
    dc.SetBkColor(Rgb(0, 0, 255));
    dc.TextOut(10, 10, u"ab");
  }
  EXPECT_EQ(bmp.GetPixel(10, 10), Rgb(0, 0, 255));
  EXPECT_EQ(bmp.GetPixel(10 + f.TextExtent(u"ab").cx - 1, 10 + m.height - 1), Rgb(0, 0, 255));
  EXPECT_EQ(bmp.GetPixel(10 + f.TextExtent(u"ab").cx, 10), Rgb(255, 255, 255));
  // Escapement 900 turns the text upwards: a long run is tall, not wide.
  LogFont up = Face(u"Arial", -30);
  up.escapement = 900;
  bmp.Fill(Rgb(255, 255, 255));
  {
    DeviceContext dc(bmp);
    dc.SelectFont(Font::Create(up));
    dc.SetBkMode(kTransparent);
    dc.TextOut(100, 250, u"HHHHHH");
  }
  Box turned = InkBox(bmp);
  EXPECT_GT(turned.maxY - turned.minY, 2 * (turned.maxX - turned.minX));
  EXPECT_LT(turned.maxY, 251);
  EXPECT_GE(turned.minX, 100);  // the cell hangs to the right of the point
  // An advance array places each character.
  bmp.Fill(Rgb(255, 255, 255));
  const int dx[] = {100, 100};
  {
    DeviceContext dc(bmp);
    dc.SelectFont(f);
    dc.SetBkMode(kTransparent);
    dc.ExtTextOut(0, 0, 0, nullptr, u"II", dx);
  }
  EXPECT_GT(InkBox(bmp, 0, 0, 50, 60).count, 0);
  EXPECT_EQ(InkBox(bmp, 50, 0, 100, 60).count, 0);
  EXPECT_GT(InkBox(bmp, 100, 0, 150, 60).count, 0);
}

TEST(FontTest, BoldIsHeavierAndUnderlineDraws) {
  auto inkOf = [](const LogFont& lf) {
    Bitmap32 bmp(200, 60);
    bmp.Fill(Rgb(255, 255, 255));
    {
      DeviceContext dc(bmp);
      dc.SelectFont(Font::Create(lf));
      dc.SetBkMode(kTransparent);
      dc.TextOut(0, 0, u"中文ab");
    }
    return InkBox(bmp).count;
  };
  LogFont regular = Face(u"宋体", -30);  // no bold face installed: synthesised
  LogFont bold = Face(u"宋体", -30, 700);
  EXPECT_GT(inkOf(bold), inkOf(regular) * 11 / 10);
  LogFont underlined = regular;
  underlined.underline = true;
  EXPECT_GT(inkOf(underlined), inkOf(regular));
}

TEST(FontEnumTest, ListsFamiliesWithLocalisedNamesAndCharsets) {
  std::vector<EnumeratedFace> faces = EnumFontFamilies();
  auto find = [&](const std::u16string& name, std::uint8_t set) -> const EnumeratedFace* {
    for (const EnumeratedFace& f : faces)
      if (f.logFont.faceName == name && f.logFont.charSet == set) return &f;
    return nullptr;
  };
  const EnumeratedFace* wqy = find(u"文泉驿微米黑", kGb2312Charset);
  ASSERT_NE(wqy, nullptr);
  EXPECT_EQ(wqy->script, u"中文 GB2312");
  EXPECT_EQ(wqy->fontType, kTrueTypeFontType);
  EXPECT_EQ(find(u"WenQuanYi Micro Hei", kGb2312Charset), nullptr);
  const EnumeratedFace* sans = find(u"Liberation Sans", kAnsiCharset);
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(sans->script, u"西方");
  EXPECT_EQ(sans->metrics.sizeEm, 2048u);
  EXPECT_NE(find(u"Liberation Sans", kRussianCharset), nullptr);
  // The OCR B face has PostScript outlines: an OpenType face.
  bool ocrb = false;
  for (const EnumeratedFace& f : faces)
    if (f.logFont.faceName == u"OCR B" && (f.metrics.ntmFlags & kNtmPsOpenType)) ocrb = true;
  EXPECT_TRUE(ocrb);
  // Each family is listed once per character set.
  int count = 0;
  for (const EnumeratedFace& f : faces)
    count += f.logFont.faceName == u"Liberation Sans" && f.logFont.charSet == 0;
  EXPECT_EQ(count, 1);
  // A filter keeps one character set.
  for (const EnumeratedFace& f : EnumFontFamilies(kGb2312Charset))
    EXPECT_EQ(f.logFont.charSet, kGb2312Charset);
  EXPECT_TRUE(IsDbcsEnabled());
}

// A family is described by its upright regular face, chosen among its
// faces (bold, italic, light) by what fontconfig's cache says of them.
TEST(FontEnumTest, EachFamilyIsDescribedByItsUprightRegularFace) {
  const std::vector<EnumeratedFace> faces = EnumFontFamilies(kAnsiCharset);
  for (const std::u16string family : {u"Liberation Sans", u"Liberation Serif", u"DejaVu Sans"}) {
    SCOPED_TRACE(ToUtf8(family));
    const auto it = std::find_if(faces.begin(), faces.end(),
                                 [&](const EnumeratedFace& f) { return f.logFont.faceName == family; });
    ASSERT_NE(it, faces.end());
    EXPECT_EQ(it->logFont.weight, 400);
    EXPECT_FALSE(it->logFont.italic);
    EXPECT_EQ(it->fontType, kTrueTypeFontType);
    EXPECT_GT(it->metrics.ascent, 0);
  }
}

// A face takes its characters and family names from fontconfig's cache
// rather than from reading its file: they are those its own file gives,
// for every face of a collection file and for a face of a file by itself.
TEST(FontLibraryTest, FacesHaveTheCharactersAndNamesTheirFilesGive) {
  FontLibrary& library = FontLibrary::Instance();
  std::vector<FontLibrary::ListedFace> chosen;
  const std::vector<FontLibrary::ListedFace> listed = library.ListFaces();
  for (const FontLibrary::ListedFace& face : listed) {
    const bool inCollection = std::any_of(
        listed.begin(), listed.end(),
        [&](const FontLibrary::ListedFace& f) { return f.file == face.file && f.index != face.index; });
    if (inCollection || face.family == u"Liberation Sans") chosen.push_back(face);
  }
  ASSERT_GE(chosen.size(), 3u);
  FT_Library ft = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  for (const FontLibrary::ListedFace& face : chosen) {
    SCOPED_TRACE(face.file + " " + std::to_string(face.index));
    const FaceInfo* opened = library.Open(face.file, face.index);
    ASSERT_NE(opened, nullptr);
    FT_Face file = nullptr;
    ASSERT_EQ(FT_New_Face(ft, face.file.c_str(), face.index, &file), 0);
    FcPattern* queried =
        FcFreeTypeQueryFace(file, reinterpret_cast<const FcChar8*>(face.file.c_str()), face.index, nullptr);
    ASSERT_NE(queried, nullptr);
    FcCharSet* characters = nullptr;
    ASSERT_EQ(FcPatternGetCharSet(queried, FC_CHARSET, 0, &characters), FcResultMatch);
    ASSERT_NE(opened->Characters(), nullptr);
    EXPECT_EQ(*opened->Characters(), CharacterSet::FromFontconfig(characters));
    EXPECT_EQ(ToUtf8(opened->FamilyName()), ToUtf8(FontLibrary::LocalisedFamily(queried)));
    FcPatternDestroy(queried);
    FT_Done_Face(file);
  }
  FT_Done_FreeType(ft);
}

// A face reads its characters, names and cairo faces the first time they
// are asked for. Threads asking for them at once, among them one searching
// for a fallback face (which describes faces under the library's lock),
// all get the same answers, and none waits on another for ever.
TEST(FontLibraryTest, FacesAreDescribedOnceWhicheverThreadAsksFirst) {
  FontLibrary& library = FontLibrary::Instance();
  const std::vector<FontLibrary::ListedFace> listed = library.ListFaces();
  ASSERT_FALSE(listed.empty());
  struct Seen {
    CharacterSet characters;
    std::u16string family;
    cairo_font_face_t* cairo = nullptr;
  };
  constexpr int kThreads = 4;
  std::vector<std::vector<Seen>> seen(kThreads, std::vector<Seen>(listed.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t n = 0; n < listed.size(); ++n) {
        // Each thread walks the faces from a different place.
        const std::size_t i = (n + t * listed.size() / kThreads) % listed.size();
        if (t == 0 && n % 8 == 0) library.Fallback(U'中' + static_cast<char32_t>(n));
        const FaceInfo* face = library.Open(listed[i].file, listed[i].index);
        if (face == nullptr) continue;
        const CharacterSet* characters = face->Characters();
        seen[t][i] = {characters ? *characters : CharacterSet(), face->FamilyName(),
                      face->CairoFace(t % 2 == 0, false)};
        face->GlyphIndex(U'A');
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i].file + " " + std::to_string(listed[i].index));
    const FaceInfo* face = library.Open(listed[i].file, listed[i].index);
    if (face == nullptr) continue;
    ASSERT_NE(face->Characters(), nullptr);
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(seen[t][i].characters, *face->Characters());
      EXPECT_EQ(seen[t][i].family, face->FamilyName());
      EXPECT_EQ(seen[t][i].cairo, face->CairoFace(t % 2 == 0, false));
    }
  }
}

}  // namespace
}  // namespace platform
