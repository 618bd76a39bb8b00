// Running a read that may not survive its input (a library that crashes on
// crafted files) in a child process: the child writes its answer to a pipe
// and ends; the parent gathers the answer within a time limit and a size
// limit and tells how the child ended, so that a caller can tell a file the
// reader refused from a reader that crashed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

enum class ChildEnd {
  kOk,        // ended normally after writing its whole answer
  kRefused,   // ended normally, saying the input cannot be read
  kTooLarge,  // answered more than the size limit (it was killed)
  kTimedOut,  // still ran at the time limit (it was killed)
  kAbnormal,  // died of a signal or ended with a code of its own (a crash,
              // a sanitizer report)
  kNotRun,    // no pipe or no process
};

// The exit code of a child whose work answered false.
inline constexpr int kChildRefusedExit = 3;

// Runs work(fd) in a child, fd being the pipe's writing end; the child ends
// with 0 when work answers true, kChildRefusedExit otherwise (also for an
// exception). Whatever the child wrote is in reply (complete only for
// kOk).
ChildEnd RunInChild(const std::function<bool(int fd)>& work, std::chrono::milliseconds limit,
                    std::size_t max_reply_bytes, std::string& reply);

// How long an .xls child may take for one read, from the user's profile
// ([Data] XlsReadSeconds, 15 by default).
std::chrono::milliseconds ConfiguredXlsReadLimit();
