/*
 * Opens shared libraries through dlopen, finds their symbols, and loads a module's table of calls
 * from beside the platform library. LoadModuleCalls opens the module with SharedLibrary::Beside,
 * which finds the folder through dladdr on an anchor. It then looks up the entry symbol and passes
 * it to ModuleCallsFrom. ModuleCallsFrom calls the entry and accepts the table only when its stamp
 * and size match this build and its pointer is set. On failure it returns null, with the reason in
 * an optional error string.
 */
#include "platform/base/module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace platform {

namespace {

// Symbols bound at once, so a missing one fails the open and not a later
// call; kept to the library, so two libraries never mix their symbols.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

// dlerror returns null when no error was recorded since its last call, and a fixed text is given
// then.
std::string LastError() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "unknown error";
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path, std::string* error)
    : m_handle(dlopen(path.c_str(), kOpenFlags)) {
  if (m_handle == nullptr && error != nullptr) *error = LastError();
}

SharedLibrary::~SharedLibrary() {
  if (m_handle != nullptr) dlclose(m_handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  // Without this check, self-assignment would close the handle and then keep it.
  if (this != &other) {
    if (m_handle != nullptr) dlclose(m_handle);
    m_handle = std::exchange(other.m_handle, nullptr);
  }
  return *this;
}

SharedLibrary SharedLibrary::Beside(const void* anchor, const char* file_name, std::string* error) {
  SharedLibrary library;
  Dl_info info{};
  // dladdr returns 0 when the anchor lies in no loaded object.
  if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) {
    if (error != nullptr) *error = "the library's own folder is unknown";
    return library;
  }
  const std::string path = (std::filesystem::path(info.dli_fname).parent_path() / file_name).string();
  // The module stays mapped after its handle is closed (see the header).
  library.m_handle = dlopen(path.c_str(), kOpenFlags | RTLD_NODELETE);
  if (library.m_handle == nullptr && error != nullptr) *error = LastError();
  return library;
}

void* SharedLibrary::FindSymbol(const char* name) const {
  return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}

bool IsLibraryLoaded(const char* file_name) {
  // RTLD_NOLOAD opens only a library that is already loaded, and the reference this adds is
  // dropped at once.
  void* library = dlopen(file_name, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);
  return true;
}

const void* ModuleCallsFrom(ModuleCallsEntry hand_out, const char* file_name, std::size_t size,
                            std::string* error) {
  ModuleCallsAnswer answer;
  hand_out(&answer);
  std::string why;
  // A module whose entry set no stamp leaves the null that the answer starts with.
  if (answer.stamp == nullptr) {
    why = "it carries no build stamp";
  } else if (std::strcmp(answer.stamp, kBuildStamp) != 0) {
    why = std::string("built as ") + answer.stamp + ", the library as " + kBuildStamp;
  } else if (answer.size != size || answer.table == nullptr) {
    why = "its table has " + std::to_string(answer.size) + " bytes, this build's " + std::to_string(size);
  } else {
    return answer.table;
  }
  if (error != nullptr)
    *error = std::string("the module ") + file_name + " belongs to another build of the library: " + why;
  return nullptr;
}

const void* LoadModuleCalls(const char* file_name, const char* entry, std::size_t size, std::string* error) {
  std::string reason;
  // The function's own address places the search in the platform library's folder. The handle
  // closes on return, but RTLD_NODELETE keeps the table mapped.
  const SharedLibrary module =
      SharedLibrary::Beside(reinterpret_cast<const void*>(&LoadModuleCalls), file_name, &reason);
  std::string why;
  if (!module.IsOpen()) {
    why = std::string("the module ") + file_name + " cannot be loaded: " + reason;
  } else if (auto hand_out = module.Find<ModuleCallsEntry>(entry); hand_out == nullptr) {
    why = std::string("the module ") + file_name + " has no entry " + entry;
  } else {
    return ModuleCallsFrom(hand_out, file_name, size, error);
  }
  if (error != nullptr) *error = why;
  return nullptr;
}

}  // namespace platform
