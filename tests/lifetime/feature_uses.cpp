#include "tests/lifetime/feature_uses.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/api/korvane.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Opens a template text with its data; the open's result.
int OpenText(const EngineExports& engine, const std::string& xml, int* handle) {
  return engine.open_xml(xml.c_str(), handle, 1);
}

}  // namespace

bool EngineExports::Find(void* library) {
  return ::Find(library, "KVZOpenDocumentA", open) && ::Find(library, "KVZOpenDocumentXMLA", open_xml) &&
         ::Find(library, "KVZCloseDocument", close) &&
         ::Find(library, "KVZGetDatabaseInfoA", database_info) &&
         ::Find(library, "KVZPrintLabelsA", print_labels) &&
         ::Find(library, "KVZGetThumbnailXMLA", thumbnail);
}

bool WriteUnansweredServiceProfile() {
  // The relocated home holds the configuration folder.
  const char* home = std::getenv("MIROVAD_HOME");
  if (home == nullptr) return false;
  const std::filesystem::path folder = std::filesystem::path(home) / "config" / "Mirovad";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream profile(folder / "profile.ini");
  // Port 9 (discard) is one no test serves.
  profile << "[WebService]\nServer=http://127.0.0.1:9\nTimeoutSeconds=10\n";
  return static_cast<bool>(profile.flush());
}

std::string BoundTemplateText(const std::string& bound_template, const std::string& connection) {
  std::string xml = ReadFile(bound_template);
  const size_t start = xml.find("<Connection");
  const size_t end = start == std::string::npos ? start : xml.find('>', start);
  if (end == std::string::npos) return std::string();
  return xml.replace(start, end - start, "<Connection " + connection);
}

int OpenWorkbookBound(const EngineExports& engine, const std::string& bound_template,
                      const std::string& workbook, std::string* definition) {
  int handle = 0;
  const int opened = OpenText(
      engine,
      BoundTemplateText(bound_template, "type=\"2\" table=\"\" file=\"" + workbook + "\" parameter=\"0\""),
      &handle);
  if (opened == KVZ_OK) {
    engine.database_info(handle, *definition);
    engine.close(handle);
  }
  return opened;
}

int OpenOdbcBound(const EngineExports& engine, const std::string& bound_template) {
  int handle = 0;
  const int opened =
      OpenText(engine,
               BoundTemplateText(
                   bound_template,
                   "type=\"0\" table=\"Items\" colout=\"\" config=\"1||Code\" file=\"DSN=KvzNoSuchSource\""),
               &handle);
  if (opened == KVZ_OK) engine.close(handle);
  return opened;
}

int OpenByAddress(const EngineExports& engine, int kind) {
  const std::string address = "mirovad:\\\\Lifetime_" + std::to_string(kind) + ".mvdx";
  int handle = 0;
  const int opened = engine.open(address.c_str(), &handle);
  if (opened == KVZ_OK) engine.close(handle);
  return opened;
}
