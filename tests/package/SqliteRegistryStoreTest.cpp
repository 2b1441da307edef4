/*
 * Runs the SQLite-backed registry store against real files in scratch folders, both directly and
 * through LoadSettings and StoreSettings. A second raw connection plays another process that holds
 * locks, and forked children write at the same time for real. The expected split is that loading
 * settings falls back to the defaults and says why on stderr, while direct reads and writes throw
 * RegistryError. The tests of the user folders belong here because those folders decide where the
 * default store may live.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "Fixtures.h"
#include "package/SaverSettings.h"
#include "platform/OtherSqliteConnection.h"
#include "platform/SqliteRegistryStore.h"
#include "platform/UserFolders.h"

namespace glimmer {
namespace {

using test::ScopedEnv;
using test::ScratchDir;
namespace fs = std::filesystem;

using OtherConnection = test::OtherSqliteConnection;

// Seconds is 9 here while the tests store other numbers, so a result shows whether it came from
// the store or from the fallback.
SaverSettings SomeDefaults() {
  SaverSettings d;
  d.Seconds = 9;
  d.Effect = "\x02";
  return d;
}

// Nothing is opened or created until a value is written; a missing store
// reads as empty.
TEST(SqliteRegistryStore, OpensLazilyAndReadingCreatesNothing) {
  ScratchDir dir;
  // The folder "sub" doesn't exist yet: the two reads must leave it missing, and the first write
  // has to create it together with the file.
  const std::string path = dir.File("sub/registry.sqlite");
  SqliteRegistryStore store(path);
  EXPECT_FALSE(store.KeyExists("Software"));
  EXPECT_FALSE(store.Read("Software", "x"));
  EXPECT_FALSE(fs::exists(dir.File("sub")));
  store.WriteInteger("Software\\A", "x", 5);
  EXPECT_EQ(store.ReadInteger("Software\\A", "x"), 5u);
  // A file made by someone else without the tables reads as empty too.
  { OtherConnection other(dir.File("empty.sqlite")); other.Exec("CREATE TABLE t(x)"); }
  SqliteRegistryStore empty(dir.File("empty.sqlite"));
  EXPECT_FALSE(empty.KeyExists("Software"));
}

// Another process in the middle of a write: reading needs no write lock and
// goes on; a process holding the store exclusively makes reads fail soon,
// and the saver runs on its defaults.
TEST(SqliteRegistryStore, ALockedStoreNeverStopsTheSaver) {
  ScratchDir dir;
  const std::string path = dir.File("registry.sqlite");
  const std::string key = SettingsKey("Locked");
  SaverSettings stored = SomeDefaults();
  stored.Seconds = 33;
  {
    SqliteRegistryStore writer(path);
    StoreSettings(writer, key, stored);
  }
  OtherConnection other(path);
  // BEGIN IMMEDIATE takes SQLite's write lock but still lets others read. The pending row is
  // uncommitted, and the load below must get the stored 33 without waiting for it.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO registry_keys(path) VALUES ('Pending')"), SQLITE_OK);
  {
    SqliteRegistryStore store(path);
    EXPECT_EQ(LoadSettings(store, key, SomeDefaults()).Seconds, 33);
  }
  // COMMIT ends the first transaction, since SQLite doesn't nest them; the exclusive one then
  // shuts readers out too.
  ASSERT_EQ(other.Exec("COMMIT; BEGIN EXCLUSIVE; INSERT INTO registry_keys(path) VALUES ('Held')"), SQLITE_OK);
  SqliteRegistryStore store(path);
  EXPECT_THROW(store.KeyExists(key), RegistryError);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSettings(store, key, SomeDefaults()), SomeDefaults());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("locked"), std::string::npos);
  // Releases the lock. The same store object that just failed is used again, so a failed read must
  // not leave it unusable.
  other.Exec("ROLLBACK");
  EXPECT_EQ(LoadSettings(store, key, SomeDefaults()).Seconds, 33);  // and recovers
}

// A damaged file: reads fail into the defaults with the reason on stderr,
// and a write reports its own error without touching the file.
TEST(SqliteRegistryStore, ADamagedStoreGivesDefaultsAndIsNeverWrittenOver) {
  ScratchDir dir;
  const std::string path = dir.File("registry.sqlite");
  // Bytes that don't start with SQLite's file header, so SQLite itself refuses the file as "not a
  // database".
  const auto garbage = test::Pattern(8192, 3);
  test::WriteBytes(path, garbage);
  SqliteRegistryStore store(path);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSettings(store, SettingsKey("Any"), SomeDefaults()), SomeDefaults());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_NE(err.find("not a database"), std::string::npos) << err;
  // Storing has no fallback: the error reaches the caller, because a swallowed one would look like
  // saved settings.
  EXPECT_THROW(StoreSettings(store, SettingsKey("Any"), SomeDefaults()), RegistryError);
  EXPECT_EQ(test::ReadBytes(path), garbage);
}

// Without HOME the home comes from the password database; a world-writable
// folder (or one owned by another user) is never used for the store.
TEST(UserFolders, HomeFromThePasswordDatabaseAndNoWorldWritableParent) {
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  ScratchDir dir;
  {
    // A null value leaves the variable unset for this block.
    ScopedEnv home("HOME", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(HomeFolder(), std::string(pw->pw_dir));
    EXPECT_EQ(UserBaseFolder("XDG_CONFIG_HOME", ".config"), (fs::path(pw->pw_dir) / ".config").string());
  }
  {
    // A relative HOME would depend on the current directory, so it is passed over in favour of the
    // password database.
    ScopedEnv home("HOME", "relative/home");
    EXPECT_EQ(HomeFolder(), std::string(pw->pw_dir));
  }
  fs::create_directory(dir.File("open"));
  // Set separately because the mode given at creation is cut down by the umask.
  fs::permissions(dir.File("open"), fs::perms::all);
  // A folder that doesn't exist yet is judged by the existing one above it: "open/cfg" is refused
  // because of "open", while "a/b" passes because the scratch folder is private. That last case
  // also shows that HOME=/tmp doesn't matter once XDG_CONFIG_HOME is set.
  const struct {
    const char* name;
    std::string home, xdg;
    bool refused;
  } cases[] = {
      {"HOME=/tmp", "/tmp", "", true},
      {"HOME missing under /tmp", "/tmp/glimmer-no-such-home-4711", "", true},
      {"XDG in a world-writable folder", dir.Path().string(), dir.File("open/cfg"), true},
      {"XDG is world-writable", dir.Path().string(), dir.File("open"), true},
      {"private HOME", dir.Path().string(), "", false},
      {"XDG missing below a private folder", "/tmp", dir.File("a/b"), false},
  };
  for (const auto& c : cases) {
    ScopedEnv home("HOME", c.home.c_str());
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg.empty() ? nullptr : c.xdg.c_str());
    if (c.refused) {
      EXPECT_THROW(UserBaseFolder("XDG_CONFIG_HOME", ".config"), std::runtime_error) << c.name;
      EXPECT_THROW(SqliteRegistryStore::DefaultPath(), RegistryError) << c.name;
      // Constructing a store without a path must not throw even when no folder is usable; the
      // refusal comes with the first write.
      SqliteRegistryStore store;
      EXPECT_THROW(store.WriteInteger("Software", "x", 1), RegistryError) << c.name;
    } else {
      EXPECT_NO_THROW(UserBaseFolder("XDG_CONFIG_HOME", ".config")) << c.name;
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/.config/glimmerbox"));
  // Only root can give a folder to another user, so this part is skipped for ordinary accounts.
  if (::geteuid() == 0) {
    fs::create_directory(dir.File("theirs"));
    ASSERT_EQ(::chown(dir.File("theirs").c_str(), 54321, 54321), 0);
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.File("theirs").c_str());
    EXPECT_THROW(UserBaseFolder("XDG_CONFIG_HOME", ".config"), std::runtime_error);
  }
}

TEST(SqliteRegistryStore, KeepsTypesAndBytes) {
  ScratchDir dir;
  const std::string path = dir.File("sub/registry.sqlite");
  {
    SqliteRegistryStore store(path);
    EXPECT_FALSE(store.KeyExists("Software\\Lumenforge\\A"));
    // Written with a leading backslash and read back below without it: both spell the same key.
    // 0xFFFFFFFF must return as the full unsigned value, and the string's explicit length carries
    // its zero byte.
    store.Write("\\Software\\Lumenforge\\A", {{"N", RegistryValue::OfDWord(0xFFFFFFFF)},
                                             {"S", RegistryValue::OfString(std::string("a\0\x01\xFF", 4))},
                                             {"E", RegistryValue::OfString("")}});
  }
  SqliteRegistryStore store(path);  // reopened: the values persist
  EXPECT_TRUE(store.KeyExists("Software\\Lumenforge\\A"));
  EXPECT_TRUE(store.KeyExists("\\software\\LUMENFORGE"));  // ancestors, any case
  EXPECT_FALSE(store.KeyExists("Software\\Lumenforge\\B"));
  EXPECT_EQ(store.ReadInteger("Software\\Lumenforge\\A", "n"), 0xFFFFFFFFu);
  EXPECT_EQ(store.ReadString("Software\\Lumenforge\\A", "S"), std::string("a\0\x01\xFF", 4));
  // A stored empty string is a value, unlike a missing one, which reads as nullopt.
  EXPECT_EQ(store.ReadString("Software\\Lumenforge\\A", "E"), std::string());
  EXPECT_EQ(store.ReadInteger("Software\\Lumenforge\\A", "missing"), std::nullopt);
  EXPECT_THROW(store.ReadInteger("Software\\Lumenforge\\A", "S"), RegistryTypeError);
  EXPECT_THROW(store.ReadString("Software\\Lumenforge\\A", "N"), RegistryTypeError);
  // Overwriting replaces the type along with the value, so the integer read that worked above now
  // throws.
  store.WriteString("Software\\Lumenforge\\A", "N", "now a string");
  EXPECT_THROW(store.ReadInteger("Software\\Lumenforge\\A", "N"), RegistryTypeError);
}

TEST(SqliteRegistryStore, TitlesWithQuotesAreData) {
  ScratchDir dir;
  SqliteRegistryStore store(dir.File("r.sqlite"));
  // Pasted into SQL text, this title would end the literal and drop the table; the load below
  // works only if it went in as plain data.
  const std::string key = SettingsKey("x'); DROP TABLE registry_values; --");
  SaverSettings s;
  s.Seconds = 12;
  StoreSettings(store, key, s);
  EXPECT_EQ(LoadSettings(store, key, SaverSettings{}).Seconds, 12);
}

TEST(SqliteRegistryStore, DefaultPathFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned. A null pointer is
  // remembered separately, so an unset variable is unset again rather than left empty.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/some/where", 1);
  EXPECT_EQ(SqliteRegistryStore::DefaultPath(), "/some/where/glimmerbox/registry.sqlite");
  if (old) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// Several processes store their settings at the same moment: every batch
// lands whole.
TEST(SqliteRegistryStore, ConcurrentStoresLoseNothing) {
  ScratchDir dir;
  const std::string path = dir.File("registry.sqlite");
  { SqliteRegistryStore create(path); }
  constexpr int kProcesses = 4;
  constexpr int kRounds = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        // Opened after the fork, because an SQLite connection must not be carried into a child
        // process.
        SqliteRegistryStore store(path);
        for (int r = 0; r < kRounds; ++r) {
          SaverSettings s;
          s.Seconds = r;
          s.EffectSpeed = p;
          // Ties two values of a batch together: process 2 writes EffectSpeed 2 with the effect
          // byte 3, so a mixture of two writers can be recognised.
          s.Effect = std::string(1, static_cast<char>(p + 1));
          StoreSettings(store, SettingsKey("Saver " + std::to_string(p)), s);
          StoreSettings(store, SettingsKey("Shared"), s);
        }
      } catch (...) {
        // A failure travels to the parent as the exit status. The child then leaves through _exit,
        // so it neither runs the remaining tests nor flushes the parent's buffered output again.
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SqliteRegistryStore store(path);
  for (int p = 0; p < kProcesses; ++p) {
    const SaverSettings s = LoadSettings(store, SettingsKey("Saver " + std::to_string(p)), SaverSettings{});
    EXPECT_EQ(s.Seconds, kRounds - 1);
    EXPECT_EQ(s.EffectSpeed, p);
  }
  // The shared key holds one writer's whole batch, never a mixture.
  const SaverSettings shared = LoadSettings(store, SettingsKey("Shared"), SaverSettings{});
  // Each process writes its rounds in order, so whichever batch lands last is some process's final
  // one, with Seconds 14.
  EXPECT_EQ(shared.Seconds, kRounds - 1);
  EXPECT_EQ(shared.Effect, std::string(1, static_cast<char>(shared.EffectSpeed + 1)));
}

}  // namespace
}  // namespace glimmer
