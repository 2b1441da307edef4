// glimmerbox regsvr32: registers the Flash control file the way the player's
// stand-in control expects: it checks that the file is a library exporting
// DllRegisterServer and writes the class entry into the user's registry
// store. Nothing in the file is ever loaded or run.
#include <iostream>

#include "Command.h"
#include "package/FlashProvisioning.h"
#include "platform/SqliteRegistryStore.h"

namespace glimmer::tool {
namespace {

constexpr const char* kName = "regsvr32";

// The exit statuses listed here have to stay in step with the values Run returns.
constexpr const char* kHelp =
    "Usage: glimmerbox regsvr32 [/s] FILE\n"
    "\n"
    "Registers the Flash control FILE (SWFLASH.OCX) for the Glimmerbox player's\n"
    "Flash stand-in: FILE must be a Windows library (PE DLL) that exports\n"
    "DllRegisterServer; its path is then written into the registry store\n"
    "($XDG_CONFIG_HOME/glimmerbox/registry.sqlite). FILE is only read, never run.\n"
    "\n"
    "  /s   silent: no confirmation on standard output (errors still go to\n"
    "       standard error); -s works as well\n"
    "\n"
    "Exit status: 0 registered, 3 FILE cannot be read or is not a library,\n"
    "4 FILE exports no DllRegisterServer, 5 the registry store failed,\n"
    "64 usage error.\n";

// Parses the arguments, then maps each RegisterResult to a message and an exit status. Arguments
// are handled in order, so --help wins only over what comes after it.
int Run(const std::vector<std::string>& args) {
  bool silent = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (a == "/s" || a == "/S" || a == "-s") {
      silent = true;
    } else if (!a.empty() && (a[0] == '-' || (a[0] == '/' && a.size() == 2))) {
      return UsageError(kName, "unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1) return UsageError(kName, "expected one FILE");
  const std::string& file = files[0];
  try {
    // Constructed inside the try block, so a RegistryError from opening the store is reported like
    // one from writing to it, with status 5.
    SqliteRegistryStore registry;
    switch (RegisterControlFile(registry, file)) {
      case RegisterResult::Registered:
        if (!silent) std::cout << "DllRegisterServer in " << file << " succeeded.\n";
        return 0;
      case RegisterResult::Unreadable:
        std::cerr << "glimmerbox regsvr32: " << file << ": cannot be read\n";
        return 3;
      case RegisterResult::NotALibrary:
        std::cerr << "glimmerbox regsvr32: " << file << ": not a Windows library (PE DLL)\n";
        return 3;
      case RegisterResult::NoRegisterEntry:
        std::cerr << "glimmerbox regsvr32: " << file << ": the entry point DllRegisterServer was not found\n";
        return 4;
    }
  } catch (const RegistryError& e) {
    std::cerr << "glimmerbox regsvr32: registry store: " << e.what() << "\n";
    return 5;
  }
  // The cases above all return, so only a result without a case gets here; it counts as a failure.
  return 5;
}

// Its construction during static initialization hands Run to the command registrar, so nothing in
// this code calls Run directly.
const CommandRegistrar kRegistrar(kName, "register a Flash control file for the player (never runs it)", Run);

}  // namespace
}  // namespace glimmer::tool
