// Printing through the printer's driver: the page count and its bound, the
// driver settings and job options, and a whole job through a private scheduler
// whose queue passes the PDF on to a loopback printer, checked with
// poppler's tools and the ZXing reader.
#include "engine/print/driver_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/core/label_units.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/gdi_printer.h"
#include "engine/print/pdf_page_stream.h"
#include "engine/print/printer.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/print_page.h"
#include "platform/print/devmode.h"
#include "tests/support/cups_server.h"
#include "tests/support/hang_guard.h"
#include "tests/support/pdf_check.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"
#include "tests/support/zxing_decode.h"

namespace {

namespace dm = platform::devmode;

struct PageCountCase {
  int labels, start_offset, rows, columns, language;
  std::uint32_t set;
  int pages;
};

TEST(DriverPrint, PageCountFollowsCellsPerPageAndStartOffset) {
  const PageCountCase cases[] = {
      {10, 0, 4, 2, 0, 0, 2},                             // 10 / 8 with a remainder
      {10, 0, 4, 2, 1, CPageFormat::kSetDriverPrint, 2},  // a language asking for the driver
      {10, 0, 4, 2, 1, 0, 5},                             // a language: one row per page
      {8, 0, 4, 2, 0, 0, 1},                              // exactly full
      {7, 1, 2, 2, 0, 0, 2},                              // offset pushes into a second page
      {6, 4, 3, 2, 0, 0, 2},                              // offset of four cells on a 2 x 3 sheet
      {5, 0, 0, 0, 0, 0, 5},                              // no cells: one per page, no division by 0
      {0, 0, 2, 2, 0, 0, 0},                              // nothing to print
  };
  for (const PageCountCase& c : cases) {
    EXPECT_EQ(DriverPageCount(c.labels, c.start_offset, c.rows, c.columns, c.language, c.set), c.pages)
        << c.labels << " labels, offset " << c.start_offset << ", " << c.rows << " x " << c.columns;
  }
}

struct PaperCase {
  int size, orientation, width, height;
  std::int16_t length_field, width_field;  // tenths of a millimetre; 0 when not given
  const char* media;
  const char* orientation_option;
};

TEST(DriverPrint, SettingsBlockAndJobOptionsCarryPaperOrientationAndCopies) {
  const PaperCase cases[] = {
      {dm::kPaperUser, 1, 5000, 3000, 300, 500, "Custom.50x30mm", "3"},
      {dm::kPaperUser, 2, 5000, 3000, 500, 300, "Custom.30x50mm", "4"},
      {dm::kPaperA4, 1, 21000, 29700, 0, 0, "Custom.210x297mm", "3"},
  };
  for (const PaperCase& c : cases) {
    CPageFormat page;
    page.SetDevMode(platform::DevModeBlock::NewHeader());
    page.m_size = c.size;
    page.m_orientation = c.orientation;
    page.m_width = c.width;
    page.m_height = c.height;
    page.m_gcopy = 3;
    PrepareDriverSettings(page);
    const platform::DevModeBlock& block = page.DevMode();
    const std::uint32_t fields = block.ReadU32(dm::kFields).value_or(0);
    EXPECT_EQ(block.ReadI16(dm::kPaperSize), c.size);
    EXPECT_EQ(block.ReadI16(dm::kOrientation), c.orientation);
    EXPECT_EQ(block.ReadI16(dm::kCopies), 3);
    const bool user = c.length_field != 0;
    EXPECT_EQ((fields & (dm::kFieldPaperLength | dm::kFieldPaperWidth)) != 0, user) << c.media;
    if (user) {
      EXPECT_EQ(block.ReadI16(dm::kPaperLength), c.length_field) << c.media;
      EXPECT_EQ(block.ReadI16(dm::kPaperWidth), c.width_field) << c.media;
    }
    const auto options = DriverJobOptions(page, nullptr);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"copies", "3"}, {"orientation-requested", c.orientation_option}, {"media", c.media}};
    EXPECT_EQ(options, expected);
  }
  // The queue's own paper stands for a standard paper code it offers.
  platform::PrintDestination queue;
  queue.media.push_back({"iso_a4_210x297mm", "A4", 21000, 29700, dm::kPaperA4});
  CPageFormat a4;
  EXPECT_EQ(DriverJobOptions(a4, &queue).back().second, "iso_a4_210x297mm");
}

// A driver job asks only for paper the queue has or takes: its paper of
// the page's code, a free size inside its extents, else the smallest paper
// that holds the page either way round; nothing fits is told, naming the
// queue's papers.
TEST(DriverPrint, JobsAskForPaperTheQueueHasOrTakes) {
  const platform::PrintMedia label{"oe_4x6-label_4x6in", "4x6", 10160, 15240, 0};
  const platform::PrintMedia small{"oe_2x3-label_2x3in", "2x3", 5080, 7620, 0};
  const platform::PrintMedia a4{"iso_a4_210x297mm", "A4", 21000, 29700, dm::kPaperA4};
  const platform::PrintMedia letter{"na_letter_8.5x11in", "Letter", 21590, 27940, 1};
  platform::PrintDestination labels;
  labels.name = "labels";
  labels.has_ppd = true;
  labels.media = {label, small};
  platform::PrintDestination roll = labels;
  roll.custom_size = true;
  roll.custom_min_width = 2540;
  roll.custom_min_length = 1270;
  roll.custom_max_width = 10410;
  roll.custom_max_length = 99060;
  platform::PrintDestination office;
  office.name = "office";
  office.has_ppd = true;
  office.media = {letter, a4};
  platform::PrintDestination raw;
  // A driver description that lists no papers and no free sizes tells no
  // more of what the queue takes than a raw queue does.
  platform::PrintDestination bare;
  bare.name = "bare";
  bare.has_ppd = true;
  const struct {
    const char* name;
    const platform::PrintDestination* queue;
    int size, width, height, orientation;
    const char* media;  // empty: nothing fits
    bool larger;
  } cases[] = {
      {"no queue known", nullptr, dm::kPaperUser, 6000, 4000, 1, "Custom.60x40mm", false},
      {"a raw queue", &raw, dm::kPaperUser, 6000, 4000, 1, "Custom.60x40mm", false},
      {"a driver listing no papers", &bare, dm::kPaperUser, 6000, 4000, 1, "Custom.60x40mm", false},
      {"a driver listing no papers, turned", &bare, dm::kPaperUser, 6000, 4000, 2, "Custom.40x60mm", false},
      {"free size", &roll, dm::kPaperUser, 6000, 4000, 1, "Custom.60x40mm", false},
      {"free size turned", &roll, dm::kPaperUser, 6000, 4000, 2, "Custom.40x60mm", false},
      {"wider than the free sizes", &roll, dm::kPaperUser, 12000, 4000, 1, "oe_4x6-label_4x6in", true},
      {"smallest listed that holds it", &labels, dm::kPaperUser, 5000, 3000, 1, "oe_2x3-label_2x3in", true},
      {"held only turned", &labels, dm::kPaperUser, 7000, 5000, 1, "oe_2x3-label_2x3in", true},
      {"exactly 4 x 6", &labels, dm::kPaperUser, 10160, 15240, 1, "oe_4x6-label_4x6in", true},
      {"nothing holds it", &labels, dm::kPaperUser, 15000, 20000, 1, "", false},
      {"too long for the free sizes and the papers", &roll, dm::kPaperUser, 11000, 200000, 1, "", false},
      {"the queue's sheet by its code", &office, 1, 21590, 27940, 1, "na_letter_8.5x11in", false},
      {"A4 on a queue of labels", &labels, dm::kPaperA4, 21000, 29700, 1, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPageFormat page;
    page.m_size = c.size;
    page.m_width = c.width;
    page.m_height = c.height;
    page.m_orientation = c.orientation;
    const DriverPaper paper = ChooseDriverPaper(page, c.queue);
    EXPECT_EQ(paper.fits, *c.media != '\0');
    EXPECT_EQ(paper.media, c.media);
    EXPECT_EQ(paper.larger != nullptr, c.larger);
    const auto options = DriverJobOptions(page, c.queue);
    const bool has_media = std::any_of(options.begin(), options.end(), [&](const auto& option) {
      return option.first == "media" && option.second == c.media;
    });
    EXPECT_EQ(has_media, paper.fits);
  }
  CPageFormat page;
  page.m_size = dm::kPaperUser;
  page.m_width = 15000;
  page.m_height = 20000;
  EXPECT_EQ(NoPaperFitsText(page, labels),
            u"打印机“labels”没有放得下 150 × 200 mm 页面的纸张：它的纸张是 4x6（101.6 × 152.4 mm）、"
            u"2x3（50.8 × 76.2 mm），不接受自定义尺寸");
  EXPECT_EQ(NoPaperFitsText(page, roll).substr(NoPaperFitsText(page, roll).find(u"，自定义")),
            u"，自定义尺寸从 25.4 × 12.7 mm 到 104.1 × 990.6 mm");
}

TEST(DriverPrint, DriverProcessorWritesNoCommandStream) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/driver_cells.mvdx"))));
  // A language no generator serves gets the driver's processor, which
  // refuses the command path rather than reporting an empty job printed.
  doc.m_pageFormat.m_lang = 101;
  CreatePrinterDriver(doc);
  CPrnProcessor* processor = DocumentProcessor(doc);
  ASSERT_NE(dynamic_cast<CGDIPrinter*>(processor), nullptr);
  EXPECT_EQ(PrintDocument(doc, u"file"), KVZ_ERR_PRINT);
  EXPECT_EQ(processor->QueryCapability(kCapColour, 0), 1);
  EXPECT_EQ(processor->QueryCapability(kCapPrintsWithoutLanguage, 0), 0);
}

// Reads the QR code of each cell of a page bitmap drawn from the test
// template (cells 46 x 28 mm from (2, 1) mm, two columns 48 mm apart, rows
// stacked) at 300 dpi; "" for a cell without one.
std::vector<std::string> CellValues(const platform::Bitmap32& page, int rows, int columns) {
  kvztest::GreyImage grey;
  grey.width = page.width();
  grey.height = page.height();
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      grey.pixels.push_back((page.GetPixel(x, y) & 0xFF) < 128 ? 0 : 255);
  constexpr double kDotsPerMm = 300 / 25.4;
  std::vector<std::string> values;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto at = [&](double mm) { return static_cast<int>(mm * kDotsPerMm); };
      const kvztest::GreyImage cell =
          kvztest::CropGrey(grey, at(2 + 48.0 * column), at(1 + 28.0 * row), at(46), at(28));
      values.push_back(kvztest::ZxingDecodeGrey(cell, "QRCode").text);
    }
  }
  return values;
}

TEST(DriverPrint, PageCellsCarryTheirLabelsAndScriptRowAndColumn) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/driver_cells.mvdx"))));
  for (auto& variable : doc.m_variables) {
    variable->m_kind = CVariable::kScript;
    variable->m_scriptpriv =
        u"Function OnGetData()\r\n  OnGetData = V_PAGE & \"-\" & V_ROW & \"-\" & V_COL\r\nEnd Function";
  }
  CLabelFormat& label = doc.m_currentLayer->m_labelFormat;
  label.m_rows = 3;
  label.m_cols = 2;
  doc.m_pageFormat.m_height = 9000;
  doc.m_pageFormat.m_total = 7;
  CreatePrinterDriver(doc);
  const struct {
    bool vertical;
    int start_offset, page;
    // Cells row by row (left to right); "" for an empty cell.
    std::vector<std::string> cells;
  } cases[] = {
      // Across first: V_ROW is the row, V_COL the column.
      {false, 0, 1, {"1-1-1", "1-1-2", "1-2-1", "1-2-2", "1-3-1", "1-3-2"}},
      {false, 0, 2, {"2-1-1", "", "", "", "", ""}},
      // Down the columns first: V_ROW counts the columns of cells and V_COL
      // the place within one (cell 5 gives 2 and 3).
      {true, 0, 1, {"1-1-1", "1-2-1", "1-1-2", "1-2-2", "1-1-3", "1-2-3"}},
      // Four cells left empty at the start.
      {false, 4, 1, {"", "", "", "", "1-3-1", "1-3-2"}},
      {false, 4, 2, {"2-1-1", "2-1-2", "2-2-1", "2-2-2", "2-3-1", ""}},
  };
  for (const auto& c : cases) {
    label.m_vertical = c.vertical ? 1 : 0;
    label.m_startOffset = c.start_offset;
    CPrnProcessor* processor = DocumentProcessor(doc);
    ASSERT_TRUE(processor->BeginPrint(true));
    platform::Bitmap32 page(units::HimetricToDots(10000, 300), units::HimetricToDots(9000, 300));
    page.Fill(platform::Rgb(255, 255, 255));
    {
      platform::DeviceContext dc(page, 300, 300);
      DrawDriverPage(*processor, label, dc, c.page);
      dc.Flush();
    }
    processor->EndPrint();
    EXPECT_EQ(CellValues(page, 3, 2), c.cells)
        << (c.vertical ? "down" : "across") << " offset " << c.start_offset << " page " << c.page;
  }
}

// Cell d of the test template's pages: two columns 50 mm wide, two rows
// 29 mm high (a roll printed through the driver stacks its rows).
struct CellBox {
  int x_mm, y_mm, width_mm, height_mm;
};
constexpr CellBox kCells[] = {{0, 0, 50, 29}, {50, 0, 50, 29}, {0, 29, 50, 31}, {50, 29, 50, 31}};
constexpr int kRenderDpi = 300;
constexpr double kMmPerInch = 25.4;
constexpr int kFirstSerial = 98;

int MmToPixels(int mm) {
  return static_cast<int>(std::lround(mm * kRenderDpi / kMmPerInch));
}

TEST(DriverPrint, TwoColumnJobReachesQueueAsPdfWithEveryCellReadable) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  kvztest::LoopbackListener listener;
  ASSERT_TRUE(listener.listening());
  ASSERT_TRUE(server.AddQueue("drv_pdf", listener.uri(), "", {"printer-resolution-default=300dpi"}))
      << server.error();
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();

  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/driver_cells.mvdx"))));
  ASSERT_EQ(SetPrinterName(doc, u"drv_pdf"), KVZ_OK);
  ASSERT_EQ(doc.m_pageFormat.m_lang, 0);
  doc.m_pageFormat.m_gcopy = 2;
  // One empty cell first: six labels fill cells 1 to 3 of the first page
  // and 0 to 2 of the second.
  doc.m_currentLayer->m_labelFormat.m_startOffset = 1;
  ASSERT_EQ(PrintDocument(doc, nullptr), KVZ_OK) << server.LogTail();
  EXPECT_EQ(doc.m_pageFormat.m_pageCount, 2);

  ASSERT_TRUE(listener.WaitForConnections(1, kvztest::kLoadedMachineWait)) << server.LogTail();
  const std::string received = listener.Received().front();
  ASSERT_TRUE(received.starts_with("%PDF")) << received.substr(0, 64);
  const std::string folder = kvztest::MakeTempDir("drvpdf");
  // The raw queue sends the copies one after the other; the first is read.
  const std::string pdf_path = folder + "/job.pdf";
  ASSERT_TRUE(kvztest::WriteFileBytes(pdf_path, received.substr(0, received.find("%%EOF") + 5)));

  const kvztest::PdfFacts facts = kvztest::ReadPdfFacts(pdf_path, folder);
  ASSERT_TRUE(facts.read) << facts.report;
  EXPECT_EQ(facts.pages, 2);
  // 100 x 60 mm in points.
  EXPECT_NEAR(facts.width_pt, 100 * 72 / kMmPerInch, 0.5) << facts.report;
  EXPECT_NEAR(facts.height_pt, 60 * 72 / kMmPerInch, 0.5) << facts.report;

  const int labels_on_page[2][4] = {{-1, 0, 1, 2}, {3, 4, 5, -1}};
  for (int page = 1; page <= 2; ++page) {
    const kvztest::GreyImage image = kvztest::RenderPdfPage(pdf_path, page, kRenderDpi, folder);
    ASSERT_GT(image.width, 0) << "page " << page;
    for (int d = 0; d < 4; ++d) {
      const CellBox& box = kCells[d];
      const kvztest::GreyImage cell = kvztest::CropGrey(image, MmToPixels(box.x_mm), MmToPixels(box.y_mm),
                                                        MmToPixels(box.width_mm), MmToPixels(box.height_mm));
      const int label = labels_on_page[page - 1][d];
      const kvztest::DecodedSymbol linear = kvztest::ZxingDecodeGrey(cell, "Code128");
      const kvztest::DecodedSymbol qr = kvztest::ZxingDecodeGrey(cell, "QRCode");
      if (label < 0) {
        EXPECT_FALSE(linear.found || qr.found) << "page " << page << " cell " << d << " should be empty";
        continue;
      }
      const std::string value = std::to_string(kFirstSerial + label);
      EXPECT_EQ(linear.text, value) << "page " << page << " cell " << d;
      EXPECT_EQ(qr.text, value) << "page " << page << " cell " << d;
    }
  }

  std::vector<kvztest::CupsJobInfo> jobs = server.Jobs("drv_pdf");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs.back().title, "MirovadDocument");
  EXPECT_EQ(server.JobAttribute(jobs.back().id, "copies"), "2");
  EXPECT_EQ(server.JobAttribute(jobs.back().id, "document-format"), "application/pdf");

  // A queue that vanished fails the print instead of reporting it done.
  ASSERT_TRUE(server.RemoveQueue("drv_pdf"));
  EXPECT_EQ(PrintDocument(doc, nullptr), KVZ_ERR_PRINT);
}

// What is wrong with a PDF's cross-reference table, which the readers a
// test renders with rebuild without a word when it is wrong (a printer's
// may not): startxref must name the table, and each entry the place where
// its object starts. Empty when nothing is.
std::string CrossReferenceFault(const std::string& pdf) {
  const std::size_t start = pdf.rfind("startxref\n");
  if (start == std::string::npos) return "no startxref";
  const std::size_t table = std::stoull(pdf.substr(start + 10));
  if (pdf.compare(table, 5, "xref\n") != 0) return "startxref names no table";
  std::istringstream lines(pdf.substr(table + 5));
  std::size_t first = 0, count = 0;
  lines >> first >> count;
  std::string line;
  std::getline(lines, line);
  for (std::size_t n = first; n < first + count; ++n) {
    if (!std::getline(lines, line) || line.size() != 19)
      return "entry " + std::to_string(n) + " is not 20 bytes";
    if (line.ends_with(" f ")) continue;
    const std::size_t at = std::stoull(line.substr(0, 10));
    if (pdf.compare(at, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj") != 0)
      return "object " + std::to_string(n) + " is not where its entry says";
  }
  return {};
}

}  // namespace

TEST(DriverPrint, PagesLeaveAsTheyAreDrawn) {
  // A long job's page description reaches its writer in blocks while
  // pages are still being added, never gathered whole: the first bytes go
  // out with the first pages, and no block is larger than a block and a
  // page.
  constexpr int kPages = 60;
  std::vector<std::size_t> blocks;
  std::vector<int> pages_when_written;
  int added = 0;
  std::string pdf;
  CPdfPageStream stream(10000, 7000, [&](std::string_view bytes) {
    blocks.push_back(bytes.size());
    pages_when_written.push_back(added);
    pdf.append(bytes);
    return true;
  });
  std::size_t largest_page = 0;
  std::uint32_t seed = 1;
  for (int n = 0; n < kPages; ++n) {
    // Pages that do not compress away: dots at random.
    platform::Bitmap32 bitmap(799, 559);
    bitmap.Fill(platform::Rgb(255, 255, 255));
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 3 == 0) bitmap.SetPixel(x, y, 0);
      }
    }
    const std::size_t before = stream.written();
    ASSERT_TRUE(stream.AddPage(bitmap, 203, 203));
    ++added;
    largest_page = std::max(largest_page, stream.written() - before);
  }
  ASSERT_TRUE(stream.Finish());
  ASSERT_GE(blocks.size(), 2u);
  // Each page is larger than a block: the first block leaves with the
  // first pages.
  EXPECT_LE(pages_when_written.front(), 2) << "nothing left before page " << pages_when_written.front();
  for (std::size_t size : blocks) EXPECT_LE(size, CPdfPageStream::kBlockSize + largest_page + 4096);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  EXPECT_EQ(CrossReferenceFault(pdf), "");
  // A writer that stops taking bytes ends the document as a failure.
  CPdfPageStream refused(10000, 7000, [](std::string_view) { return false; });
  platform::Bitmap32 bitmap(799, 559);
  bool ok = true;
  for (int n = 0; n < kPages && ok; ++n) ok = refused.AddPage(bitmap, 203, 203);
  EXPECT_FALSE(ok && refused.Finish());
}

// A page that stayed one bit deep is laid on the PDF page as black through
// a one-bit mask, a colour page as its image: rendered by poppler, a page
// drawn both ways gives the same ink and paper. poppler places an image's
// pixel edges and a mask's by its own rounding, which may differ by one
// pixel at the page's edges: every pixel of one rendering must have its
// class (ink or paper) in the other within one pixel, and the two must
// hold nearly the same ink.
TEST(DriverPrint, OneBitPagesRenderAsTheirColourPages) {
  constexpr int kWidth = 401, kHeight = 237, kDpi = 203;
  auto draw = [](platform::DeviceContext& dc) {
    dc.SelectPen(platform::Pen::Solid(3, platform::Rgb(0, 0, 0)));
    dc.SelectBrush(platform::Brush::Null());
    dc.Rectangle(4, 4, kWidth - 4, kHeight - 4);
    dc.SelectFont(platform::Font::Create({.height = -40, .faceName = u"Liberation Sans"}));
    dc.SetBkMode(platform::kTransparent);
    dc.TextOut(20, 20, u"SAMPLE 1234");
    for (int x = 20; x < 300; x += 6) dc.FillSolidRect({x, 120, x + (x % 4 == 0 ? 2 : 4), 200}, 0);
  };
  platform::PrintPage page(kWidth, kHeight);
  {
    platform::DeviceContext dc(page, kDpi, kDpi);
    draw(dc);
  }
  ASSERT_FALSE(page.colour());
  platform::Bitmap32 bitmap(kWidth, kHeight, platform::Rgb(255, 255, 255));
  {
    platform::DeviceContext dc(bitmap, kDpi, kDpi);
    draw(dc);
  }
  const std::string folder = kvztest::MakeTempDir("drvbits");
  std::string pdfs[2];
  for (int k = 0; k < 2; ++k) {
    CPdfPageStream stream(kWidth * 2540 / kDpi, kHeight * 2540 / kDpi, [&](std::string_view bytes) {
      pdfs[k].append(bytes);
      return true;
    });
    ASSERT_TRUE(k == 0 ? stream.AddPage(page, kDpi, kDpi) : stream.AddPage(bitmap, kDpi, kDpi));
    ASSERT_TRUE(stream.Finish());
  }
  kvztest::GreyImage images[2];
  for (int k = 0; k < 2; ++k) {
    const std::string path = folder + (k == 0 ? "/bits.pdf" : "/colour.pdf");
    ASSERT_TRUE(kvztest::WriteFileBytes(path, pdfs[k]));
    images[k] = kvztest::RenderPdfPage(path, 1, kDpi, folder);
    ASSERT_GT(images[k].width, 0) << path;
  }
  ASSERT_EQ(images[0].width, images[1].width);
  ASSERT_EQ(images[0].height, images[1].height);
  const int w = images[0].width, h = images[0].height;
  auto inkAt = [&](int k, int x, int y) {
    return images[k].pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                            static_cast<std::size_t>(x)] < 128;
  };
  int unmatched = 0, ink[2] = {0, 0};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < 2; ++k) {
        const bool here = inkAt(k, x, y);
        ink[k] += here;
        bool found = false;
        for (int v = std::max(y - 1, 0); v <= std::min(y + 1, h - 1) && !found; ++v)
          for (int u = std::max(x - 1, 0); u <= std::min(x + 1, w - 1) && !found; ++u)
            found = inkAt(1 - k, u, v) == here;
        unmatched += !found;
      }
    }
  }
  EXPECT_EQ(unmatched, 0);
  EXPECT_GT(ink[0], 5000);
  EXPECT_NEAR(ink[0], ink[1], ink[1] / 20);
}

// A driver job draws every page it holds: 2^31-1 copies of one label drew
// PDF pages without end. A job of more pages than a driver job holds is
// refused at once with its reason, before a spool job or the output file
// is opened; a job within the bound prints.
TEST(DriverPrint, AJobOfMorePagesThanADriverJobHoldsIsRefusedWithItsReason) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  kvztest::LoopbackListener listener;
  ASSERT_TRUE(listener.listening());
  ASSERT_TRUE(server.AddQueue("drv_bound", listener.uri(), "", {})) << server.error();
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();

  // The fixture's sheet has four cells a page.
  constexpr int kCells = 4;
  const struct {
    int total, copies;
    bool toFile;
    bool refused;
  } cases[] = {
      {1, INT_MAX, false, true},
      {1, INT_MAX, true, true},
      {INT_MAX, 1, true, true},
      {INT_MAX, INT_MAX, true, true},
      {kMaxDriverPages, kCells + 1, true, true},
      {kMaxDriverPages * kCells + 1, 1, true, true},
      {3, 2, true, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.total) + " labels x " + std::to_string(c.copies) + " copies" +
                             (c.toFile ? " to the output file" : " to a queue");
    SCOPED_TRACE(what);
    CMVDocument doc;
    ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/driver_cells.mvdx"))));
    ASSERT_EQ(SetPrinterName(doc, u"drv_bound"), KVZ_OK);
    ASSERT_EQ(doc.m_pageFormat.m_lang, 0);
    doc.m_pageFormat.m_total = c.total;
    doc.m_pageFormat.m_copy = c.copies;
    std::remove(CPrinter::OutputFilePath().c_str());
    const std::size_t jobsBefore = server.Jobs("drv_bound").size();
    int result = KVZ_OK;
    {
      kvztest::HangGuard guard("driver job of " + what, std::chrono::seconds(60));
      result = PrintDocument(doc, c.toFile ? u"file" : nullptr);
    }
    const platform::UString reason = DocumentProcessor(doc)->refused_value();
    if (!c.refused) {
      EXPECT_EQ(result, KVZ_OK);
      EXPECT_TRUE(reason.empty()) << platform::ToUtf8(reason);
      EXPECT_EQ(doc.m_pageFormat.m_pageCount, 2);
      EXPECT_TRUE(kvztest::ReadFileBytes(CPrinter::OutputFilePath()).starts_with("%PDF"));
      continue;
    }
    EXPECT_EQ(result, KVZ_ERR_PRINT);
    // A job of more labels than a print counts is refused for its total
    // before its pages are counted; any other names its pages.
    const long long labels = static_cast<long long>(c.total) * c.copies;
    const std::string said =
        labels > INT_MAX ? " = " + std::to_string(labels) : std::to_string((labels + kCells - 1) / kCells);
    EXPECT_NE(platform::ToUtf8(reason).find(said), std::string::npos) << platform::ToUtf8(reason);
    EXPECT_FALSE(std::filesystem::exists(CPrinter::OutputFilePath()));
    EXPECT_EQ(server.Jobs("drv_bound").size(), jobsBefore);
  }
  EXPECT_EQ(listener.Received().size(), 0u);
  ASSERT_TRUE(server.RemoveQueue("drv_bound"));
}
