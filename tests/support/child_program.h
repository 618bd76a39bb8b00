// Outside programs a test runs (the scheduler's tools, PDF inspectors): a
// child that dies with the test program, with its standard input from
// /dev/null and its output gathered in a file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvztest {

// Starts program (looked up on PATH) with the arguments, its standard
// output and error appended to the file `output`; the child's id, or -1
// when it could not be started.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& output);

// Runs program to its end with its output in the file `output_file`
// (replaced), which *output receives when asked for; the exit status, or
// -1 when it could not run or was killed.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& output_file, std::string* output);

// Runs a command through the shell and returns what it wrote to its
// standard output (empty when it could not run).
std::string ShellOutput(const std::string& command);

// Waits up to 20 seconds for a server child to write its port number into
// port_file: the port, or 0 when the child ended first (pid then becomes
// -1) or the time ran out.
int WaitForPortFile(pid_t& pid, const std::string& port_file);

}  // namespace kvztest
