// A buffer for bytes read from a file: a vector whose new elements are left
// as they are instead of zeroed. A read fills them anyway, and zeroing a
// large block first costs a page fault for every page of it before the
// first byte is read (most of what a short read in a fresh process pays).
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

template <typename T>
class UninitializedAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() noexcept = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  // A new element without a value: default-initialised, which leaves bytes
  // as they are.
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using ReadBuffer = std::vector<char, UninitializedAllocator<char>>;
