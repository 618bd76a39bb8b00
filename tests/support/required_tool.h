// Outside tools some tests check the engine against (Node.js with the ZPL
// renderer, openssl, the SQLite ODBC driver). A developer's machine may lack
// one, and the test is then skipped with the reason. The test command
// (scripts/test) sets KVZ_REQUIRE_TOOLS=1: there a missing tool fails the
// test, so that a machine without it can never pass by skipping.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvztest {

// True when KVZ_REQUIRE_TOOLS is set to anything but "" or "0".
bool ToolsRequired();

// "<command> is missing" when running `command version_args` fails (the
// tool is not installed or does not start), else empty: the reason
// KVZ_REQUIRE_TOOL takes.
std::string MissingCommand(const std::string& command, const std::string& version_args);

// The arguments of unshare that run a command as root of a mount namespace
// of its own, where a test mounts file systems: "--mount", after "--user
// --map-root-user" for a user other than root. `missing` gets the reason
// KVZ_REQUIRE_TOOL takes: empty when a tmpfs mounts there (tried on the
// folder `probe`), else why not.
std::vector<std::string> MountNamespaceArgs(const std::string& probe, std::string& missing);

}  // namespace kvztest

// Stops the current test when missing_reason (a text; empty when the tool is
// there) is not empty: a failure when tools are required, else a skip. Use
// it at the top of a test or in a fixture's SetUp.
#define KVZ_REQUIRE_TOOL(missing_reason)                                              \
  do {                                                                                \
    const std::string kvz_missing_tool_ = (missing_reason);                           \
    if (!kvz_missing_tool_.empty()) {                                                 \
      if (::kvztest::ToolsRequired()) {                                               \
        GTEST_FAIL() << kvz_missing_tool_ << " (required: KVZ_REQUIRE_TOOLS is set)"; \
      } else {                                                                        \
        GTEST_SKIP() << kvz_missing_tool_;                                            \
      }                                                                               \
    }                                                                                 \
  } while (false)
