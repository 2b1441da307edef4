/*
 * Holds keys and values in two ordered containers indexed by the normalized, lower-cased key path,
 * so that lookups ignore ASCII case; a write registers the key and its ancestors before storing
 * values, a delete takes the subtree out of both containers, and either one counts as a batch even
 * when it changes nothing.
 */
#include "platform/MemoryRegistryStore.h"

namespace glimmer {

std::string MemoryRegistryStore::Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool MemoryRegistryStore::KeyExists(std::string_view key) {
  return keys_.count(Fold(NormalizeKey(key))) != 0;
}

std::optional<RegistryValue> MemoryRegistryStore::Read(std::string_view key, std::string_view name) {
  auto it = values_.find({Fold(NormalizeKey(key)), Fold(name)});
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryRegistryStore::Write(std::string_view key, const RegistryValues& values) {
  const std::string k = Fold(NormalizeKey(key));
  for (auto& a : KeyAndAncestors(k)) keys_.insert(a);
  for (const auto& [name, value] : values) values_[{k, Fold(name)}] = value;
  ++writes_;
}

void MemoryRegistryStore::DeleteKey(std::string_view key) {
  const std::string k = Fold(NormalizeKey(key));
  // The added backslash keeps siblings out: deleting "a\b" takes "a\b\c" but leaves "a\bc".
  auto below = [&k](const std::string& path) { return path == k || path.rfind(k + "\\", 0) == 0; };
  std::erase_if(keys_, below);
  std::erase_if(values_, [&below](const auto& entry) { return below(entry.first.first); });
  ++writes_;
}

}  // namespace glimmer
