/*
 * Stores registry keys and values in two SQLite tables over one connection that is opened on first
 * use and then kept. The reading operations go through HasTables, which opens an existing file
 * without creating one and reports a store without both tables as empty. Write and DeleteKey
 * switch the connection to the long busy timeout, take the write lock with BEGIN IMMEDIATE, and
 * roll back on any exception. Key paths are normalized before they are bound, and the NOCASE
 * columns make lookups ignore ASCII case.
 */
#include "platform/SqliteRegistryStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/UserFolders.h"

namespace glimmer {
namespace {

// Registry type codes, as the system's registry numbers them.
constexpr int kRegSz = 1;
constexpr int kRegDword = 4;
// A reader gives up quickly on a store another process keeps locked; a
// writer waits long enough for any other saver's batch of a few rows.
constexpr int kReadBusyTimeoutMs = 250;
constexpr int kWriteBusyTimeoutMs = 10000;

// Finalizes on every way out, exceptions included; sqlite3_close refuses to close a connection
// that still has open statements.
struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Call this right after the failure: sqlite3_errmsg describes the latest call on the connection. A
// null db means SQLite could not even allocate the handle.
std::string ErrorText(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

Stmt Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw RegistryError(ErrorText(db, std::string("settings store ") + (file ? file : "")));
  }
  return Stmt(s);
}

// SQLITE_TRANSIENT makes SQLite copy the text. Callers pass temporaries such as NormalizeKey(key),
// which are gone before the statement is stepped.
void BindText(sqlite3_stmt* s, int index, std::string_view text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// UserBaseFolder reports a refused folder as std::runtime_error; it is rethrown as RegistryError
// so that callers of the store have one type to catch.
std::string SqliteRegistryStore::DefaultPath() {
  try {
    return (std::filesystem::path(UserBaseFolder("XDG_CONFIG_HOME", ".config")) / "glimmerbox" / "registry.sqlite")
        .string();
  } catch (const std::runtime_error& e) {
    throw RegistryError(std::string("settings store: ") + e.what());
  }
}

SqliteRegistryStore::SqliteRegistryStore(std::string path) : path_(std::move(path)) {}

SqliteRegistryStore::~SqliteRegistryStore() { sqlite3_close(db_); }

bool SqliteRegistryStore::Open(bool forWrite) {
  if (db_ == nullptr) {
    if (path_.empty()) path_ = DefaultPath();
    std::error_code ec;
    // db_ stays null here, so a later call looks for the file again and finds one that another
    // process has created meanwhile.
    if (!forWrite && !std::filesystem::exists(path_, ec)) return false;
    if (forWrite) {
      const auto folder = std::filesystem::path(path_).parent_path();
      // A failure is left in ec; the open below then fails and reports it.
      if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
    // Readers also open read-write, because a later Write reuses this same connection.
    const int flags = SQLITE_OPEN_READWRITE | (forWrite ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails. The message must be taken from
      // it before it is closed, and db_ reset so that the next call tries afresh.
      std::string message = ErrorText(db_, "cannot open settings store " + path_);
      sqlite3_close(db_);
      db_ = nullptr;
      throw RegistryError(message);
    }
  }
  // Set on each call, not just on opening, since reads and writes share the connection and need
  // different waits.
  sqlite3_busy_timeout(db_, forWrite ? kWriteBusyTimeoutMs : kReadBusyTimeoutMs);
  return true;
}

bool SqliteRegistryStore::HasTables() {
  if (!Open(false)) return false;
  Stmt s = Prepare(db_,
                   "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                   " AND name IN ('registry_keys', 'registry_values')");
  if (sqlite3_step(s.get()) != SQLITE_ROW) throw RegistryError(ErrorText(db_, "settings store " + path_));
  // The result is not cached, so tables created later by another process are seen by the next
  // read.
  return sqlite3_column_int(s.get(), 0) == 2;
}

void SqliteRegistryStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = "settings store " + path_ + ": " + (error ? error : "error");
    sqlite3_free(error);
    throw RegistryError(message);
  }
}

bool SqliteRegistryStore::KeyExists(std::string_view key) {
  if (!HasTables()) return false;
  Stmt s = Prepare(db_, "SELECT 1 FROM registry_keys WHERE path = ?1");
  BindText(s.get(), 1, NormalizeKey(key));
  const int rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw RegistryError(ErrorText(db_, "settings store " + path_));
  return rc == SQLITE_ROW;
}

std::optional<RegistryValue> SqliteRegistryStore::Read(std::string_view key, std::string_view name) {
  if (!HasTables()) return std::nullopt;
  Stmt s = Prepare(db_, "SELECT type, data FROM registry_values WHERE key_path = ?1 AND value_name = ?2");
  BindText(s.get(), 1, NormalizeKey(key));
  BindText(s.get(), 2, name);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw RegistryError(ErrorText(db_, "settings store " + path_));
  const int type = sqlite3_column_int(s.get(), 0);
  if (type == kRegDword) {
    // Read as 64 bits, because a DWord above 2147483647 does not fit SQLite's 32-bit signed
    // integer.
    return RegistryValue::OfDWord(static_cast<uint32_t>(sqlite3_column_int64(s.get(), 1)));
  }
  if (type == kRegSz) {
    // Pointer and byte count together keep embedded NUL characters. The pointer is fetched before
    // the count, and it may be null for an empty value, which becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_blob(s.get(), 1));
    const int n = sqlite3_column_bytes(s.get(), 1);
    return RegistryValue::OfString(text ? std::string(text, static_cast<size_t>(n)) : std::string());
  }
  // A type this system never writes reads as neither integer nor string.
  throw RegistryTypeError("value " + std::string(name) + " has an unknown type");
}

void SqliteRegistryStore::Write(std::string_view key, const RegistryValues& values) {
  const std::string k = NormalizeKey(key);
  Open(true);
  // Takes the write lock at once, so waiting for other writers happens here and not halfway
  // through the batch. It stands outside the try because there is nothing to roll back when it
  // fails.
  Exec("BEGIN IMMEDIATE");
  try {
    // The tables are created inside the transaction, so a failed first write leaves no tables
    // behind.
    Exec(
        "CREATE TABLE IF NOT EXISTS registry_keys("
        " path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY);"
        "CREATE TABLE IF NOT EXISTS registry_values("
        " key_path TEXT NOT NULL COLLATE NOCASE,"
        " value_name TEXT NOT NULL COLLATE NOCASE,"
        " type INTEGER NOT NULL,"
        " data,"
        " PRIMARY KEY (key_path, value_name))");
    // OR IGNORE leaves existing keys alone, including the spelling they were created with.
    Stmt addKey = Prepare(db_, "INSERT OR IGNORE INTO registry_keys(path) VALUES (?1)");
    for (const auto& a : KeyAndAncestors(k)) {
      // A stepped statement must be reset before it can be bound again; on the first round this
      // does nothing.
      sqlite3_reset(addKey.get());
      BindText(addKey.get(), 1, a);
      if (sqlite3_step(addKey.get()) != SQLITE_DONE) throw RegistryError(ErrorText(db_, "settings store " + path_));
    }
    // REPLACE also changes the stored type, and when a batch names a value twice the last one
    // wins.
    Stmt put = Prepare(db_,
                       "INSERT OR REPLACE INTO registry_values(key_path, value_name, type, data)"
                       " VALUES (?1, ?2, ?3, ?4)");
    for (const auto& [name, value] : values) {
      sqlite3_reset(put.get());
      BindText(put.get(), 1, k);
      BindText(put.get(), 2, name);
      if (value.Type == RegistryType::DWord) {
        sqlite3_bind_int(put.get(), 3, kRegDword);
        sqlite3_bind_int64(put.get(), 4, value.DWord);
      } else {
        sqlite3_bind_int(put.get(), 3, kRegSz);
        BindText(put.get(), 4, value.String);
      }
      if (sqlite3_step(put.get()) != SQLITE_DONE) throw RegistryError(ErrorText(db_, "settings store " + path_));
    }
    Exec("COMMIT");
  } catch (...) {
    // Calls SQLite directly instead of Exec, so that a failing rollback cannot replace the
    // exception being passed on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteRegistryStore::DeleteKey(std::string_view key) {
  const std::string k = NormalizeKey(key);
  if (!HasTables()) return;  // nothing stored yet
  // The connection is already open; this raises its busy timeout to the writers' wait.
  Open(true);
  Exec("BEGIN IMMEDIATE");
  try {
    // The key itself, and below it every path that starts with "key\"
    // (LIKE folds ASCII case as the keys do; its wildcards are escaped).
    std::string pattern;
    // The key "My_App" gives the pattern "My!_App\%", which matches "My_App\X" but neither
    // "MyXApp\X" nor the sibling "My_App2".
    for (char c : k) {
      if (c == '%' || c == '_' || c == '!') pattern += '!';
      pattern += c;
    }
    pattern += "\\%";
    for (const char* sql : {"DELETE FROM registry_values WHERE key_path = ?1 OR key_path LIKE ?2 ESCAPE '!'",
                            "DELETE FROM registry_keys WHERE path = ?1 OR path LIKE ?2 ESCAPE '!'"}) {
      Stmt s = Prepare(db_, sql);
      BindText(s.get(), 1, k);
      BindText(s.get(), 2, pattern);
      if (sqlite3_step(s.get()) != SQLITE_DONE) throw RegistryError(ErrorText(db_, "registry delete"));
    }
    Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace glimmer
