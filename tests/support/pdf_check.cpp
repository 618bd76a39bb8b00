#include "tests/support/pdf_check.h"

#include <cstdio>
#include <sstream>

#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace kvztest {

PdfFacts ReadPdfFacts(const std::string& pdf, const std::string& folder) {
  PdfFacts facts;
  if (RunProgram("pdfinfo", {pdf}, folder + "/pdfinfo.out", &facts.report) != 0) return facts;
  std::istringstream lines(facts.report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("Pages:")) {
      facts.pages = std::atoi(line.c_str() + 6);
      facts.read = true;
    } else if (line.starts_with("Page size:")) {
      std::sscanf(line.c_str() + 10, " %lf x %lf", &facts.width_pt, &facts.height_pt);
    }
  }
  return facts;
}

GreyImage RenderPdfPage(const std::string& pdf, int page, int dpi, const std::string& folder) {
  GreyImage image;
  const std::string stem = folder + "/page" + std::to_string(page);
  const std::string number = std::to_string(page);
  if (RunProgram("pdftoppm",
                 {"-gray", "-r", std::to_string(dpi), "-f", number, "-l", number, "-singlefile", pdf, stem},
                 folder + "/pdftoppm.out", nullptr) != 0)
    return image;
  // A binary PGM: "P5", width, height, maximum, one whitespace, the bytes.
  const std::string bytes = ReadFileBytes(stem + ".pgm");
  std::istringstream header(bytes);
  std::string magic;
  int maximum = 0;
  header >> magic >> image.width >> image.height >> maximum;
  if (magic != "P5" || maximum != 255 || image.width <= 0 || image.height <= 0) return {};
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height;
  if (bytes.size() < start + size) return {};
  image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                      bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return image;
}

}  // namespace kvztest
