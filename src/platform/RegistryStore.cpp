/*
 * Builds the typed reads and writes on the virtual Read and Write that a concrete store supplies.
 * A missing value passes through as nullopt, a value of the other type throws, and a single write
 * goes out as a batch of one. The two key helpers belong together: KeyAndAncestors expects what
 * NormalizeKey returns.
 */
#include "platform/RegistryStore.h"

namespace glimmer {

std::optional<uint32_t> RegistryStore::ReadInteger(std::string_view key, std::string_view name) {
  auto v = Read(key, name);
  if (!v) return std::nullopt;
  if (v->Type != RegistryType::DWord) throw RegistryTypeError("value " + std::string(name) + " is not an integer");
  return v->DWord;
}

std::optional<std::string> RegistryStore::ReadString(std::string_view key, std::string_view name) {
  auto v = Read(key, name);
  if (!v) return std::nullopt;
  if (v->Type != RegistryType::String) throw RegistryTypeError("value " + std::string(name) + " is not a string");
  return std::move(v->String);
}

void RegistryStore::WriteInteger(std::string_view key, std::string_view name, uint32_t value) {
  Write(key, {{std::string(name), RegistryValue::OfDWord(value)}});
}

void RegistryStore::WriteString(std::string_view key, std::string_view name, std::string value) {
  Write(key, {{std::string(name), RegistryValue::OfString(std::move(value))}});
}

// A backslash is copied only after another character, so "\A\\B\" first becomes "A\B\" and the
// final loop trims it to "A\B".
std::string RegistryStore::NormalizeKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// "A\B\C" gives "A", "A\B", "A\B\C"; an empty key gives an empty list.
std::vector<std::string> RegistryStore::KeyAndAncestors(std::string_view normalizedKey) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < normalizedKey.size(); ++i) {
    if (normalizedKey[i] == '\\') keys.emplace_back(normalizedKey.substr(0, i));
  }
  if (!normalizedKey.empty()) keys.emplace_back(normalizedKey);
  return keys;
}

}  // namespace glimmer
