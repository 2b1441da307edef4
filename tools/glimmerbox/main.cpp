// glimmerbox: builds, inspects, extracts and previews Glimmerbox screen savers.
#include <algorithm>
#include <iostream>

#include "Command.h"
#include "PackageJson.h"
#include "SaverFile.h"

namespace glimmer::tool {

// The list is created on first use, so registrars that run before main find it ready, in whatever
// order the source files are initialised.
std::vector<CommandInfo>& Commands() {
  static std::vector<CommandInfo> commands;
  return commands;
}

int UsageError(const std::string& command, const std::string& message) {
  std::cerr << "glimmerbox " << command << ": " << message << "\n"
            << "Try 'glimmerbox " << command << " --help'.\n";
  return 64;
}

// Like OpenSaver, reports a cut-off package in place of detail when PackageCutOff recognises one.
int BrokenPackageError(const std::string& command, const std::string& file, const std::string& detail) {
  std::cerr << "glimmerbox " << command << ": " << EscapeForTerminal(file) << ": broken package: "
            << (PackageCutOff(file) ? kPackageCutOff : detail) << "\n";
  return 2;
}

}  // namespace glimmer::tool

namespace {

void PrintHelp(std::ostream& os) {
  // A copy, so sorting by name leaves the registered list as it is.
  auto commands = glimmer::tool::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return a.Name < b.Name; });
  os << "Usage: glimmerbox COMMAND [ARGS...]\n\n"
        "Builds, inspects and previews Glimmerbox screen savers.\n\nCommands:\n";
  for (const auto& c : commands) {
    os << "  " << c.Name << std::string(c.Name.size() < 20 ? 20 - c.Name.size() : 1, ' ') << c.Summary
       << "\n";
  }
  os << "\nRun 'glimmerbox COMMAND --help' for the options of a command.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // Help that was asked for goes to stdout with status 0; a call without arguments gets it on
    // stderr with 64.
    PrintHelp(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 64 : 0;
  }
  for (const auto& c : glimmer::tool::Commands()) {
    if (c.Name == args[0]) {
      try {
        // The command receives only what follows its name, and its result becomes the exit status.
        return c.Run(std::vector<std::string>(args.begin() + 1, args.end()));
      } catch (const std::exception& e) {
        // Last stop for exceptions a command lets through, such as the std::invalid_argument from
        // ParseMaxSize.
        std::cerr << "glimmerbox " << c.Name << ": " << glimmer::tool::EscapeForTerminal(e.what()) << "\n";
        return 1;
      }
    }
  }
  std::cerr << "glimmerbox: unknown command '" << args[0] << "'\n";
  PrintHelp(std::cerr);
  return 64;
}
