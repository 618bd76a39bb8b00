// What a module beside the platform library answers for its table of calls.
// The table is a struct of function pointers whose layout the engine and
// the module must agree on: a module of another build may hold a table of
// the same size in another order, and calling through it would call the
// wrong function. Each build carries a stamp of its own
// (KVZ_BUILD_STAMP, made when the build is configured), and a module hands
// out its table only with its stamp beside it, which the loader compares
// with its own.
#pragma once

#include <cstddef>

#include "platform/base/build_stamp.h"

namespace platform {

// The build's stamp, the same in the engine and every module of one build.
inline constexpr char kBuildStamp[] = KVZ_BUILD_STAMP;

// What a module's entry fills in. Its layout never changes: the loader of
// any build reads it. A module of a build before the stamps (whose entry
// took a size) leaves it as the loader made it, without a stamp.
struct ModuleCallsAnswer {
  const char* stamp = nullptr;  // the module's build stamp
  std::size_t size = 0;         // the size of its table
  const void* table = nullptr;
};

// A module's entry, `extern "C" void entry(ModuleCallsAnswer*)`.
using ModuleCallsEntry = void (*)(ModuleCallsAnswer* answer);

}  // namespace platform

// Defines a module's entry for its table of calls: `calls` is a constant of
// the module.
#define KVZ_MODULE_CALLS_ENTRY(entry, calls)                                                          \
  extern "C" __attribute__((visibility("default"))) void entry(platform::ModuleCallsAnswer* answer) { \
    answer->stamp = platform::kBuildStamp;                                                            \
    answer->size = sizeof(calls);                                                                     \
    answer->table = &(calls);                                                                         \
  }
