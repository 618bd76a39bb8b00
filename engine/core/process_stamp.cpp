/*
 * Hands out process-unique stamps from one atomic counter, starting at 1.
 */
#include "engine/core/process_stamp.h"

#include <atomic>

std::uint64_t NextProcessStamp() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}
