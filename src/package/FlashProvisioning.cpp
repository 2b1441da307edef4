/*
 * Carries a control from a package to a registered class in two halves. InstallFlashControl reads
 * the trailer, copies the control into the system folder and launches the registration command on
 * it. RegisterControlFile checks a file's exports and writes the class entry. That entry in the
 * registry store is what FlashClassRegistered looks for.
 */
#include "package/FlashProvisioning.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "package/ByteSource.h"
#include "package/ItemExtraction.h"
#include "package/PackageReader.h"
#include "package/PeExports.h"

namespace glimmer {

namespace {

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes to path through a neighbour file and a rename, so that a
// failed write never leaves a truncated control behind.
void ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  // A neighbour in the same folder keeps the rename within one file system, where it replaces the
  // old file in one step.
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show only now; the stream is
    // tested after it.
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(partial, ec);
      throw std::runtime_error("cannot write " + path);
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

std::string SystemFolder() {
  const std::filesystem::path folder = std::filesystem::path(WindowsFolder()) / "system";
  // A failure to create the folder is not reported here; the path is returned all the same.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

// The empty name is the key's default value. Only its presence counts, not whether the file it
// names exists.
bool FlashClassRegistered(RegistryStore& registry) { return registry.Read(kFlashClassKey, "").has_value(); }

RegisterResult RegisterControlFile(RegistryStore& registry, const std::string& path) {
  std::vector<uint8_t> image;
  try {
    image = ReadWholeFile(path);
  } catch (const std::runtime_error&) {
    return RegisterResult::Unreadable;
  }
  std::vector<std::string> names;
  try {
    names = PeExportNames(image);
  } catch (const PeFormatError&) {
    return RegisterResult::NotALibrary;
  }
  if (std::find(names.begin(), names.end(), kRegisterEntryName) == names.end())
    return RegisterResult::NoRegisterEntry;
  // Made absolute so that the entry does not depend on the tool's current directory.
  registry.WriteString(kFlashClassKey, "", std::filesystem::absolute(path).string());
  return RegisterResult::Registered;
}

uint32_t RunAndWait(ProcessRunner& runner, MessageBox& messages, const std::string& title,
                    const std::vector<std::string>& argv, int /*showMode*/) {
  const ProcessResult result = runner.RunAndWait(argv);
  if (!result.Started) {
    messages.Show(result.Error, title, kMbOk);
    return UINT32_MAX;
  }
  return result.ExitCode;
}

std::vector<std::string> RegistrationCommand(const std::string& tool, const std::string& path) {
  // The path is an argument of its own, so spaces in it need no quoting.
  return {tool, "regsvr32", "/s", path};
}

bool InstallFlashControl(const std::string& fileName, const std::string& exePath, bool showWarning,
                         const FlashInstallEnv& env) {
  // Opened outside the try block, so PackageOpenError reaches the caller instead of turning into
  // false.
  FileByteSource source(fileName.empty() ? exePath : fileName);
  Package pkg;
  try {
    if (!ReadTrailerIfMarked(source, pkg) || pkg.Trailer.FlashControlSize <= 0) return false;
  } catch (const BrokenPackage&) {
    return false;  // too short to hold a package
  }
  const int64_t size = pkg.Trailer.FlashControlSize;
  // Checked before the buffer is allocated, so a size larger than the file gives false instead of
  // a huge allocation.
  if (!source.Contains(pkg.FlashControlStart(), size)) return false;
  std::vector<uint8_t> control(static_cast<size_t>(size));
  if (!source.ReadAt(pkg.FlashControlStart(), control)) throw std::runtime_error("cannot read the Flash control");
  const std::string destination = (std::filesystem::path(env.SystemFolder) / kFlashControlFileName).string();
  // Has to be in place before the command runs, since the tool is given this path.
  ReplaceFile(destination, control);

  bool result = false;
  try {
    if (PeExports(control, kRegisterEntryName)) {
      RunAndWait(env.Runner, env.Messages, env.Title, RegistrationCommand(env.Tool, destination), 0);
      result = true;
    }
  } catch (const std::exception&) {
    // Reached only by an exception; a control that parses but lacks the export returns false
    // without a message.
    if (showWarning) env.Messages.Show(kFlashRegisterWarning, env.Title, kMbIconWarning);
  }
  return result;
}

}  // namespace glimmer
