// A reader of the export names of a Windows PE library (DLL, OCX), enough to
// check that a control file is a library exporting its registration entry
// without loading it; and a writer of minimal such files for tests and the
// demo.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmer {

// Not a PE library, or a damaged one.
class PeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The names of the library's export table, in table order (a library
// without one has none). Throws PeFormatError when the bytes are not a PE
// image marked as a DLL, or any table lies outside the file.
std::vector<std::string> PeExportNames(std::span<const uint8_t> image);

// True when image is a PE library that exports name; false for any other
// file.
bool PeExports(std::span<const uint8_t> image, const std::string& name);

// A 32-bit PE library with one section holding an export table of names
// (each pointing at a one-byte function); no code that could run.
std::vector<uint8_t> BuildPeLibrary(const std::vector<std::string>& exportNames);

}  // namespace glimmer
