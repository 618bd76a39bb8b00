// Parts of the engine that pull in large libraries (the Qt dialogs, the
// GraphicsMagick decoder, the web-service client, the database and
// workbook libraries) are modules of their own, opened on first use from
// the folder of the library that needs them: a program that never uses
// them never maps those libraries. Outside libraries that are no part of
// the system (the cloud-code encoder) and the Han Xin encoder's image are
// opened through the same SharedLibrary.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/base/module_calls_entry.h"

namespace platform {

// A shared library opened with its symbols bound at once and kept to
// itself (not offered to libraries opened later). Closed when the object
// goes, unless it was opened to stay for the life of the process.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  // Opens `path`, or a bare file name through the system's search order.
  // Not open, with the reason in *error when given, when it does not load.
  explicit SharedLibrary(const std::string& path, std::string* error = nullptr);
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the module file_name from the folder of the library that holds
  // `anchor` (any function or object of that library). A module stays for
  // the life of the process even when this object goes: the libraries it
  // brings (Qt above all) cannot be unloaded.
  static SharedLibrary Beside(const void* anchor, const char* file_name, std::string* error = nullptr);

  bool IsOpen() const { return m_handle != nullptr; }
  // The function named `name`; null when the library is not open or lacks it.
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(FindSymbol(name));
  }

 private:
  void* FindSymbol(const char* name) const;

  void* m_handle = nullptr;
};

// Whether the library named file_name is already loaded in the process
// (loading nothing when it is not).
bool IsLibraryLoaded(const char* file_name);

// The table of calls that a module beside the platform library hands out
// through its entry (see module_calls_entry.h). The module lies beside the
// platform library, so a program built on the engine's layers finds it
// there as libKorvane.so does (installed, all of them share one folder).
// Null, with the reason in *error, when the module is missing, does not
// load, lacks the entry or is of another build (another stamp, or a table
// of another size).
const void* LoadModuleCalls(const char* file_name, const char* entry, std::size_t size, std::string* error);
// The same through an entry already at hand: a program that carries a
// module's code itself (the dialog tests) takes its table from there.
const void* ModuleCallsFrom(ModuleCallsEntry hand_out, const char* file_name, std::size_t size,
                            std::string* error);

// A module's table of calls, loaded when it is first asked for: the first
// caller loads it while callers on other threads wait for it. A module that
// cannot be loaded is tried once; every later caller gets the same reason.
template <typename Calls>
class ModuleCalls {
 public:
  // `linked`, when not null, is the module's entry carried by the program
  // itself, taken instead of the file.
  ModuleCalls(const char* file_name, const char* entry, ModuleCallsEntry linked = nullptr)
      : m_fileName(file_name), m_entry(entry), m_linked(linked) {}
  ModuleCalls(const ModuleCalls&) = delete;
  ModuleCalls& operator=(const ModuleCalls&) = delete;

  // The table; null, with the reason in *error when given, when the module
  // cannot be loaded.
  const Calls* Get(std::string* error = nullptr) {
    std::call_once(m_once, [this] {
      m_calls = static_cast<const Calls*>(
          m_linked != nullptr ? ModuleCallsFrom(m_linked, m_fileName, sizeof(Calls), &m_error)
                              : LoadModuleCalls(m_fileName, m_entry, sizeof(Calls), &m_error));
    });
    if (m_calls == nullptr && error != nullptr) *error = m_error;
    return m_calls;
  }

 private:
  const char* m_fileName;
  const char* m_entry;
  ModuleCallsEntry m_linked;
  std::once_flag m_once;
  const Calls* m_calls = nullptr;
  std::string m_error;
};

}  // namespace platform
