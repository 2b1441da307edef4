// ProcessRunner: starts a program as a new process and waits for its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmer {

struct ProcessResult {
  bool Started = false;
  uint32_t ExitCode = 0;   // 128 + signal number when a signal ended it
  std::string Error;       // the system's text when it did not start
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // argv[0] is the program: a path, or a name looked up in PATH. The child
  // inherits the environment and current directory, and no descriptors but
  // 0..2.
  virtual ProcessResult RunAndWait(const std::vector<std::string>& argv) = 0;
};

// posix_spawn and waitpid.
class PosixProcessRunner final : public ProcessRunner {
 public:
  ProcessResult RunAndWait(const std::vector<std::string>& argv) override;
};

}  // namespace glimmer
