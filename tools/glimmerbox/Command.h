// Subcommands of the glimmerbox tool register themselves here, one source
// file each, so that main() needs no list of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace glimmer::tool {

// Runs a subcommand with its own arguments (the subcommand name excluded);
// returns the process exit code.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct CommandInfo {
  std::string Name;
  std::string Summary;  // one line for the tool's --help
  CommandFn Run;
};

std::vector<CommandInfo>& Commands();

struct CommandRegistrar {
  CommandRegistrar(std::string name, std::string summary, CommandFn run) {
    Commands().push_back({std::move(name), std::move(summary), std::move(run)});
  }
};

// Usage errors: message to stderr, exit code 64.
int UsageError(const std::string& command, const std::string& message);

// A file whose package is broken: what the reader found wrong (field
// and offset) to stderr, exit code 2.
int BrokenPackageError(const std::string& command, const std::string& file, const std::string& detail);

}  // namespace glimmer::tool
