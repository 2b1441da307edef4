// MemoryRegistryStore: an in-memory RegistryStore for tests, with a count of
// write batches so that tests can check when settings were stored.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/RegistryStore.h"

namespace glimmer {

class MemoryRegistryStore final : public RegistryStore {
 public:
  bool KeyExists(std::string_view key) override;
  std::optional<RegistryValue> Read(std::string_view key, std::string_view name) override;
  void Write(std::string_view key, const RegistryValues& values) override;
  void DeleteKey(std::string_view key) override;

  int WriteCount() const { return writes_; }

 private:
  static std::string Fold(std::string_view s);  // ASCII lower case
  std::set<std::string> keys_;
  std::map<std::pair<std::string, std::string>, RegistryValue> values_;
  int writes_ = 0;
};

}  // namespace glimmer
