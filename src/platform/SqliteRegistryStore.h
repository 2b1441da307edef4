// SqliteRegistryStore: the RegistryStore of the running system, one SQLite
// file per user ($XDG_CONFIG_HOME/glimmerbox/registry.sqlite). Each Write is
// one IMMEDIATE transaction and every connection waits for the others'
// locks, so savers storing at the same time lose nothing.
#pragma once

#include <string>

#include "platform/RegistryStore.h"

struct sqlite3;

namespace glimmer {

class SqliteRegistryStore final : public RegistryStore {
 public:
  // Opens or creates the file (and its folder); throws RegistryError.
  explicit SqliteRegistryStore(const std::string& path = DefaultPath());
  ~SqliteRegistryStore() override;
  SqliteRegistryStore(const SqliteRegistryStore&) = delete;
  SqliteRegistryStore& operator=(const SqliteRegistryStore&) = delete;

  // $XDG_CONFIG_HOME/glimmerbox/registry.sqlite ($HOME/.config when unset).
  static std::string DefaultPath();

  bool KeyExists(std::string_view key) override;
  std::optional<RegistryValue> Read(std::string_view key, std::string_view name) override;
  void Write(std::string_view key, const RegistryValues& values) override;
  void DeleteKey(std::string_view key) override;

 private:
  void Exec(const char* sql);
  sqlite3* db_ = nullptr;
};

}  // namespace glimmer
