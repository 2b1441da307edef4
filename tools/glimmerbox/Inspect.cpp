// glimmerbox inspect: prints a saver's package: trailer, texts and tables.
#include <iomanip>
#include <iostream>

#include "Command.h"
#include "PackageJson.h"
#include "package/PackageReader.h"

namespace glimmer::tool {
namespace {

constexpr const char* kName = "inspect";

constexpr const char* kHelp =
    "Usage: glimmerbox inspect FILE [--json]\n"
    "\n"
    "Prints the package appended to a saver: the trailer's fields, the 16 texts,\n"
    "the section positions, and the image, mask and music tables with each\n"
    "item's kind. --json prints the same as one JSON object (texts in UTF-8,\n"
    "Effect as a list of effect numbers).\n"
    "\n"
    "Exit status: 0 read, 1 cannot open FILE, 2 broken package (the player's\n"
    "message is printed to stderr).\n";

void PrintText(const Json& j) {
  const Json& t = j["trailer"];
  std::cout << "File size " << j["FileSize"] << ", package starts at " << j["PackageStart"] << "\n\nTrailer\n";
  for (const auto& [key, value] : t.items()) std::cout << "  " << std::left << std::setw(26) << key << value << "\n";
  std::cout << "\nSections (start, size)\n";
  for (const auto& [key, value] : j["sections"].items()) {
    std::cout << "  " << std::left << std::setw(26) << key << value["start"];
    if (value.contains("size")) std::cout << ", " << value["size"];
    std::cout << "\n";
  }
  std::cout << "\nTexts\n";
  for (int i = 0; i < kExtraDataCount; ++i) {
    const std::string name = ExtraDataName(i);
    std::cout << "  " << std::setw(2) << std::right << i + 1 << " " << std::left << std::setw(12) << name << " "
              << j["texts"][name].dump() << "\n";
  }
  std::cout << "\nImages (" << j["images"].size() << ")\n";
  int n = 0;
  for (const auto& e : j["images"]) {
    std::cout << "  " << n++ << ": " << e["Kind"].get<std::string>() << " " << e["Ext"].dump() << " Start "
              << e["Start"] << " Size " << e["Size"] << " CompressedSize " << e["CompressedSize"] << " Duration "
              << e["Duration"] << " ItemStretch " << e["ItemStretch"] << " MaskIndex " << e["MaskIndex"] << " Filter "
              << e["Filter"];
    if (!e["Text"].get<std::string>().empty()) {
      std::cout << "\n     caption " << e["Text"].dump() << " font " << e["TextFont"].dump() << " size "
                << e["TextSize"] << " style " << e["TextStyle"] << " position " << e["TextPosition"] << " colour "
                << e["TextColor"] << " box " << e["TextBackColor"] << " margin " << e["TextMargin"]
                << " transparent " << e["TextTransparent"] << " multi-line " << e["TextMultiLine"] << " shadow "
                << e["TextShadow"];
    }
    std::cout << "\n";
  }
  std::cout << "\nMasks (" << j["masks"].size() << ")\n";
  n = 0;
  for (const auto& e : j["masks"]) std::cout << "  " << n++ << ": " << e.dump() << "\n";
  std::cout << "\nMusic (" << j["music"].size() << ")\n";
  n = 0;
  for (const auto& e : j["music"]) std::cout << "  " << n++ << ": " << e.dump() << "\n";
}

int Run(const std::vector<std::string>& args) {
  std::string file;
  bool json = false;
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (a == "--json") {
      json = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(kName, "unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return UsageError(kName, "more than one FILE");
    }
  }
  if (file.empty()) return UsageError(kName, "no FILE given");
  Package pkg;
  try {
    pkg = ReadPackage(file);
  } catch (const PackageOpenError& e) {
    std::cerr << "glimmerbox inspect: " << e.what() << "\n";
    return 1;
  } catch (const BrokenPackage& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  const Json j = PackageToJson(pkg);
  if (json) {
    std::cout << j.dump(2) << "\n";
  } else {
    PrintText(j);
  }
  return 0;
}

const CommandRegistrar kRegistrar(kName, "print a saver's package (trailer, texts, tables)", Run);

}  // namespace
}  // namespace glimmer::tool
