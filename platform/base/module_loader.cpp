#include "platform/base/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace platform {

void* OpenModuleBeside(const void* anchor, const char* file_name, const char** error) {
  Dl_info info{};
  if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) {
    if (error != nullptr) *error = "the library's own folder is unknown";
    return nullptr;
  }
  const std::string path = (std::filesystem::path(info.dli_fname).parent_path() / file_name).string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr && error != nullptr) *error = dlerror();
  return module;
}

void* ModuleEntry(void* module, const char* name) {
  return module != nullptr ? dlsym(module, name) : nullptr;
}

}  // namespace platform
