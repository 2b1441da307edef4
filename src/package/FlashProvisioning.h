// Flash control provisioning: installs the Flash control file that a saver's
// package carries into the system folder and registers its class. The
// control is a stand-in, so "registering" never loads or runs the file: the
// registration tool checks that it is a library exporting DllRegisterServer
// and writes the class entry into the registry store, which is what makes
// creating the control succeed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/ProcessRunner.h"
#include "platform/RegistryStore.h"

namespace glimmer {

inline constexpr const char* kFlashControlFileName = "SWFLASH.OCX";
inline constexpr const char* kRegisterEntryName = "DllRegisterServer";
// The class entry of "Macromedia Shockwave Flash"; its default value names
// the registered file.
inline constexpr const char* kFlashClassKey =
    "Software\\Classes\\CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32";
inline constexpr const char* kFlashRegisterWarning = "Unable to register Macromedia Shockwave Flash.";

// $XDG_DATA_HOME/glimmerbox/system, without a trailing '/'; created when
// missing.
std::string SystemFolder();

bool FlashClassRegistered(RegistryStore& registry);

// What the registration tool does for a file: unless it cannot be read, is
// not a PE library or does not export DllRegisterServer, writes the class
// entry (the file's absolute path). Store failures throw RegistryError.
enum class RegisterResult { Registered, Unreadable, NotALibrary, NoRegisterEntry };
RegisterResult RegisterControlFile(RegistryStore& registry, const std::string& path);

// Runs argv and waits for its end: the exit code, or 0xFFFFFFFF after
// showing the system's reason in a message box when it did not start.
// showMode is the start-up window state the command asks for; commands here
// open no window, so it is not passed on.
uint32_t RunAndWait(ProcessRunner& runner, MessageBox& messages, const std::string& title,
                    const std::vector<std::string>& argv, int showMode);

// The silent registration command: tool regsvr32 /s path.
std::vector<std::string> RegistrationCommand(const std::string& tool, const std::string& path);

struct FlashInstallEnv {
  ProcessRunner& Runner;
  MessageBox& Messages;
  std::string Title;         // caption of messages
  std::string SystemFolder;  // where SWFLASH.OCX is written
  std::string Tool;          // the glimmerbox tool (a path, or a name found in PATH)
};

// Installs the control from fileName's package (empty: exePath). False when
// the file carries no control, or the control file is not a library
// exporting DllRegisterServer; true once the registration command ran,
// whatever its exit code. Errors opening the package or writing the control
// file reach the caller.
bool InstallFlashControl(const std::string& fileName, const std::string& exePath, bool showWarning,
                         const FlashInstallEnv& env);

}  // namespace glimmer
