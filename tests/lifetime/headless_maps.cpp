// An outside program without a window that loads the engine library at run
// time, opens a template and prints it to the output file: the large
// libraries it has no use for must not be mapped (Qt, which the engine's
// dialogs need, and GraphicsMagick, whose decoder needs it; both are
// modules opened on first use). Then it draws a template with a
// PNG picture, which needs the decoder: GraphicsMagick is mapped and the
// picture drawn.
// Usage: headless_maps LIBRARY TEMPLATE PICTURE_TEMPLATE PICTURE
// (run with MIROVAD_HOME set to a folder of its own; exit 0 when all holds)
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/api/korvane.h"
#include "tests/lifetime/process_maps.h"

namespace {

using OpenFn = int (*)(const char*, int*);
using PrintLabelsFn = int (*)(const char*, const char*, const char*, const char*, int, int, int);
using ThumbnailFn = int (*)(int, int, int, std::string&);
using OutputLabelFn = int (*)(int, int, int);

constexpr int kThumbnailSize = 200;
constexpr const char* kGraphicsMagick = "libGraphicsMagick";
constexpr const char* kQt = "libQt6";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s LIBRARY TEMPLATE PICTURE_TEMPLATE PICTURE\n", argv[0]);
    return 2;
  }
  const char* home = std::getenv("MIROVAD_HOME");
  if (home == nullptr) return Fail("MIROVAD_HOME is not set");
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(dlerror());
  if (Mapped(kGraphicsMagick)) return Fail("GraphicsMagick is mapped by loading the library");
  if (Mapped(kQt)) return Fail("Qt is mapped by loading the library");
  auto open = reinterpret_cast<OpenFn>(dlsym(library, "KVZOpenDocumentA"));
  auto print = reinterpret_cast<PrintLabelsFn>(dlsym(library, "KVZPrintLabelsA"));
  auto thumbnail = reinterpret_cast<ThumbnailFn>(dlsym(library, "KVZGetThumbnailXMLA"));
  auto output_label = reinterpret_cast<OutputLabelFn>(dlsym(library, "KVZOutputLabel"));
  if (!open || !print || !thumbnail || !output_label) return Fail("an export is missing");

  if (print("file", argv[2], "", "", 1, 1, 0) != KVZ_OK) return Fail("cannot print to the output file");
  std::error_code ec;
  const std::filesystem::path out = std::filesystem::path(home) / "desktop" / "OutFile.txt";
  if (std::filesystem::file_size(out, ec) == 0 || ec) return Fail("the output file is empty");
  if (Mapped(kGraphicsMagick))
    return Fail("GraphicsMagick is mapped by printing a template without pictures");

  // The picture lies beside its template.
  const std::filesystem::path staged = std::filesystem::path(home) / "staged";
  std::filesystem::create_directories(staged);
  const std::filesystem::path picture_template = staged / std::filesystem::path(argv[3]).filename();
  std::filesystem::copy_file(argv[3], picture_template, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(argv[4], staged / std::filesystem::path(argv[4]).filename(),
                             std::filesystem::copy_options::overwrite_existing);
  int picture = 0;
  if (open(picture_template.c_str(), &picture) != KVZ_OK) return Fail("cannot open the picture template");
  std::string png;
  if (thumbnail(picture, kThumbnailSize, kThumbnailSize, png) != KVZ_TRUE || png.empty()) {
    return Fail("no thumbnail of the picture template");
  }
  if (!Mapped(kGraphicsMagick)) return Fail("GraphicsMagick is not mapped after drawing a PNG picture");
  if (Mapped(kQt)) return Fail("Qt is mapped by drawing a picture");
  return 0;
}
