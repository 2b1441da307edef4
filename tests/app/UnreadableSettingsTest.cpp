// The configuration over a settings store it cannot read: locked by another
// program past the read's wait, or damaged.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "AppFixture.h"
#include "package/Fixtures.h"
#include "package/SaverSettings.h"
#include "platform/OtherSqliteConnection.h"
#include "platform/SqliteRegistryStore.h"

namespace glimmer::testing {
namespace {

using OtherConnection = test::OtherSqliteConnection;

// The configuration mode of a two-picture saver on the given store.
struct ConfigOn {
  explicit ConfigOn(RegistryStore& store) : Form(S.Journal) {
    SaverContext context;
    context.ExePath = WritePackageFile(PicturePackage(2));
    context.Arguments = {"/c"};
    context.Invoker = &Invoker;
    const Platform platform{store,     S.Cur,     S.Sh,     S.SysParams, S.Keys,  S.Screens, S.Desktop,
                            S.Passwords, S.Messages, S.Media, S.Flash,     S.Timers, S.Clk,     S.Rng};
    Window = std::make_unique<TSSWindow>(Form, platform, context);
    Form.Window = Window.get();
  }
  ~ConfigOn() { Form.Window = nullptr; }
  FakeServices S;
  FakeForm Form;
  PumpInvoker Invoker;
  std::unique_ptr<TSSWindow> Window;
};

// The dialog says that it could not read the settings and shows the saver's
// own; closing it stores nothing, so the user's settings are there byte for
// byte once the store can be read again.
TEST(ConfigurationOverAnUnreadableStore, SaysSoAndStoresNothingOnClose) {
  const std::string key = SettingsKey("Fixture Saver");
  const struct {
    bool Locked;
    const char* Reason;
  } cases[] = {{true, "locked"}, {false, "not a database"}};
  for (const auto& c : cases) {
    test::ScratchDir dir;
    const std::string path = dir.File("registry.sqlite");
    SaverSettings mine;
    mine.Seconds = 77;
    mine.Effect = "\x05\x06";
    if (c.Locked) {
      SqliteRegistryStore writer(path);
      StoreSettings(writer, key, mine);
    } else {
      test::WriteBytes(path, test::Pattern(8192, 3));
    }
    const std::vector<uint8_t> before = test::ReadBytes(path);
    std::optional<OtherConnection> holder;
    if (c.Locked) {
      holder.emplace(path);
      ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE; INSERT INTO registry_keys(path) VALUES ('Held')"), SQLITE_OK);
    }

    SqliteRegistryStore store(path);
    ConfigOn config(store);
    const FakeServices& s = config.S;
    ::testing::internal::CaptureStderr();
    config.Window->Create();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(s.Messages.Boxes.size(), 1u) << c.Reason;
    const FakeMessageBox::Shown& box = s.Messages.Boxes[0];
    EXPECT_EQ(box.Caption, "Fixture Saver");
    EXPECT_EQ(box.Flags, kMbIconWarning);
    EXPECT_EQ(box.Text.rfind(kSettingsUnreadableText, 0), 0u) << box.Text;
    EXPECT_NE(box.Text.find(c.Reason), std::string::npos) << box.Text;
    EXPECT_NE(box.Text.find(kSettingsUnreadableAdvice), std::string::npos) << box.Text;
    EXPECT_EQ(config.Window->Settings().Seconds, 5) << "not the package's own settings";

    holder.reset();  // readable again (the damaged one stays damaged)
    config.Form.Close();
    EXPECT_TRUE(config.Window->Closed());
    EXPECT_EQ(s.Messages.Boxes.size(), 1u) << "Close tried to store";
    EXPECT_EQ(test::ReadBytes(path), before) << c.Reason;
    if (c.Locked) {
      EXPECT_EQ(LoadSettings(store, key, SaverSettings{}), mine);
    }
  }
}

// A store that reads well, with nothing in it yet: no word, and Close stores.
TEST(ConfigurationOverAnUnreadableStore, AnEmptyStoreIsNoFailure) {
  test::ScratchDir dir;
  SqliteRegistryStore store(dir.File("registry.sqlite"));
  ConfigOn config(store);
  config.Window->Create();
  EXPECT_TRUE(config.S.Messages.Boxes.empty());
  config.Form.Close();
  EXPECT_TRUE(store.KeyExists(SettingsKey("Fixture Saver")));
}

}  // namespace
}  // namespace glimmer::testing
