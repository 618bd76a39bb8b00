// The end of the process as a print running on another thread meets it.
//
// A host thread that calls exit() while another thread prints starts the
// static destructors of the engine and of this library while the print
// still uses what they destroy, and a print that went on would reach the
// printer after the host thought the program ended. So the first of those
// destructors to run marks the process as ending and waits until
// every print on another thread has stopped: a print that sees the mark
// fails at its next write or release, its job is cancelled and its
// temporary file removed, exactly as when its write fails. Only then do
// the statics go. Unloading the library marks the end the same way. A
// forked child, which has only the thread that forked, waits for none of
// its parent's prints when it ends.
//
// The libraries whose statics a print uses are linked with
// `--wrap=__cxa_atexit` (see platform/CMakeLists.txt), which routes the
// registration of each of their static destructors through
// __wrap___cxa_atexit below.
#pragma once

namespace platform {

// True once the process (or this library) has begun to end: a print must
// not send or release another byte.
bool ProcessEnding();

// A print in flight on the calling thread, from its start to its end. While
// one is in flight on another thread, the end of the process waits for it.
// A print begun after the end started is not admitted.
class PrintInFlight {
 public:
  PrintInFlight();
  ~PrintInFlight();
  PrintInFlight(const PrintInFlight&) = delete;
  PrintInFlight& operator=(const PrintInFlight&) = delete;

  // False when the process was ending already: the print must not start.
  bool admitted() const { return m_admitted; }

 private:
  bool m_admitted = false;
};

// Marks the process as ending and waits until no print is in flight on
// another thread. A print on the calling thread (exit() called from within
// it, say by a handler of the host's) cannot be waited for: its job is
// never released and is cancelled as one of a killed print is.
void StopPrintsInFlight();

// Admits prints again: called as the library that prints is loaded, which
// after an unload of it in a process that kept this library loaded (a
// module of it mapped for good) is a new start.
void AdmitPrints();

}  // namespace platform

// The registration of a static destructor in a library linked with
// `--wrap=__cxa_atexit`: `destructor` runs after StopPrintsInFlight.
extern "C" int __wrap___cxa_atexit(void (*destructor)(void*), void* object, void* library);
