// Outside programs a test runs (the scheduler's tools, PDF inspectors, the
// stand-in services): a child that dies with the test program, with its
// standard input from /dev/null and its output gathered in a file.
//
// Every child a test starts must go when the test program goes, however it
// ends (a crash, a kill by the test runner): a stray service would hold the
// test log open and keep the run waiting. The kernel kills these children
// when the thread that started them ends, so start them from the test's
// own thread (a fixture, a test body), never from a worker thread that
// ends before the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvztest {

// fork() for a child tied to the calling thread: the kernel sends the child
// SIGKILL when that thread (so the test program) ends, also when it ended
// before the child could ask for that. Returns as fork() does.
pid_t ForkTiedChild();

// The id of a process that has ended and been waited for, as a process a
// test names when it needs one that no longer runs.
pid_t EndedProcessId();

// Starts program (looked up on PATH) with the arguments, its standard
// output and error appended to the file `output`; the child's id, or -1
// when it could not be started.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& output);

// How a child of this process stands, without waiting for it: empty while
// it runs; else how it ended ("exited with status N", "killed by signal
// N"), and the child is reaped and pid becomes -1, so that nothing signals
// that number again once another process may have it.
std::string ChildEnded(pid_t& pid);

// Runs program to its end with its output in the file `output_file`
// (replaced), which *output receives when asked for; the exit status, or
// -1 when it could not run or was killed.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& output_file, std::string* output);

// Runs a command through the shell, its standard output into *output
// (standard error stays the test program's); the exit status, or -1 when it
// could not run or was killed.
int RunShell(const std::string& command, std::string* output);

// Runs a command through the shell and returns what it wrote to its
// standard output (empty when it could not run).
std::string ShellOutput(const std::string& command);

// Waits up to kLoadedMachineWait (test_env.h) for a server child to write its port
// number into port_file: the port, or 0 when the child ended first (pid
// then becomes -1) or the time ran out.
int WaitForPortFile(pid_t& pid, const std::string& port_file);

}  // namespace kvztest
