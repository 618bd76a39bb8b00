// A stretch of a print in which nothing changes a variable's settings or
// the named-variable table bound to its document: the objects of one
// label, or every label of a job that runs no script (only a script runs
// code from outside the engine, such as a dialog, while a job writes its
// labels). Within a pass a variable hands the value it worked out to every
// later ask without checking again what it came from, and counts a serial
// on from it; a value read from outside text (a record, the clock, a
// script) or from a bound table is still read on every ask.
#pragma once

#include <cstdint>

class CVariableContext;

class CPrintValuePass {
 public:
  // Opens a pass in `doc` (null, or a context that keeps no pass: no
  // pass).
  explicit CPrintValuePass(CVariableContext* doc);
  // Closes it: the pass in force before it is in force again.
  ~CPrintValuePass() { Close(); }
  CPrintValuePass(const CPrintValuePass&) = delete;
  CPrintValuePass& operator=(const CPrintValuePass&) = delete;

  // Closes it before the end of its scope; once closed, it stays closed.
  void Close();

 private:
  // The context's pass slot while the pass is open; null once closed.
  std::uint64_t* m_slot = nullptr;
  std::uint64_t m_outer = 0;
};
