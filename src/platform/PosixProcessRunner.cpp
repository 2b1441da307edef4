#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/ProcessRunner.h"

extern char** environ;

namespace glimmer {

ProcessResult PosixProcessRunner::RunAndWait(const std::vector<std::string>& argv) {
  ProcessResult result;
  if (argv.empty()) {
    result.Error = std::strerror(EINVAL);
    return result;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // Descriptors opened by this process are close-on-exec (Qt, SQLite and
  // our own files), so the child gets only the standard three.
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    result.Error = std::strerror(rc);
    return result;
  }
  result.Started = true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.ExitCode = UINT32_MAX;
      return result;
    }
  }
  if (WIFEXITED(status)) {
    result.ExitCode = static_cast<uint32_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    result.ExitCode = 128u + static_cast<uint32_t>(WTERMSIG(status));
  }
  return result;
}

}  // namespace glimmer
