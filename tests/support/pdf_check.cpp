#include "tests/support/pdf_check.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "tests/support/child_program.h"
#include "tests/support/png_decode.h"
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
  // pdftocairo rather than pdftoppm: on a page whose height is no whole
  // number of pixels (a 40 mm label at 203 dpi is 319.69), pdftoppm draws
  // everything a row higher than the page has it; cairo, like Ghostscript,
  // keeps the rows where they are.
  if (RunProgram(
          "pdftocairo",
          {"-png", "-gray", "-r", std::to_string(dpi), "-f", number, "-l", number, "-singlefile", pdf, stem},
          folder + "/pdftocairo.out", nullptr) != 0)
    return image;
  const std::string bytes = ReadFileBytes(stem + ".png");
  cairo_surface_t* surface = DecodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (surface == nullptr) return image;
  // A grey PNG reads as RGB24: the blue byte of each pixel is its grey.
  if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) {
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < image.width; ++x)
        image.pixels[static_cast<std::size_t>(y) * image.width + x] =
            static_cast<unsigned char>(row[x] & 0xFF);
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace kvztest
