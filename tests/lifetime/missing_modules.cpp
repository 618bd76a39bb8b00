// An outside program that loads a copy of the engine library and its
// platform library from a folder without the modules they open on first
// use (an installation that lost them): every feature that needs one fails
// with its reason, and nothing crashes. A template bound to a workbook
// still opens, its definition saying that the workbook module cannot be
// loaded; one bound to an ODBC table opens without its data; template
// addresses the service or the store would answer do not open.
// Usage: missing_modules PLATFORM_LIBRARY LIBRARY TEMPLATE BOUND_TEMPLATE WORKBOOK
// (run with MIROVAD_HOME set to a folder of its own; exit 0 when all
// holds)
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/api/korvane.h"
#include "tests/lifetime/feature_uses.h"
#include "tests/lifetime/process_maps.h"

namespace {

// The libraries the missing modules would have brought.
constexpr const char* kModuleLibraries[] = {"libzip.so", "libodbc.so", "libcurl.so", "libsqlite3.so"};

// Copies a library into `folder` under the name its dependents ask for;
// the copy's path, empty when it cannot be copied.
std::string CopyLibrary(const char* library, const std::filesystem::path& folder) {
  const std::filesystem::path source = std::filesystem::canonical(library);
  std::string name = source.filename().string();
  // libX.so.5.21.0 is asked for as libX.so.5.
  const size_t major = name.find(".so.");
  if (major != std::string::npos) name = name.substr(0, name.find('.', major + 4));
  std::error_code ec;
  std::filesystem::copy_file(source, folder / name, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? std::string() : (folder / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PLATFORM_LIBRARY LIBRARY TEMPLATE BOUND_TEMPLATE WORKBOOK\n", argv[0]);
    return 2;
  }
  const char* home = std::getenv("MIROVAD_HOME");
  if (home == nullptr) return Fail("MIROVAD_HOME is not set");
  if (!WriteUnansweredServiceProfile()) return Fail("cannot write the profile");
  const std::filesystem::path folder = std::filesystem::path(home) / "lib";
  std::filesystem::create_directories(folder);
  const std::string platform = CopyLibrary(argv[1], folder);
  const std::string engine_copy = CopyLibrary(argv[2], folder);
  if (platform.empty() || engine_copy.empty()) return Fail("cannot copy the libraries");
  // Loaded first, the copy of the platform library is the one the engine
  // library's dependency finds by its name, wherever its run path points.
  if (dlopen(platform.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) return Fail(dlerror());
  void* library = dlopen(engine_copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(dlerror());
  EngineExports engine;
  if (!engine.Find(library)) return Fail("an export is missing");

  if (engine.print_labels("file", argv[3], "", "", 1, 1, 0) != KVZ_OK)
    return Fail("a template without data does not print");
  std::string definition;
  if (OpenWorkbookBound(engine, argv[4], argv[5], &definition) != KVZ_OK)
    return Fail("the template bound to a workbook does not open");
  if (definition.find("loaderror") == std::string::npos ||
      definition.find("libkorvane-workbooks.so") == std::string::npos) {
    std::fprintf(stderr, "the definition does not say why the workbook did not load: %s\n",
                 definition.c_str());
    return 1;
  }
  if (OpenOdbcBound(engine, argv[4]) != KVZ_OK) return Fail("the template bound to ODBC does not open");
  if (OpenByAddress(engine, 1) != KVZ_ERR_OPEN)
    return Fail("a shared template opened without the web module");
  if (OpenByAddress(engine, 2) != KVZ_ERR_OPEN) return Fail("a public template opened without the store");
  for (const char* name : kModuleLibraries) {
    if (Mapped(name)) {
      std::fprintf(stderr, "%s is mapped without its module\n", name);
      return 1;
    }
  }
  return 0;
}
