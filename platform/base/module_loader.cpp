#include "platform/base/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace platform {

namespace {

using CallsEntry = const void* (*)(std::size_t size);

}  // namespace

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

const void* LoadModuleCalls(const char* file_name, const char* entry, std::size_t size, std::string* error) {
  const char* reason = nullptr;
  void* module = OpenModuleBeside(reinterpret_cast<const void*>(&LoadModuleCalls), file_name, &reason);
  std::string why;
  const void* calls = nullptr;
  if (module == nullptr) {
    why = std::string("the module ") + file_name + " cannot be loaded: " + (reason != nullptr ? reason : "");
  } else if (auto hand_out = reinterpret_cast<CallsEntry>(ModuleEntry(module, entry)); hand_out == nullptr) {
    why = std::string("the module ") + file_name + " has no entry " + entry;
  } else if (calls = hand_out(size); calls == nullptr) {
    why = std::string("the module ") + file_name + " belongs to another build of the library";
  }
  if (calls == nullptr && error != nullptr) *error = why;
  return calls;
}

}  // namespace platform
