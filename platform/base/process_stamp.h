// Telling whether the process that left something behind (a held print job,
// a temporary file) still runs. A stamp names a process for as long as
// anything it leaves may last: the host, the boot of the machine, the
// process id and the moment the process started, so a later process that
// was given the same id is not taken for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// This process's stamp: "host boot-id pid start-ticks" (the boot id and
// start ticks are "-" where /proc does not tell them).
const std::string& OwnProcessStamp();

enum class StampedProcess {
  kThis,       // this very process
  kRunning,    // another process of this machine that still runs
  kGone,       // a process of this machine (this boot or an earlier one) that has ended
  kElsewhere,  // another machine's, or no stamp at all: nothing can be said
};

// Judges a stamp; text after its four parts (a number the stamping process
// gave the thing it stamped) is not looked at.
StampedProcess JudgeProcessStamp(std::string_view stamp);

// True while a process of that id exists and has not ended (a zombie that
// waits for its parent has ended).
bool ProcessRunning(pid_t pid);

}  // namespace platform
