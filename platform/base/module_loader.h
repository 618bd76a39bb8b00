// Parts of the engine that pull in large libraries (the Qt dialogs, the
// GraphicsMagick decoder, the web-service client, the database and
// workbook libraries) are modules of their own, opened on first use from
// the folder of the library that needs them: a program that never uses
// them never maps those libraries.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace platform {

// Opens the module file_name from the folder of the library that holds
// anchor (any function or object of that library). A module once opened
// stays for the life of the process: the libraries it brings (Qt above
// all) cannot be unloaded. Null, with the reason in *error when given,
// when the module is missing or does not load.
void* OpenModuleBeside(const void* anchor, const char* file_name, const char** error = nullptr);

// The entry named name of an opened module;
// null when the module lacks it.
void* ModuleEntry(void* module, const char* name);

// The table of calls that a module beside the platform library hands out
// through its entry, a function `const void* entry(std::size_t size)` that
// answers its table when `size` is the table's size in this build and null
// otherwise (a module of another build). The module lies beside the
// platform library, so a program built on the engine's layers finds it
// there as libKorvane.so does (installed, all of them share one folder).
// Null, with the reason in *error, when the module is missing, does not
// load, lacks the entry or is of another build.
const void* LoadModuleCalls(const char* file_name, const char* entry, std::size_t size, std::string* error);

// A module's table of calls, loaded when it is first asked for: the first
// caller loads it while callers on other threads wait for it. A module that
// cannot be loaded is tried once; every later caller gets the same reason.
template <typename Calls>
class ModuleCalls {
 public:
  ModuleCalls(const char* file_name, const char* entry) : m_fileName(file_name), m_entry(entry) {}
  ModuleCalls(const ModuleCalls&) = delete;
  ModuleCalls& operator=(const ModuleCalls&) = delete;

  // The table; null, with the reason in *error when given, when the module
  // cannot be loaded.
  const Calls* Get(std::string* error = nullptr) {
    std::call_once(m_once, [this] {
      m_calls = static_cast<const Calls*>(LoadModuleCalls(m_fileName, m_entry, sizeof(Calls), &m_error));
    });
    if (m_calls == nullptr && error != nullptr) *error = m_error;
    return m_calls;
  }

 private:
  const char* m_fileName;
  const char* m_entry;
  std::once_flag m_once;
  const Calls* m_calls = nullptr;
  std::string m_error;
};

}  // namespace platform

// Defines a module's entry for its table of calls (see
// platform::LoadModuleCalls): `table` is a constant of the module.
#define KVZ_MODULE_CALLS_ENTRY(entry, table)                                              \
  extern "C" __attribute__((visibility("default"))) const void* entry(std::size_t size) { \
    return size == sizeof(table) ? &(table) : nullptr;                                    \
  }
