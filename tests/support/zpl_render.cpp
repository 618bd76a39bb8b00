#include "tests/support/zpl_render.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace kvztest {

namespace {

std::string ToolsDir() {
  return kvztest::SourcePath("tests/tools");
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool ReadPng(const std::string& path, GreyImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_GRAY;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.assign(PNG_IMAGE_SIZE(png), 255);
  png_color background{255, 255, 255};
  if (!png_image_finish_read(&png, &background, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace

std::string MissingZplRenderer() {
  if (RunShell("node --version >/dev/null 2>&1", nullptr) != 0) return "Node.js is not installed";
  if (!Exists(ToolsDir() + "/node_modules/zpl-renderer-js/package.json")) {
    return "zpl-renderer-js is not installed in tests/tools (run scripts/setup)";
  }
  return {};
}

std::vector<GreyImage> RenderZpl(const std::string& zpl, double width_mm, double height_mm, int dots_per_mm) {
  std::vector<GreyImage> images;
  const std::string dir = MakeTempDir("zpl");
  if (!WriteFileBytes(dir + "/job.zpl", zpl)) return images;
  char size[96];
  std::snprintf(size, sizeof size, " %g %g %d", width_mm, height_mm, dots_per_mm);
  std::string out;
  if (RunShell("node '" + ToolsDir() + "/zpl_render.cjs' '" + dir + "/job.zpl' '" + dir + "/label'" + size,
               &out) != 0) {
    return images;
  }
  const int count = std::atoi(out.c_str());
  for (int i = 0; i < count; ++i) {
    GreyImage image;
    if (!ReadPng(dir + "/label-" + std::to_string(i) + ".png", image)) return {};
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<FoundCode> DecodeAllCodes(const GreyImage& image) {
  std::vector<FoundCode> found;
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  ZXing::Results results =
      ZXing::ReadBarcodes({image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum}, hints);
  for (const ZXing::Result& r : results) {
    if (!r.isValid()) continue;
    FoundCode code;
    code.format = ZXing::ToString(r.format());
    code.text = r.text();
    code.left = std::min({r.position().topLeft().x, r.position().bottomLeft().x, r.position().topRight().x,
                          r.position().bottomRight().x});
    code.top = std::min({r.position().topLeft().y, r.position().bottomLeft().y, r.position().topRight().y,
                         r.position().bottomRight().y});
    found.push_back(std::move(code));
  }
  return found;
}

}  // namespace kvztest
