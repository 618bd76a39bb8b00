#include <gtest/gtest.h>

#include <functional>

#include "engine/fonts/fonts_enum.h"
#include "platform/base/muldiv.h"

namespace {

platform::EnumeratedFace Installed(const std::u16string& name, int charSet, const std::u16string& script,
                                   std::uint32_t ntmFlags = 0) {
  platform::EnumeratedFace face;
  face.logFont.faceName = name;
  face.logFont.charSet = static_cast<std::uint8_t>(charSet);
  face.script = script;
  face.metrics.ntmFlags = ntmFlags;
  face.fontType = ntmFlags ? 0 : platform::kTrueTypeFontType;
  return face;
}

PrnDeviceFont TestRow(const char16_t* name, int charSet) {
  PrnDeviceFont row{};
  row.name = name;
  row.screenFace = u"Courier New";
  row.fontId = u"A";
  row.charSet = static_cast<std::uint8_t>(charSet);
  row.pitchAndFamily = 0x32;
  row.cellHeight = 9;
  row.cellWidth = 5;
  row.gap = 1;
  row.flag = 1;
  row.weight = 700;
  row.scaleKind = 1;
  row.widthFactorLimit = row.heightFactorLimit = 10;
  return row;
}

TEST(FontCatalogueTest, InstalledFacesAreFilteredAndMerged) {
  CFontsEnum cat;
  auto add = [&](const platform::EnumeratedFace& f) { CFontsEnum::EnumFontProc(f, f.fontType, &cat); };
  add(Installed(u"Face One", 0, u"西方"));
  add(Installed(u"Face One", 204, u"西里尔文"));
  add(Installed(u"Face One", 238, u"中欧字符"));
  add(Installed(u"Mac Only", 77, u"Mac"));
  add(Installed(u"@宋体", 134, u"中文 GB2312"));  // the code page is CP936: double-byte
  add(Installed(u"宋体", 134, u"中文 GB2312"));
  add(Installed(u"No Script", 0, u""));
  add(Installed(u"Open Face", 0, u"西方", platform::kNtmPsOpenType));
  platform::EnumeratedFace bitmapFace = Installed(u"Bitmap Face", 0, u"西方");
  add(bitmapFace);
  CFontsEnum::EnumFontProc(bitmapFace, platform::kRasterFontType, &cat);  // not listed again: filtered
  ASSERT_EQ(cat.FontCount(), 4u);
  const CMVFont& one = cat.FontAt(0);
  EXPECT_EQ(one.GetFaceName(), u"Face One");
  ASSERT_EQ(one.m_charSets.size(), 3u);
  EXPECT_EQ(one.m_charSets[1].m_charSet, 204);
  EXPECT_EQ(one.m_charSets[2].m_name, u"中欧字符");
  EXPECT_EQ(one.m_fontKind, 0);
  EXPECT_EQ(cat.FindFontIndex(u"宋体"), 1);
  EXPECT_EQ(cat.FindFontIndex(u"@宋体"), -1);
  EXPECT_EQ(cat.FindFontIndex(u"Mac Only"), -1);
  EXPECT_EQ(cat.FindFontIndex(u"No Script"), -1);
  EXPECT_EQ(cat.FindFont(u"Open Face")->m_fontKind, 2);
  EXPECT_TRUE(cat.FindFont(u"Open Face")->IsOutlineFont());
  // Lookups are exact and case-sensitive.
  EXPECT_EQ(cat.FindFontIndex(u"face one"), -1);
  EXPECT_EQ(cat.FindFont(u"FACE ONE"), nullptr);
}

TEST(FontCatalogueTest, PrinterFontsTakeTheFamilyWordAndCharacterSet) {
  struct Case {
    const char16_t* row;
    const char16_t* family;
    const char16_t* listed;
  } cases[] = {
      {u"Zebra Font A", u"", u"Zebra Font A"},  {u"Zebra Font A", nullptr, u"Zebra Font A"},
      {u"Zebra Font A", u"Tsc", u"Tsc Font A"}, {u"Tsc Font 1", u"vudivod", u"vudivod Font 1"},
      {u"NoBlank", u"Tsc", u"NoBlank"},         {u" Leading", u"Tsc", u" Leading"},
  };
  for (const Case& c : cases) {
    CFontsEnum cat;
    cat.AddDeviceFont(TestRow(c.row, 0), c.family, 0);
    ASSERT_EQ(cat.FontCount(), 1u);
    EXPECT_EQ(cat.FontAt(0).GetFaceName(), c.listed);
    EXPECT_EQ(cat.FontAt(0).m_fontKind, 1);
    EXPECT_FALSE(cat.FontAt(0).IsOutlineFont());
  }
  struct SetCase {
    int charSet;
    const char16_t* name;  // null: no entry
  } sets[] = {{0, u"西方语言"}, {2, u"符号"}, {134, u"GB2312"}, {136, u"BIG5"}, {128, nullptr}, {1, nullptr}};
  for (const SetCase& s : sets) {
    CMVFont font(TestRow(u"X", s.charSet), u"X");
    if (!s.name) {
      EXPECT_TRUE(font.m_charSets.empty()) << s.charSet;
    } else {
      ASSERT_EQ(font.m_charSets.size(), 1u);
      EXPECT_EQ(font.m_charSets[0].m_charSet, s.charSet);
      EXPECT_EQ(font.m_charSets[0].m_name, s.name);
    }
  }
}

TEST(FontCatalogueTest, RemovingPrinterFontsKeepsInstalledFacesInOrder) {
  CFontsEnum cat;
  cat.AddSystemFont(Installed(u"A", 0, u"西方"));
  cat.AddDeviceFont(TestRow(u"Zebra Font A", 0), u"", 0);
  cat.AddSystemFont(Installed(u"B", 0, u"西方"));
  cat.AddSystemFont(Installed(u"Zebra Font B", 0, u"西方"));
  cat.AddDeviceFont(TestRow(u"Zebra Font B", 0), u"", 0);
  cat.AddDeviceFont(TestRow(u"Zebra Font C", 0), u"", 1);
  // An installed face comes first when a printer font has the same name.
  EXPECT_TRUE(cat.FindFont(u"Zebra Font B")->IsOutlineFont());
  // The driver list is not searched by the name lookups.
  EXPECT_EQ(cat.FindFont(u"Zebra Font C"), nullptr);
  EXPECT_EQ(cat.FindDriverFontIndex(u"Zebra Font C"), 0);
  cat.RemovePrinterFonts();
  ASSERT_EQ(cat.FontCount(), 3u);
  EXPECT_EQ(cat.FontAt(0).GetFaceName(), u"A");
  EXPECT_EQ(cat.FontAt(1).GetFaceName(), u"B");
  EXPECT_EQ(cat.FontAt(2).GetFaceName(), u"Zebra Font B");
  EXPECT_TRUE(cat.DriverFonts().empty());
  cat.RemoveAllFonts();
  EXPECT_EQ(cat.FontCount(), 0u);
}

TEST(FontCatalogueTest, InstalledFacesAreReadFromTheSystem) {
  CFontsEnum cat;
  cat.AddDeviceFont(TestRow(u"Zebra Font A", 0), u"", 0);
  cat.ReadInstalledFaces();
  EXPECT_EQ(cat.FindFont(u"Zebra Font A"), nullptr);
  const CMVFont* wqy = cat.FindFont(u"文泉驿微米黑");
  ASSERT_NE(wqy, nullptr);
  bool gb2312 = false;
  for (const CFontCharSet& s : wqy->m_charSets) gb2312 |= s.m_charSet == 134;
  EXPECT_TRUE(gb2312);
  ASSERT_NE(cat.FindFont(u"Liberation Sans"), nullptr);
  EXPECT_EQ(cat.FindFont(u"Liberation Sans")->m_fontKind, 0);
  ASSERT_NE(cat.FindFont(u"OCR B"), nullptr);
  EXPECT_EQ(cat.FindFont(u"OCR B")->m_fontKind, 2);
}

// Every document starts from one list of installed faces made per process;
// what one catalogue adds or removes stays in that catalogue.
TEST(FontCatalogueTest, CataloguesShareTheInstalledFacesAndKeepTheirOwnAdditions) {
  CFontsEnum read;
  read.ReadInstalledFaces();
  CFontsEnum first, second;
  first.UseInstalledFaces();
  second.UseInstalledFaces();
  ASSERT_EQ(first.FontCount(), read.FontCount());
  for (std::size_t i = 0; i < read.FontCount(); ++i)
    EXPECT_EQ(first.FontAt(i).GetFaceName(), read.FontAt(i).GetFaceName()) << i;
  const CMVFont* shared = first.FindFont(u"Liberation Sans");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(second.FindFont(u"Liberation Sans"), shared);

  // Printer fonts come after the installed faces, in one catalogue only.
  first.AddDeviceFont(TestRow(u"Zebra Font A", 0), u"", 0);
  ASSERT_EQ(first.FindFontIndex(u"Zebra Font A"), static_cast<int>(read.FontCount()));
  EXPECT_EQ(second.FindFont(u"Zebra Font A"), nullptr);
  first.RemovePrinterFonts();
  EXPECT_EQ(first.FontCount(), read.FontCount());

  // A face added one by one goes to a copy: the other catalogue keeps the
  // installed face with its character sets unchanged.
  const std::size_t sets = shared->m_charSets.size();
  first.AddSystemFont(Installed(u"Liberation Sans", 161, u"希腊语"));
  first.AddSystemFont(Installed(u"Added Face", 0, u"西方"));
  ASSERT_NE(first.FindFont(u"Liberation Sans"), shared);
  EXPECT_EQ(first.FindFont(u"Liberation Sans")->m_charSets.size(), sets + 1);
  EXPECT_EQ(shared->m_charSets.size(), sets);
  EXPECT_EQ(first.FindFontIndex(u"Added Face"), static_cast<int>(read.FontCount()));
  EXPECT_EQ(second.FindFont(u"Added Face"), nullptr);
  EXPECT_EQ(second.FontCount(), read.FontCount());
}

// A catalogue that shares the installed faces takes a printer's resident
// fonts as one list shared with every document of that printer; whatever
// follows (a face added one by one, a printer font added alone, the fonts
// removed, another printer's fonts) leaves it listing, finding and
// counting exactly what a catalogue holding every entry itself lists.
TEST(FontCatalogueTest, SharedResidentFontsListAsOwnEntriesDo) {
  const struct {
    const char* name;
    std::function<void(CFontsEnum&)> steps;
  } cases[] = {
      {"printer fonts", [](CFontsEnum& c) { c.AddPrinterFonts(1, 203, u"", 0); }},
      {"under a family word", [](CFontsEnum& c) { c.AddPrinterFonts(1, 300, u"Famous", 0); }},
      {"then a face",
       [](CFontsEnum& c) {
         c.AddPrinterFonts(1, 203, u"", 0);
         c.AddSystemFont(Installed(u"Added Face", 0, u"西方"));
       }},
      {"then a printer font",
       [](CFontsEnum& c) {
         c.AddPrinterFonts(1, 203, u"", 0);
         c.AddDeviceFont(TestRow(u"Zebra Font Q", 0), u"", 0);
       }},
      {"twice", [](CFontsEnum& c) { c.AddPrinterFonts(1, 203, u"", 0), c.AddPrinterFonts(1, 203, u"", 0); }},
      {"removed",
       [](CFontsEnum& c) {
         c.AddPrinterFonts(1, 203, u"", 0);
         c.RemovePrinterFonts();
       }},
      {"another printer",
       [](CFontsEnum& c) {
         c.AddPrinterFonts(1, 203, u"", 0);
         c.RemovePrinterFonts();
         c.AddPrinterFonts(2, 203, u"", 0);
       }},
      {"to the driver list", [](CFontsEnum& c) { c.AddPrinterFonts(1, 203, u"", 1); }},
      {"to the driver list twice",
       [](CFontsEnum& c) {
         c.AddPrinterFonts(1, 203, u"", 1);
         c.AddPrinterFonts(2, 203, u"", 1);
       }},
      {"to the driver list, then one more",
       [](CFontsEnum& c) {
         c.AddPrinterFonts(1, 203, u"", 1);
         c.AddDeviceFont(TestRow(u"Zebra Font Q", 0), u"", 1);
       }},
  };
  CFontsEnum other;
  other.UseInstalledFaces();
  other.AddPrinterFonts(1, 203, u"", 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFontsEnum shared, own;
    shared.UseInstalledFaces();
    own.ReadInstalledFaces();
    const std::uint64_t before = shared.Stamp();
    c.steps(shared);
    c.steps(own);
    EXPECT_NE(shared.Stamp(), before);
    ASSERT_EQ(shared.FontCount(), own.FontCount());
    for (std::size_t i = 0; i < own.FontCount(); ++i) {
      const CMVFont& a = shared.FontAt(i);
      const CMVFont& b = own.FontAt(i);
      ASSERT_EQ(a.GetFaceName(), b.GetFaceName()) << i;
      EXPECT_EQ(a.m_fontKind, b.m_fontKind) << i;
      EXPECT_EQ(a.m_screenFace, b.m_screenFace) << i;
      EXPECT_EQ(shared.FindFontIndex(a.GetFaceName()), own.FindFontIndex(b.GetFaceName())) << i;
    }
    ASSERT_EQ(shared.DriverFonts().size(), own.DriverFonts().size());
    for (std::size_t i = 0; i < own.DriverFonts().size(); ++i) {
      EXPECT_EQ(shared.DriverFonts()[i]->GetFaceName(), own.DriverFonts()[i]->GetFaceName());
      const platform::UString name = own.DriverFonts()[i]->GetFaceName();
      EXPECT_EQ(shared.FindDriverFontIndex(name), own.FindDriverFontIndex(name));
    }
  }
  // Documents of one printer share its fonts' entries, and what the cases
  // did to their catalogues left another document's as it was.
  const std::size_t count = other.FontCount();
  const CMVFont& last = other.FontAt(count - 1);
  ASSERT_EQ(last.m_fontKind, 1);
  CFontsEnum third;
  third.UseInstalledFaces();
  third.AddPrinterFonts(1, 203, u"", 0);
  EXPECT_EQ(third.FindFont(last.GetFaceName()), &last);
  EXPECT_EQ(other.FontCount(), count);
}

// Fonts made from a catalogue are kept while its stamp is: it changes with
// every change of the faces, and only then.
TEST(FontCatalogueTest, TheStampChangesExactlyWhenTheFacesDo) {
  CFontsEnum cat;
  cat.UseInstalledFaces();
  const std::size_t installed = cat.FontCount();
  std::uint64_t stamp = cat.Stamp();
  const auto changed = [&] {
    const bool was = cat.Stamp() != stamp;
    stamp = cat.Stamp();
    return was;
  };
  cat.UseInstalledFaces();
  EXPECT_FALSE(changed()) << "installed faces again";
  cat.RemovePrinterFonts();
  EXPECT_FALSE(changed()) << "no printer fonts to remove";
  cat.AddPrinterFonts(1, 203, u"", 0);
  EXPECT_TRUE(changed()) << "printer fonts";
  cat.UseInstalledFaces();
  EXPECT_TRUE(changed()) << "installed faces after printer fonts";
  EXPECT_EQ(cat.FontCount(), installed);
  cat.AddDeviceFont(TestRow(u"Zebra Font Q", 0), u"", 1);
  EXPECT_TRUE(changed()) << "a driver font";
  cat.RemovePrinterFonts();
  EXPECT_TRUE(changed()) << "the driver font removed";
  EXPECT_TRUE(cat.DriverFonts().empty());
  cat.AddSystemFont(Installed(u"Added Face", 0, u"西方"));
  EXPECT_TRUE(changed()) << "a face";
  cat.RemovePrinterFonts();
  EXPECT_FALSE(changed()) << "faces alone";
  cat.UseInstalledFaces();
  EXPECT_TRUE(changed()) << "installed faces after a face";
  EXPECT_EQ(cat.FindFont(u"Added Face"), nullptr);
}

TEST(PrinterFontSizeTest, SnapsToSizesThePrinterOffers) {
  const FontResolution r203{203, 203};
  CMVFont bitmap(TestRow(u"Bitmap", 0), u"Bitmap");  // kind 1, 9 x 5 cell, gap 1, limit 10
  PrnDeviceFont scalableRow = TestRow(u"Scalable", 0);
  scalableRow.scaleKind = 3;
  scalableRow.cellHeight = scalableRow.cellWidth = 36;
  scalableRow.minWidth = scalableRow.minHeight = 10;
  scalableRow.maxWidth = scalableRow.maxHeight = 1500;
  CMVFont scalable(scalableRow, u"Scalable");
  PrnDeviceFont fixedRow = scalableRow;
  fixedRow.scaleKind = 4;
  CMVFont kind4(fixedRow, u"K4");
  fixedRow.scaleKind = 5;
  CMVFont kind5(fixedRow, u"K5");
  fixedRow.scaleKind = 9;
  CMVFont kind9(fixedRow, u"K9");
  struct Case {
    const CMVFont* font;
    int request, expected;
  } cases[] = {
      {&bitmap, 120, 958},    {&bitmap, 10, 319},  // below one cell: one cell
      {&scalable, 120, 1200}, {&scalable, 125, 1250}, {&scalable, 5, 355}, {&scalable, 20000, 53202},
      {&scalable, 720, 7200}, {&kind4, 100, 1000},    {&kind4, 70, 800},   {&kind4, 130, 1400},
      {&kind4, 1000, 10000},  {&kind5, 250, 2400},    {&kind9, 120, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.font->SnapDeviceFontSize(c.request, r203), c.expected)
        << c.font->m_displayName.size() << " " << c.request;
  int w = 0, h = 0;
  bitmap.GetDeviceCellSize(0, 958, r203, w, h);
  EXPECT_EQ(w, 15);
  EXPECT_EQ(h, 27);
  bitmap.GetDeviceCellSize(20000, 958, r203, w, h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 27);
  bitmap.GetDeviceTextExtent(0, 958, u"ABC", r203, w, h);
  EXPECT_EQ(w, 51);
  EXPECT_EQ(h, 27);
  bitmap.GetDeviceTextExtent(0, 958, u"", r203, w, h);
  EXPECT_LE(w, 0);
  scalable.GetDeviceCellSize(0, 1200, r203, w, h);
  EXPECT_EQ(w, 34);
  EXPECT_EQ(h, 34);
  scalable.GetDeviceCellSize(5000, 1200, r203, w, h);
  EXPECT_EQ(w, 17);
  EXPECT_EQ(h, 34);
  scalable.GetDeviceTextExtent(0, 1200, u"AB", r203, w, h);
  EXPECT_EQ(w, 0);  // kind 3 has no computed extent
  kind4.GetDeviceCellSize(0, 1000, r203, w, h);
  EXPECT_EQ(w, 10000);
  EXPECT_EQ(h, 28);
  kind9.GetDeviceCellSize(0, 1000, r203, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // Screen sizes: bitmap cells scale with the zoom; kind 3 keeps a width
  // percentage, kind 4 the size itself.
  bitmap.GetScreenCellSize(0, 958, 100, r203, w, h);
  EXPECT_EQ(w, platform::MulDiv(15, 7200, 203));
  EXPECT_EQ(h, platform::MulDiv(27, 7200, 203));
  scalable.GetScreenCellSize(5000, 1200, 200, r203, w, h);
  EXPECT_EQ(w, -4500);
  EXPECT_EQ(h, platform::MulDiv(34, 14400, 203));
  kind4.GetScreenCellSize(0, 1000, 150, r203, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 1500);
}

// Documents whose catalogues hold the same shared lists measure in one
// another's fonts; each still measures as a catalogue that lists every
// face itself does, whichever document made the font first, and a
// catalogue without the printer's fonts, or at another resolution, gets a
// font of its own.
TEST(PrinterFontSizeTest, DocumentsOfOnePrinterShareMeasuringFonts) {
  platform::LogFont lf;
  lf.faceName = u"Zebra Font A";
  lf.height = 958;
  const auto measure = [&](CFontsEnum& cat, int dpi) {
    cat.SetResolutionSource([dpi] { return FontResolution{dpi, dpi}; });
    CFontsEnum::MeasuringFont made;
    EXPECT_EQ(cat.CreateMeasuringFont(made, lf, 100), 1);
    return made;
  };
  const auto printerCatalogue = [](CFontsEnum& cat, bool shared) {
    if (shared) {
      cat.UseInstalledFaces();
    } else {
      cat.ReadInstalledFaces();
    }
    cat.AddPrinterFonts(1, 203, u"", 0);
  };
  CFontsEnum first, second, own, plain, finer, finerOwn;
  printerCatalogue(first, true);
  printerCatalogue(second, true);
  printerCatalogue(own, false);
  printerCatalogue(finer, true);
  printerCatalogue(finerOwn, false);
  plain.UseInstalledFaces();

  const CFontsEnum::MeasuringFont a = measure(first, 203);
  ASSERT_NE(a.entry, nullptr);
  EXPECT_EQ(a.entry->m_fontKind, 1);
  const CFontsEnum::MeasuringFont b = measure(second, 203);
  EXPECT_EQ(b.entry, a.entry);
  EXPECT_EQ(b.font.logFont(), a.font.logFont());
  EXPECT_EQ(b.reference, a.reference);
  const CFontsEnum::MeasuringFont c = measure(own, 203);
  ASSERT_NE(c.entry, nullptr);
  EXPECT_EQ(c.entry->GetFaceName(), a.entry->GetFaceName());
  EXPECT_EQ(c.font.logFont(), a.font.logFont());
  EXPECT_EQ(c.reference, a.reference);

  // Without the printer's fonts the face is not listed: an outline font
  // of the requested size, not the printer font's cell.
  const CFontsEnum::MeasuringFont d = measure(plain, 203);
  EXPECT_EQ(d.entry, nullptr);
  EXPECT_NE(d.font.logFont(), a.font.logFont());

  const CFontsEnum::MeasuringFont e = measure(finer, 600);
  const CFontsEnum::MeasuringFont f = measure(finerOwn, 600);
  EXPECT_EQ(e.font.logFont(), f.font.logFont());
  EXPECT_EQ(e.reference, f.reference);
  EXPECT_NE(e.font.logFont(), a.font.logFont());
}

TEST(PrinterFontSizeTest, FontObjectsShowPrinterFontsByTheirScreenFace) {
  CFontsEnum cat;
  cat.SetResolutionSource([] { return FontResolution{203, 203}; });
  cat.AddPrinterFonts(1, 203, u"", 0);
  cat.AddDeviceFont(TestRow(u"Driver Font", 0), u"", 1);
  platform::Font font;
  platform::LogFont lf;
  lf.faceName = u"Zebra Font A";
  lf.height = 958;
  lf.width = 0;
  lf.weight = 700;
  lf.italic = lf.underline = lf.strikeOut = true;
  ASSERT_EQ(cat.CreateFontObject(font, lf, nullptr, 100), 1);
  EXPECT_EQ(font.logFont().faceName, u"Courier New");
  EXPECT_EQ(font.logFont().weight, 400);
  EXPECT_FALSE(font.logFont().italic);
  EXPECT_FALSE(font.logFont().underline);
  EXPECT_FALSE(font.logFont().strikeOut);
  // Without a context the height is in printer dots: the 27-dot cell.
  EXPECT_EQ(font.logFont().height, -27);
  EXPECT_EQ(font.ResolvedFamily(), u"Liberation Mono");
  // A driver-list font still gives its screen face.
  lf.faceName = u"Driver Font";
  ASSERT_EQ(cat.CreateFontObject(font, lf, nullptr, 100), 1);
  EXPECT_EQ(font.logFont().faceName, u"Courier New");
  EXPECT_EQ(font.logFont().weight, 700);
  // An outline face at 10 pt on a 96 dpi context at zoom 100: 13 pixels.
  platform::Bitmap32 screen(10, 10);
  platform::DeviceContext dc(screen);
  lf = {};
  lf.faceName = u"Arial";
  lf.height = 1000;
  lf.width = 0;
  ASSERT_EQ(cat.CreateFontObject(font, lf, &dc, 100), 1);
  EXPECT_EQ(font.logFont().height, -13);
  EXPECT_EQ(font.logFont().width, 0);
  // A width ratio of 50 % halves the average width.
  lf.width = 5000;
  lf.height = 7200;
  ASSERT_EQ(cat.CreateFontObject(font, lf, &dc, 100), 1);
  platform::Font natural = platform::Font::Create(platform::LogFont{.height = -96, .faceName = u"Arial"});
  EXPECT_EQ(font.logFont().width, -platform::MulDiv(natural.Metrics().aveCharWidth, 5000, 10000));
  EXPECT_NEAR(font.xScale(), 0.5, 0.02);
}

// A catalogue answers a font it made just before from memory; every change
// of what the font is made from (the logical font, the zoom, the faces,
// the resolution) must give the font a catalogue that never made one gives.
TEST(PrinterFontSizeTest, RemadeFontsFollowEveryChange) {
  FontResolution res{203, 203};
  bool printerFonts = false;
  const auto setUp = [&](CFontsEnum& cat) {
    cat.SetResolutionSource([&res] { return res; });
    if (printerFonts) cat.AddPrinterFonts(1, res.dpiX, u"", 0);
  };
  CFontsEnum kept;
  setUp(kept);
  platform::LogFont lf;
  lf.faceName = u"Zebra Font A";
  lf.height = 958;
  int zoom = 100;
  struct Step {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"first font", [] {}},
      {"same again", [] {}},
      {"printer fonts added",
       [&] {
         printerFonts = true;
         kept.AddPrinterFonts(1, res.dpiX, u"", 0);
       }},
      {"finer resolution",
       [&] {
         res = {300, 300};
       }},
      {"zoomed", [&] { zoom = 200; }},
      {"larger", [&] { lf.height = 2400; }},
      {"printer fonts removed",
       [&] {
         printerFonts = false;
         kept.RemovePrinterFonts();
       }},
      {"other face", [&] { lf.faceName = u"DejaVu Serif"; }},
      {"narrower", [&] { lf.width = 5000; }},
  };
  for (const Step& step : steps) {
    step.change();
    CFontsEnum fresh;
    setUp(fresh);
    platform::Font a, b;
    EXPECT_EQ(kept.CreateFontObject(a, lf, nullptr, zoom), fresh.CreateFontObject(b, lf, nullptr, zoom))
        << step.name;
    ASSERT_TRUE(a && b) << step.name;
    EXPECT_EQ(a.logFont(), b.logFont()) << step.name;
    EXPECT_EQ(a.Metrics(), b.Metrics()) << step.name;
    // What measuring takes from the memo: the same font, the entry the
    // catalogue lists the face under now and the font's own reference
    // extent.
    CFontsEnum::MeasuringFont measuring;
    EXPECT_EQ(kept.CreateMeasuringFont(measuring, lf, zoom), 1) << step.name;
    EXPECT_EQ(measuring.font.logFont(), b.logFont()) << step.name;
    EXPECT_EQ(measuring.entry, kept.FindFont(lf.faceName)) << step.name;
    EXPECT_EQ(measuring.entry != nullptr, fresh.FindFont(lf.faceName) != nullptr) << step.name;
    EXPECT_EQ(measuring.reference, b.TextExtent(CFontsEnum::kReferenceText)) << step.name;
  }
}

}  // namespace
