// A label grid of absurd rows and columns, as a hostile template would
// give it: the grid is bounded when the template is read, and every print
// path (each label language's label loop and the driver's page of cells)
// leaves its cells once the last label is out, so the two labels of such a
// template print rather than the print walking billions of empty cells.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/format/label_format.h"
#include "engine/objects/label_layer.h"
#include "engine/print/printer.h"
#include "engine/printers/known_drivers.h"
#include "tests/support/hang_guard.h"
#include "tests/support/pdf_check.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/required_tool.h"
#include "tests/support/roll_template.h"
#include "tests/support/test_env.h"

namespace {

struct Grid {
  int rows;
  int cols;
};

// Every label language the engine writes, and the driver (no language).
constexpr int kTargets[] = {printer_language::kZpl, printer_language::kTspl, printer_language::kTpcl,
                            printer_language::kEpl, printer_language::kPplb, printer_language::kGpr,
                            printer_language::kNone};

// The grid's template in a language: a box on every label; with `counted`,
// also a barcode of a serial that counts printed labels, which every
// language writes label by label; on a sheet, or a roll.
std::string GridTemplate(int language, const Grid& grid, bool counted, bool sheet) {
  kvztest::RollTemplate parts;
  parts.language = language;
  parts.objects =
      R"(<drawobj type="drawrect" id="1" name="" left="100" top="100" right="4900" bottom="2900" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0"><rect type="rect" linewidth="50" linecolor="0,0,0" /></drawobj>)";
  if (counted) {
    parts.objects +=
        R"(<drawobj type="drawbarcode" id="2" name="" left="400" top="600" right="4600" bottom="2400" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">
<barcode btype="1" barwidth="1000" charextra="0" gapwidth="0" radio="300" wide="300" reduction="0" high="800" readable="0" ralign="2" rcolgap="0" readx="0" ready="0" templet="0" templtestr="" />
<font facename="Arial" style="0" charset="1" height="900" width="0" italic="0" steikeout="0" underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />
</drawobj>)";
    parts.links = ":2,1";
    parts.variables =
        R"(<variable type="serial" id="1" name="S" shareid="S" data="MTAwMA==" serialtype="0" serialstep="1" serialrepeat="1" serealreptype="1" serealreset="0" serealchars="" serealupper="" sereallower="" serealfield="" serealsrc="0" databasefield="" keyboardprompt="" datatimetype="0" datatimeoffect="0" datatimeformat="" usertc="0" rtctype="0" scripttext="" scriptpriv=""><limit filled="left" fillchar="0" cutout="right" /><cut /></variable>)";
  }
  std::string xml = kvztest::RollTemplateXml(parts);
  const std::string one_cell = R"(rows="1" cols="1")";
  xml.replace(xml.find(one_cell), one_cell.size(),
              "rows=\"" + std::to_string(grid.rows) + "\" cols=\"" + std::to_string(grid.cols) + "\"");
  if (sheet) {
    const std::string roll = R"(syslabel="0" type="0")";
    xml.replace(xml.find(roll), roll.size(), R"(syslabel="0" type="1")");
  }
  return xml;
}

}  // namespace

TEST(LabelGrid, AbsurdGridIsBoundedWhenRead) {
  GetGlobalInfo().Init();
  const Grid grids[] = {{INT_MAX, INT_MAX}, {kMaxGridLines + 1, 3}, {3, kMaxGridLines}, {0, -5}};
  const std::string folder = kvztest::MakeTempDir("grid");
  for (const Grid& grid : grids) {
    SCOPED_TRACE(std::to_string(grid.rows) + " x " + std::to_string(grid.cols));
    const std::string path = folder + "/read.mvdx";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, GridTemplate(printer_language::kZpl, grid, false, false)));
    CMVDocument doc;
    ASSERT_TRUE(doc.Open(platform::FromUtf8(path)));
    ASSERT_NE(doc.m_currentLayer, nullptr);
    const CLabelFormat& label = doc.m_currentLayer->m_labelFormat;
    // Counts below one read as they are (they count as one cell).
    EXPECT_EQ(label.m_rows, std::min(grid.rows, kMaxGridLines));
    EXPECT_EQ(label.m_cols, std::min(grid.cols, kMaxGridLines));
  }
}

// Two labels of each grid in every language and through the driver. The
// guard only turns a print that walks the cells into a failure; a bounded
// print takes a moment.
TEST(LabelGrid, TwoLabelsOfAnAbsurdGridPrintInEveryLanguageAndTheDriver) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("pdfinfo", "-v"));
  // No printer of earlier tests settles the templates' page: each prints
  // as its language and flags say.
  const kvztest::ScopedPrinterCatalogue catalogue;
  const Grid grids[] = {{INT_MAX, INT_MAX}, {INT_MAX, 1}, {1, INT_MAX}, {20000, 20000}};
  const std::string folder = kvztest::MakeTempDir("grid");
  for (const int language : kTargets) {
    for (const Grid& grid : grids) {
      for (const int kind : {0, 1, 2}) {
        // A roll of constant labels, a roll of counted labels, a sheet.
        const bool counted = kind == 1;
        const bool sheet = kind == 2;
        const std::string what = "language " + std::to_string(language) + ", " + std::to_string(grid.rows) +
                                 " x " + std::to_string(grid.cols) + (counted ? ", counted" : "") +
                                 (sheet ? ", sheet" : "");
        SCOPED_TRACE(what);
        const std::string path = folder + "/grid.mvdx";
        ASSERT_TRUE(kvztest::WriteFileBytes(path, GridTemplate(language, grid, counted, sheet)));
        std::remove(CPrinter::OutputFilePath().c_str());
        {
          kvztest::HangGuard guard("printing 2 labels, " + what, std::chrono::seconds(120));
          ASSERT_EQ(KVZPrintLabelsA("file", path.c_str(), nullptr, nullptr, 2, 1, 0), KVZ_OK);
        }
        const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
        ASSERT_FALSE(job.empty());
        if (language == printer_language::kNone) {
          // Both labels stand on the one page of cells.
          const kvztest::PdfFacts facts = kvztest::ReadPdfFacts(CPrinter::OutputFilePath(), folder);
          ASSERT_TRUE(facts.read) << facts.report;
          EXPECT_EQ(facts.pages, 1) << facts.report;
        }
      }
    }
  }
}
