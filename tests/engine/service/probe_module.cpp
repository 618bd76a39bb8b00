// The module of probe_module.h.
#include "tests/engine/service/probe_module.h"

#include <cstddef>

#include "platform/base/module_calls_entry.h"

namespace {

int First() {
  return 1;
}

int Second() {
  return 2;
}

const ProbeCalls kCalls = {.first = First, .second = Second};
// What another build's module would hold: its calls in another order.
const ProbeCalls kOtherLayout = {.first = Second, .second = First};

}  // namespace

KVZ_MODULE_CALLS_ENTRY(KvzProbeCalls, kCalls)

extern "C" __attribute__((visibility("default"))) void KvzProbeCallsOtherBuild(
    platform::ModuleCallsAnswer* answer) {
  answer->stamp = kProbeOtherStamp;
  answer->size = sizeof(kOtherLayout);
  answer->table = &kOtherLayout;
}

extern "C" __attribute__((visibility("default"))) const void* KvzProbeCallsUnstamped(std::size_t size) {
  return size == sizeof(kOtherLayout) ? &kOtherLayout : nullptr;
}
