// Looking into PDF jobs with poppler's tools: pdfinfo for the pages and
// their size, pdftocairo for a grey rendering of one page.
#pragma once

#include <string>

#include "tests/support/zxing_decode.h"

namespace kvztest {

struct PdfFacts {
  bool read = false;  // pdfinfo ran and named the pages
  int pages = 0;
  double width_pt = 0;  // the first page's size in points
  double height_pt = 0;
  std::string report;  // pdfinfo's whole output, for failure messages
};

// What pdfinfo tells of the PDF file; its output goes to a file in folder.
PdfFacts ReadPdfFacts(const std::string& pdf, const std::string& folder);

// Page `page` (from 1) rendered in grey at dpi dots per inch by poppler's
// cairo renderer; empty when pdftocairo failed. Its files go into folder.
GreyImage RenderPdfPage(const std::string& pdf, int page, int dpi, const std::string& folder);

}  // namespace kvztest
