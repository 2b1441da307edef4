// SqliteRegistryStore: the RegistryStore of the running system, one SQLite
// file per user ($XDG_CONFIG_HOME/glimmerbox/registry.sqlite).
//
// Nothing is opened before the first use, and reading never takes a write
// lock or creates the file: a missing file or table reads as an empty store,
// and a store locked by another process fails the read after a short wait
// instead of holding the caller up. Each Write is one IMMEDIATE transaction
// (creating the file and its tables when needed) that waits longer for other
// writers, so savers storing at the same time lose nothing; a failed write
// is rolled back and leaves the store as it was.
#pragma once

#include <string>

#include "platform/RegistryStore.h"

struct sqlite3;

namespace glimmer {

class SqliteRegistryStore final : public RegistryStore {
 public:
  // An empty path means DefaultPath(), looked up on first use.
  explicit SqliteRegistryStore(std::string path = {});
  ~SqliteRegistryStore() override;
  SqliteRegistryStore(const SqliteRegistryStore&) = delete;
  SqliteRegistryStore& operator=(const SqliteRegistryStore&) = delete;

  // $XDG_CONFIG_HOME/glimmerbox/registry.sqlite ($HOME/.config when unset);
  // throws RegistryError when that folder is refused (see UserBaseFolder).
  static std::string DefaultPath();

  // Every operation throws RegistryError when the store fails (cannot be
  // opened, is damaged, stays locked).
  bool KeyExists(std::string_view key) override;
  std::optional<RegistryValue> Read(std::string_view key, std::string_view name) override;
  void Write(std::string_view key, const RegistryValues& values) override;
  void DeleteKey(std::string_view key) override;

 private:
  // Opens the file; false when reading and it does not exist yet.
  bool Open(bool forWrite);
  // Reads run only when the tables are there.
  bool HasTables();
  void Exec(const char* sql);

  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace glimmer
