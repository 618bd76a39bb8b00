// Telling whether the process that left something behind (a held print job,
// a temporary file) still runs. A stamp names a process for as long as
// anything it leaves may last: the host, the boot of the machine, the PID
// namespace the process id counts in, the process id and the moment the
// process started, so a later process that was given the same id is not
// taken for it, and a process of another namespace (a sandboxed program
// sharing the host's print server) is never judged by an id that means
// another process here.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// The calling process's stamp, read afresh at each call so that a child
// made by fork() never carries its parent's: "host boot-id pid-namespace
// pid start-ticks". The namespace is the inode of /proc/self/ns/pid; the
// boot id, namespace and start ticks are "-" where /proc does not tell
// them (or is not this namespace's own /proc).
std::string OwnProcessStamp();

// Another host name or boot id is another machine: a machine of the same
// name that booted apart (a cloned image, a container with a fixed host
// name) cannot be told from this one before a reboot.
enum class StampedProcess {
  kThis,       // this very process
  kRunning,    // another process of this machine that still runs
  kGone,       // a process of this machine's current boot that has ended
  kElsewhere,  // another machine's or PID namespace's, or no stamp at all: nothing can be said
};

// Judges a stamp; text after its five parts (a number the stamping process
// gave the thing it stamped) is not looked at. A stamp of an older form
// (without the namespace) reads as one of another namespace: never gone.
StampedProcess JudgeProcessStamp(std::string_view stamp);

// True while a process of that id exists and has not ended: while any of
// its threads runs (a zombie that waits for its parent has ended; one whose
// main thread alone ended has not).
bool ProcessRunning(pid_t pid);

}  // namespace platform
