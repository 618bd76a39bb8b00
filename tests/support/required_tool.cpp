/*
 * Checks outside tools for tests. A command counts as present when running it with its version
 * arguments exits 0, with its output discarded. A mount namespace counts as usable when unshare
 * mounts a tmpfs on the probe folder.
 */
#include "tests/support/required_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace kvztest {

bool ToolsRequired() {
  const char* value = std::getenv("KVZ_REQUIRE_TOOLS");
  // Any value other than unset, empty or "0" makes tools required, so "1" and "no" both do.
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

std::string MissingCommand(const std::string& command, const std::string& version_args) {
  const std::string line = command + " " + version_args + " >/dev/null 2>&1";
  return RunShell(line, nullptr) == 0 ? std::string() : command + " is missing";
}

std::vector<std::string> MountNamespaceArgs(const std::string& probe, std::string& missing) {
  // Root mounts in a namespace of its own; another user in a user
  // namespace where it is root.
  std::vector<std::string> args = {"--mount"};
  if (getuid() != 0) args = {"--user", "--map-root-user", "--mount"};
  std::vector<std::string> mount = args;
  mount.insert(mount.end(), {"sh", "-c", "mount -t tmpfs tmpfs \"$0\"", probe});
  // The probe's output goes to a log in a fresh temporary folder, so the reason can quote why the
  // mount failed.
  const std::string log = MakeTempDir("mount-probe") + "/probe.log";
  missing = RunProgram("unshare", mount, log, nullptr) == 0
                ? std::string()
                : "no tmpfs can be mounted in a mount namespace (unshare): " + ReadFileBytes(log);
  return args;
}

}  // namespace kvztest
