// Marks memory an allocator of our own holds but has not handed out as
// unreadable under the address checker, so that a read or write past a
// piece it handed out is still caught; without the checker they do
// nothing. Memory is made readable again before it goes back to the
// system.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

inline void PoisonMemory(void* address, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}

inline void UnpoisonMemory(void* address, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}
