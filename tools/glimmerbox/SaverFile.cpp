#include "SaverFile.h"

#include <iostream>

#include "package/Windows1252.h"

namespace glimmer::tool {

std::optional<Package> OpenSaver(const std::string& command, const std::string& file, int& status) {
  try {
    return ReadPackage(file);
  } catch (const PackageOpenError& e) {
    std::cerr << "glimmerbox " << command << ": " << e.what() << "\n";
    status = 1;
  } catch (const BrokenPackage& e) {
    std::cerr << "glimmerbox " << command << ": " << file << ": " << e.what() << "\n";
    status = 2;
  }
  return std::nullopt;
}

std::string SaverTitle(const Package& pkg, const std::string& fallback) {
  const std::string title = Windows1252ToUtf8(pkg.Title());
  return title.empty() ? fallback : title;
}

}  // namespace glimmer::tool
