// A free port on the loopback address, for the servers tests start (other
// programs run the same tests at the same time: no port is ever fixed).
#pragma once

namespace kvztest {

// A loopback port nobody listens on right now (the kernel's pick), or 0.
// Nothing holds it: a server started on it may still find it taken, and
// tries again with another.
int FreeLoopbackPort();

}  // namespace kvztest
