// The preview painter (placement, never enlarged, drawn without blurring)
// with the engine's thumbnail taken over as an image, and the record source
// built from a data connection's definition.
#include <gtest/gtest.h>

#include <QPainter>

#include "client/document/data_source_factory.h"
#include "client/document/label_document.h"
#include "client/document/preview_bitmap.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"
#include "tests/client_print/print_templates.h"

namespace {

TEST(PreviewBitmap, PlacedCentredAndShrunkButNeverEnlarged) {
  struct Case {
    const char* what;
    QSize bitmap;
    QRect target;
    QRect expected;
  } cases[] = {
      {"fits: 1:1, centred", {100, 50}, {10, 20, 200, 100}, {60, 45, 100, 50}},
      {"exactly the area", {200, 100}, {0, 0, 200, 100}, {0, 0, 200, 100}},
      {"too wide: width decides", {400, 100}, {0, 0, 200, 100}, {0, 25, 200, 50}},
      {"too tall: height decides", {100, 400}, {0, 0, 200, 100}, {87, 0, 25, 100}},
      {"odd ratio rounds as MulDiv", {300, 301}, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {"empty bitmap", {0, 0}, {0, 0, 200, 100}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewPlacement(c.bitmap, c.target), c.expected) << c.what;
  }
}

TEST(PreviewBitmap, DrawsThePixelsWithoutSmoothingAndKeepsThePainter) {
  // Two black columns on white.
  QImage bitmap(8, 4, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  for (int y = 0; y < 4; ++y) {
    bitmap.setPixel(0, y, qRgb(0, 0, 0));
    bitmap.setPixel(1, y, qRgb(0, 0, 0));
  }
  QImage target(20, 10, QImage::Format_RGB32);
  target.fill(Qt::red);
  {
    QPainter painter(&target);
    painter.setBackgroundMode(Qt::OpaqueMode);
    DrawPreviewBitmap(bitmap, painter, QRect(0, 0, 20, 10));  // fits: 1:1 at (6, 3)
    EXPECT_EQ(painter.backgroundMode(), Qt::OpaqueMode);
    DrawPreviewBitmap(QImage(), painter, QRect(0, 0, 20, 10));  // nothing
  }
  EXPECT_EQ(target.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(target.pixel(6, 3), qRgb(0, 0, 0));
  EXPECT_EQ(target.pixel(7, 6), qRgb(0, 0, 0));
  EXPECT_EQ(target.pixel(8, 3), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(13, 6), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(14, 6), qRgb(255, 0, 0));

  QImage small(4, 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  {
    QPainter painter(&small);
    DrawPreviewBitmap(bitmap, painter, QRect(0, 0, 4, 2));  // half size
  }
  // Nearest pixels only: black or white, no grey.
  EXPECT_EQ(small.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(small.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(small.pixel(3, 0), qRgb(255, 255, 255));
}

TEST(PreviewBitmap, EnginePreviewFillsTheAskedArea) {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"A", "ABC"}, {"B", "xyz"}};
  CTqzLabelDocument document;
  ASSERT_TRUE(document.OpenTemplate(u"1", platform::FromUtf8(kvztest::PrintTemplateXml(options))));
  const QImage plain = RenderDocumentPreview(document.handle(), QSize(240, 160), 0);
  ASSERT_FALSE(plain.isNull());
  EXPECT_EQ(plain.size(), QSize(240, 160));
  // Both colours of the picture come through: the label face is white and
  // the workspace around it is not.
  EXPECT_EQ(plain.pixel(120, 80) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(plain.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  // A marked variable's objects carry the orange focus frame; the plain
  // preview has none.
  constexpr QRgb kFocusFrameOrange = 0xFF8000u;
  const auto orange_pixels = [](const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == kFocusFrameOrange;
    return count;
  };
  EXPECT_EQ(orange_pixels(plain), 0);
  ASSERT_FALSE(document.named_variables().empty());
  const QImage marked =
      RenderDocumentPreview(document.handle(), QSize(240, 160), document.named_variables().front()->m_varId);
  EXPECT_EQ(marked.size(), QSize(240, 160));
  EXPECT_GT(orange_pixels(marked), 0);
  EXPECT_TRUE(RenderDocumentPreview(0, QSize(240, 160), 0).isNull());
  EXPECT_TRUE(RenderDocumentPreview(document.handle(), QSize(0, 160), 0).isNull());
  EXPECT_TRUE(TakeThumbnailImage(nullptr).isNull());
}

TEST(DataSourceFactory, BuildsTheSourceTheDefinitionNames) {
  struct Case {
    const char16_t* xml;
    std::int32_t kind;  // -1: none
  } cases[] = {
      {uR"(<mvdbsfile filetype="Text" filename="/d/a.csv" fieldtype="1" comparechar="44" startline="2" firstlfname="0"/>)",
       CMVDatabase::kText},
      {uR"(<mvdbsfile filetype="TEXT" filename="a.txt"/>)", CMVDatabase::kText},
      {uR"(<mvdbsfile filetype="text"/>)", CMVDatabase::kText},
      {uR"(<mvdbsfile filetype="Excel" filename="/d/b.xlsx" sheet="货品" firstlfname="1"/>)",
       CMVDatabase::kSheet},
      {uR"(<mvdbsfile filetype="eXcEl"/>)", CMVDatabase::kSheet},
      {uR"(<mvdbsfile filetype="Odbc"/>)", -1},
      {uR"(<mvdbsfile filename="a.csv"/>)", -1},
      {uR"(<mvdbsfile filetype="Text")", -1},
      {u"", -1},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CMVDatabase> source = CreateDatabaseFromXml(c.xml);
    if (c.kind < 0) {
      EXPECT_EQ(source, nullptr) << platform::ToUtf8(c.xml);
    } else {
      ASSERT_NE(source, nullptr) << platform::ToUtf8(c.xml);
      EXPECT_EQ(source->m_kind, c.kind) << platform::ToUtf8(c.xml);
    }
  }
  // The settings come from the definition.
  auto text = CreateDatabaseFromXml(cases[0].xml);
  auto* delimited = dynamic_cast<CMVTextDatabase*>(text.get());
  ASSERT_NE(delimited, nullptr);
  EXPECT_EQ(delimited->m_fileName, u"/d/a.csv");
  EXPECT_EQ(delimited->m_fieldMode, 1);
  EXPECT_EQ(delimited->m_separator, ',');
  EXPECT_EQ(delimited->m_startLine, 2);
  EXPECT_FALSE(delimited->m_firstLineNames);
  auto sheet = CreateDatabaseFromXml(cases[3].xml);
  ASSERT_NE(dynamic_cast<CMVExcelDatabase*>(sheet.get()), nullptr);
  EXPECT_EQ(sheet->m_fileName, u"/d/b.xlsx");
  EXPECT_EQ(sheet->m_sheetName, u"货品");
  EXPECT_TRUE(sheet->m_firstLineNames);
}

}  // namespace
