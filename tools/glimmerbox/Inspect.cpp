// glimmerbox inspect: prints a saver's package: trailer, texts and tables.
#include <iomanip>
#include <iostream>

#include "Command.h"
#include "PackageJson.h"
#include "package/PackageReader.h"

namespace glimmer::tool {
namespace {

// Used for registration and in the usage and broken-package messages.
constexpr const char* kName = "inspect";

constexpr const char* kHelp =
    "Usage: glimmerbox inspect FILE [--json]\n"
    "\n"
    "Prints the package appended to a saver: the trailer's fields, the 16 texts,\n"
    "the section positions, and the image, mask and music tables with each\n"
    "item's kind. --json prints the same as one JSON object (texts in UTF-8,\n"
    "Effect as a list of effect numbers).\n"
    "\n"
    "Texts from the package are printed escaped: control characters and\n"
    "bidirectional overrides appear as \\u escapes, so that a package cannot act\n"
    "on the terminal (the JSON stays valid UTF-8 JSON).\n"
    "\n"
    "Exit status: 0 read, 1 cannot open FILE, 2 broken package (what is wrong,\n"
    "the field and its offset, is printed to stderr).\n";

// Every value goes through PrintableJson: texts, extensions and captions
// come from the package.
void PrintText(const Json& j) {
  const auto show = [](const Json& v) { return PrintableJson(v); };
  // j is const, so a lookup cannot add a missing key: the names used in this function must match
  // those that PackageToJson writes.
  const Json& t = j["trailer"];
  std::cout << "File size " << show(j["FileSize"]) << ", package starts at " << show(j["PackageStart"])
            << "\n\nTrailer\n";
  // setw holds for the next output only and is repeated for each key, while left stays in force
  // until it is changed.
  for (const auto& [key, value] : t.items()) std::cout << "  " << std::left << std::setw(26) << key << show(value) << "\n";
  std::cout << "\nSections (start, size)\n";
  for (const auto& [key, value] : j["sections"].items()) {
    std::cout << "  " << std::left << std::setw(26) << key << show(value["start"]);
    // Not every section carries a size, so it is looked for first; such a section prints its start
    // alone.
    if (value.contains("size")) std::cout << ", " << show(value["size"]);
    std::cout << "\n";
  }
  std::cout << "\nTexts\n";
  for (int i = 0; i < kExtraDataCount; ++i) {
    const std::string name = ExtraDataName(i);
    // Texts are numbered from 1, whereas images, masks and music below are numbered from 0. The
    // number is aligned right and the name left, so both flags are set again in each round.
    std::cout << "  " << std::setw(2) << std::right << i + 1 << " " << std::left << std::setw(12) << name << " "
              << show(j["texts"][name]) << "\n";
  }
  std::cout << "\nImages (" << j["images"].size() << ")\n";
  int n = 0;
  for (const auto& e : j["images"]) {
    std::cout << "  " << n++ << ": " << e["Kind"].get<std::string>() << " " << show(e["Ext"]) << " Start "
              << show(e["Start"]) << " Size " << show(e["Size"]) << " CompressedSize " << show(e["CompressedSize"])
              << " Duration " << show(e["Duration"]) << " ItemStretch " << show(e["ItemStretch"]) << " MaskIndex "
              << show(e["MaskIndex"]) << " Filter " << show(e["Filter"]);
    // The caption's font, colours and other details are printed only when there is a caption,
    // which keeps entries without one to a single line.
    if (!e["Text"].get<std::string>().empty()) {
      std::cout << "\n     caption " << show(e["Text"]) << " font " << show(e["TextFont"]) << " size "
                << show(e["TextSize"]) << " style " << show(e["TextStyle"]) << " position "
                << show(e["TextPosition"]) << " colour " << show(e["TextColor"]) << " box "
                << show(e["TextBackColor"]) << " margin " << show(e["TextMargin"]) << " transparent "
                << show(e["TextTransparent"]) << " multi-line " << show(e["TextMultiLine"]) << " shadow "
                << show(e["TextShadow"]);
    }
    std::cout << "\n";
  }
  std::cout << "\nMasks (" << j["masks"].size() << ")\n";
  n = 0;
  // Masks and music have no layout of their own: the whole entry is printed as JSON after its
  // number, so a field added to the entry appears here by itself.
  for (const auto& e : j["masks"]) std::cout << "  " << n++ << ": " << show(e) << "\n";
  std::cout << "\nMusic (" << j["music"].size() << ")\n";
  n = 0;
  for (const auto& e : j["music"]) std::cout << "  " << n++ << ": " << show(e) << "\n";
}

// Options may stand before or after FILE. The package is read completely before anything is
// printed, so a broken one gives an error and no partial listing.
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
    return BrokenPackageError(kName, file, e.Detail());
  }
  // Both forms of output start from this one object, so a change in PackageToJson affects the text
  // as well as the JSON.
  const Json j = PackageToJson(pkg);
  if (json) {
    std::cout << PrintableJson(j, 2) << "\n";
  } else {
    PrintText(j);
  }
  return 0;
}

// The construction of this object at program start is what ties the command name to Run.
const CommandRegistrar kRegistrar(kName, "print a saver's package (trailer, texts, tables)", Run);

}  // namespace
}  // namespace glimmer::tool
