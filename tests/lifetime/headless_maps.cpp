// An outside program without a window that loads the engine library at run
// time and uses one feature after the other, checking after each which
// large libraries the process maps. Loading the library and printing a
// template to the output file map none of them: not Qt (the engine's
// dialogs), GraphicsMagick (its picture decoder), the workbook libraries,
// unixODBC, libcurl (the web service) or SQLite (the template store), each
// a module opened on first use. Then each comes with its feature and not
// before: GraphicsMagick when a PNG picture is drawn, the workbook
// libraries when a template bound to a workbook opens, unixODBC for one
// bound to an ODBC table, libcurl when a shared template is asked of the
// service, SQLite when a public template is looked up in the store. Qt never
// comes.
// Usage: headless_maps LIBRARY TEMPLATE PICTURE_TEMPLATE PICTURE BOUND_TEMPLATE WORKBOOK
// (run with MIROVAD_HOME set to a folder of its own; exit 0 when all
// holds)
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/api/korvane.h"
#include "tests/lifetime/feature_uses.h"
#include "tests/lifetime/process_maps.h"

namespace {

constexpr int kThumbnailSize = 200;

// The steps, in the order they run.
enum Step { kLoad, kPrint, kPicture, kWorkbook, kOdbc, kSharedTemplate, kPublicTemplate, kNever };
constexpr const char* kStepNames[] = {"loading the library",
                                      "printing a template",
                                      "drawing a PNG picture",
                                      "opening a template bound to a workbook",
                                      "opening a template bound to an ODBC table",
                                      "asking the service for a shared template",
                                      "looking a public template up in the store"};

// A library, by a part of its file name, and the step that first maps it.
struct Library {
  const char* name;
  Step first;
};
constexpr Library kLibraries[] = {
    {"libQt6", kNever},
    {"libGraphicsMagick", kPicture},
    {"libmirovad-graphicsmagick.so", kPicture},
    {"libkorvane-workbooks.so", kWorkbook},
    {"libzip.so", kWorkbook},
    {"libfreexl.so", kWorkbook},
    {"libxlsxwriter.so", kWorkbook},
    {"libkorvane-odbc.so", kOdbc},
    {"libodbc.so", kOdbc},
    {"libkorvane-web.so", kSharedTemplate},
    {"libcurl.so", kSharedTemplate},
    {"libkorvane-sqlite.so", kPublicTemplate},
    {"libsqlite3.so", kPublicTemplate},
};

// Checks every library after `step`: mapped exactly when its feature has
// been used. Reports the first that is not so.
bool MapsWhatWasUsed(Step step) {
  for (const Library& library : kLibraries) {
    const bool expected = library.first <= step;
    if (Mapped(library.name) != expected) {
      std::fprintf(stderr, "%s is %s after %s\n", library.name, expected ? "not mapped" : "mapped",
                   kStepNames[step]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s LIBRARY TEMPLATE PICTURE_TEMPLATE PICTURE BOUND_TEMPLATE WORKBOOK\n",
                 argv[0]);
    return 2;
  }
  const char* home = std::getenv("MIROVAD_HOME");
  if (home == nullptr) return Fail("MIROVAD_HOME is not set");
  if (!WriteUnansweredServiceProfile()) return Fail("cannot write the profile");
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(dlerror());
  EngineExports engine;
  if (!engine.Find(library)) return Fail("an export is missing");

  // The picture lies beside its template.
  const std::filesystem::path staged = std::filesystem::path(home) / "staged";
  std::filesystem::create_directories(staged);
  const std::filesystem::path picture_template = staged / std::filesystem::path(argv[3]).filename();
  std::filesystem::copy_file(argv[3], picture_template, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(argv[4], staged / std::filesystem::path(argv[4]).filename(),
                             std::filesystem::copy_options::overwrite_existing);

  // The workbook connection's definition, which tells why its data did not
  // load.
  std::string definition;
  // Each step's work; a reason when it failed.
  const std::function<const char*()> steps[] = {
      [] { return nullptr; },
      [&]() -> const char* {
        if (engine.print_labels("file", argv[2], "", "", 1, 1, 0) != KVZ_OK)
          return "cannot print to the output file";
        std::error_code ec;
        const std::filesystem::path out = std::filesystem::path(home) / "desktop" / "OutFile.txt";
        return std::filesystem::file_size(out, ec) == 0 || ec ? "the output file is empty" : nullptr;
      },
      [&]() -> const char* {
        int picture = 0;
        if (engine.open(picture_template.c_str(), &picture) != KVZ_OK)
          return "cannot open the picture template";
        std::string png;
        const bool drawn = engine.thumbnail(picture, kThumbnailSize, kThumbnailSize, png) == KVZ_TRUE;
        engine.close(picture);
        return drawn && !png.empty() ? nullptr : "no thumbnail of the picture template";
      },
      [&]() -> const char* {
        if (OpenWorkbookBound(engine, argv[5], argv[6], &definition) != KVZ_OK)
          return "cannot open the template bound to a workbook";
        return definition.find("loaderror") == std::string::npos ? nullptr : definition.c_str();
      },
      [&]() -> const char* {
        return OpenOdbcBound(engine, argv[5]) == KVZ_OK ? nullptr : "cannot open the template bound to ODBC";
      },
      // Nothing answers: the shared template does not open.
      [&]() -> const char* {
        return OpenByAddress(engine, 1) == KVZ_ERR_OPEN ? nullptr
                                                        : "a shared template opened without a service";
      },
      // Neither the store nor the service has it.
      [&]() -> const char* {
        return OpenByAddress(engine, 2) == KVZ_ERR_OPEN ? nullptr : "a public template opened from nowhere";
      },
  };
  static_assert(std::size(steps) == kNever && std::size(kStepNames) == kNever);
  for (int step = kLoad; step < kNever; ++step) {
    if (const char* failure = steps[step]()) {
      std::fprintf(stderr, "%s: %s\n", kStepNames[step], failure);
      return 1;
    }
    if (!MapsWhatWasUsed(static_cast<Step>(step))) return 1;
  }
  return 0;
}
