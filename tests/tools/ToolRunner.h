// Runs the glimmerbox binary as a user would and collects what it printed.
// GLIMMERBOX_TOOL in the environment runs another build of the tool (to
// check that a test fails on an older one).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "package/Fixtures.h"

namespace glimmer::test {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string ToolPath() {
  const char* other = std::getenv("GLIMMERBOX_TOOL");
  return other && *other ? other : GLIMMERBOX_EXE;
}

// Limits for the tool's process, 0 for none.
struct Limits {
  long FileSize = 0;      // RLIMIT_FSIZE, as on a full disk: writes past it fail with EFBIG
  long AddressSpace = 0;  // RLIMIT_AS: reading what must not be read fails
  unsigned TimeoutSeconds = 0;  // SIGALRM ends a tool that hangs
};

// Runs exe (searched in PATH when it has no slash) with args.
inline Result Run(const ScratchDir& dir, const std::string& exe, const std::vector<std::string>& args,
                  Limits limits = {}) {
  const std::string outPath = dir.File("stdout"), errPath = dir.File("stderr");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (limits.FileSize > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(limits.FileSize), static_cast<rlim_t>(limits.FileSize)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.AddressSpace > 0) {
      const rlimit limit{static_cast<rlim_t>(limits.AddressSpace), static_cast<rlim_t>(limits.AddressSpace)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (limits.TimeoutSeconds > 0) ::alarm(limits.TimeoutSeconds);  // kept across exec
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto out = ReadBytes(outPath);
  auto err = ReadBytes(errPath);
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  return r;
}

inline Result Tool(const ScratchDir& dir, const std::vector<std::string>& args, Limits limits = {}) {
  return Run(dir, ToolPath(), args, limits);
}

inline void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text)); }

}  // namespace glimmer::test
