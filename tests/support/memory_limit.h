// Work that must not take more than a given amount of memory (reading a
// hostile data file, opening a template bound to one), run in a child
// process so that a fault which does take gigabytes fails the test instead
// of filling the machine.
//
// The child runs the work under an address-space limit of `limit` bytes
// above what it had mapped when it began, as `prlimit --as` would set it,
// where the build allows one. A sanitizer build maps terabytes of shadow
// memory up front and places small blocks inside ranges mapped at start, so
// there the limit is kept on resident memory instead: the parent watches
// the child and kills it once it holds `limit` bytes more than the test
// program did. Either way the child's peak of resident memory above that
// start is measured and handed back.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace kvztest {

struct LimitedRun {
  // The work ran to its end; `answer` is what it returned.
  bool completed = false;
  std::string answer;
  // The child's largest resident memory above the program's at the start,
  // in bytes.
  std::size_t peak_growth = 0;
  // Why the work did not complete: killed at the limit, crashed, no
  // answer in time.
  std::string failure;
};

// Runs work() in a child under the limit; the child's answer or why there
// is none. `deadline` only stops a child that hangs.
LimitedRun RunUnderMemoryLimit(std::size_t limit, const std::function<std::string()>& work,
                               std::chrono::seconds deadline = std::chrono::seconds(600));

// This process's resident memory from the scope's start to its peak, for
// work that cannot run in a child (a window of the client): measured after
// the fact rather than limited. The kernel's high-water mark is reset to
// the present when the scope begins.
class ResidentPeak {
 public:
  ResidentPeak();
  // The peak's growth over the start, in bytes.
  std::size_t Growth() const;
  // False when the high-water mark could not be reset (the growth would
  // then count from an earlier peak).
  bool active() const { return m_active; }

 private:
  std::size_t m_start = 0;
  bool m_active = false;
};

// The growth of the heap's live bytes from the scope's start to its peak,
// as the sanitizer's allocator hands them out and takes them back. A
// sanitizer build keeps freed memory back for a while (its quarantine,
// up to hundreds of megabytes), which resident memory would count against
// work that frees as it goes; this counts only what the work holds at
// once. Only sanitizer builds count (active() is false elsewhere, where
// RunUnderMemoryLimit's limit on the address space holds the work).
// One scope at a time.
class HeapPeak {
 public:
  HeapPeak();
  ~HeapPeak();
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;
  // The peak's growth over the start, in bytes.
  std::size_t Growth() const;
  bool active() const { return m_active; }

 private:
  bool m_active = false;
};

// The limit the hostile-input tests hold reading and opening to.
inline constexpr std::size_t kHostileInputMemory = std::size_t{1} << 30;

// Writes a file of `bytes` bytes made of `piece` over and over (the last
// copy cut short), without holding it whole; false when it cannot.
bool WriteRepeatedFile(const std::string& path, const std::string& piece, std::size_t bytes);

}  // namespace kvztest
