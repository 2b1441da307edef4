#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Fixtures.h"
#include "package/SaverSettings.h"
#include "platform/SqliteRegistryStore.h"

namespace glimmer {
namespace {

using test::ScratchDir;

TEST(SqliteRegistryStore, KeepsTypesAndBytes) {
  ScratchDir dir;
  const std::string path = dir.File("sub/registry.sqlite");
  {
    SqliteRegistryStore store(path);
    EXPECT_FALSE(store.KeyExists("Software\\Lumenforge\\A"));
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
  EXPECT_EQ(store.ReadString("Software\\Lumenforge\\A", "E"), std::string());
  EXPECT_EQ(store.ReadInteger("Software\\Lumenforge\\A", "missing"), std::nullopt);
  EXPECT_THROW(store.ReadInteger("Software\\Lumenforge\\A", "S"), RegistryTypeError);
  EXPECT_THROW(store.ReadString("Software\\Lumenforge\\A", "N"), RegistryTypeError);
  store.WriteString("Software\\Lumenforge\\A", "N", "now a string");
  EXPECT_THROW(store.ReadInteger("Software\\Lumenforge\\A", "N"), RegistryTypeError);
}

TEST(SqliteRegistryStore, TitlesWithQuotesAreData) {
  ScratchDir dir;
  SqliteRegistryStore store(dir.File("r.sqlite"));
  const std::string key = SettingsKey("x'); DROP TABLE registry_values; --");
  SaverSettings s;
  s.Seconds = 12;
  StoreSettings(store, key, s);
  EXPECT_EQ(LoadSettings(store, key, SaverSettings{}).Seconds, 12);
}

TEST(SqliteRegistryStore, DefaultPathFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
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
        SqliteRegistryStore store(path);
        for (int r = 0; r < kRounds; ++r) {
          SaverSettings s;
          s.Seconds = r;
          s.EffectSpeed = p;
          s.Effect = std::string(1, static_cast<char>(p + 1));
          StoreSettings(store, SettingsKey("Saver " + std::to_string(p)), s);
          StoreSettings(store, SettingsKey("Shared"), s);
        }
      } catch (...) {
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
  EXPECT_EQ(shared.Seconds, kRounds - 1);
  EXPECT_EQ(shared.Effect, std::string(1, static_cast<char>(shared.EffectSpeed + 1)));
}

}  // namespace
}  // namespace glimmer
