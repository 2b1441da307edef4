// glimmerbox settings: the same store and keys as the player.
#include <gtest/gtest.h>

#include "package/CacheBudget.h"
#include "package/Fixtures.h"
#include "package/PackageWriter.h"
#include "package/PhotoSettings.h"
#include "package/SaverSettings.h"
#include "platform/SqliteRegistryStore.h"
#include "tools/ToolRunner.h"

namespace glimmer {
namespace {

using test::ScratchDir;
using test::Tool;

// Each test gets its own scratch directory with a package file and, through the environment, its
// own registry database. The tool runs as a separate process and the tests then open that same
// database to see what it left there. saver_ is initialised from dir_, so dir_ has to stay
// declared before it.
class SettingsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to come before the first Run: the child process inherits the environment as it is
    // at the fork.
    env_.Set("XDG_CONFIG_HOME=" + dir_.File("config"));
    content_.ExtraData[kTitleText] = "Night Sky";
    // One byte per effect number, so the listing shows these three as 3,1,5, in the order given
    // here.
    content_.ExtraData[kEffectText] = std::string("\x03\x01\x05", 3);
    content_.Trailer.Seconds = 9;
    content_.Trailer.EffectSpeed = 4;
    content_.Trailer.Loop = 1;
    test::WriteSaverFile(saver_, content_);
  }
  // Takes args by value because the subcommand and the package path are inserted in front:
  // Run({"Seconds", "60"}) becomes "settings <dir>/sky.scr Seconds 60", and an empty list asks for
  // the full listing.
  test::Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"settings", saver_});
    return Tool(dir_, args);
  }
  // Opens the database anew on each call, so it reads what the child processes wrote. The package
  // defaults stand in for values that are not stored, which makes the result comparable as a whole
  // struct.
  SaverSettings Stored() {
    SqliteRegistryStore store(dir_.File("config") + "/glimmerbox/registry.sqlite");
    return LoadSettings(store, SettingsKey("Night Sky"), DefaultSettings(content_.Trailer, content_.ExtraData[kEffectText]));
  }
  ScratchDir dir_;
  std::string saver_ = dir_.File("sky.scr");
  PackageContent content_;
  test::ScopedEnv env_;
};

TEST_F(SettingsToolTest, ListsThePackageDefaultsWhereNothingIsStored) {
  const test::Result r = Run({});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Seconds               9           (package default)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Effect                3,1,5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ScreenSaveUsePassword off         (desktop, not set)"), std::string::npos) << r.out;
}

// Each kind of value is stored as the player reads it and printed back.
TEST_F(SettingsToolTest, EveryKindOfValueRoundTrips) {
  struct Case {
    const char* key;
    const char* value;
    const char* shown;
  };
  // Keys are accepted in another letter case and switches in several spellings. An effect list
  // comes back sorted with runs joined: 116,1-3,7 means 1, 2, 3, 7 and 116 and prints as
  // 1-3,7,116.
  const Case cases[] = {{"Seconds", "60", "60"},       {"stretch", "3", "3"},   {"DisplayOrder", "2", "2"},
                        {"EffectSpeed", "1", "1"},     {"Mute", "yes", "on"},   {"Loop", "off", "off"},
                        {"EXITESC", "0", "off"},       {"Effect", "116,1-3,7", "1-3,7,116"},
                        {"Effect", "none", "none"},    {"ScreenSaveUsePassword", "true", "on"}};
  // Nothing is reset between the cases, so the values pile up and the checks on Stored() below see
  // them together. Where a key occurs twice the later value counts, which is why Effect ends up
  // empty.
  for (const Case& c : cases) {
    const test::Result set = Run({c.key, c.value});
    ASSERT_EQ(set.code, 0) << c.key << ": " << set.err;
    const test::Result get = Run({c.key});
    EXPECT_EQ(get.out, std::string(c.shown) + "\n") << c.key;
  }
  const SaverSettings s = Stored();
  EXPECT_EQ(s.Seconds, 60);
  EXPECT_EQ(s.Stretch, 3);
  EXPECT_EQ(s.DisplayOrder, 2);
  EXPECT_EQ(s.EffectSpeed, 1);
  EXPECT_TRUE(s.Mute);
  EXPECT_FALSE(s.Loop);
  EXPECT_FALSE(s.ExitESC);
  EXPECT_EQ(s.Effect, "");
  SqliteRegistryStore store(dir_.File("config") + "/glimmerbox/registry.sqlite");
  // This value lives under the desktop's key and not under the package's, so it is read from the
  // store directly.
  EXPECT_EQ(store.ReadInteger("Control Panel\\Desktop", "ScreenSaveUsePassword"), 1u);

  ASSERT_EQ(Run({"--reset"}).code, 0);
  EXPECT_EQ(Stored(), DefaultSettings(content_.Trailer, content_.ExtraData[kEffectText]));
  EXPECT_EQ(store.ReadInteger("Control Panel\\Desktop", "ScreenSaveUsePassword"), 1u) << "not the saver's own";
}

TEST_F(SettingsToolTest, RefusedValuesWriteNothing) {
  // A value other than the default of 9 is stored first, so that a refused write that fell back to
  // the default would show up too.
  ASSERT_EQ(Run({"Seconds", "12"}).code, 0);
  // Mostly values just past a limit (Seconds takes 60 but not 61, Effect 116 but not 117), then
  // malformed ones: trailing text, a range running backwards, an empty list item, and a key that
  // does not exist.
  const char* bad[][2] = {{"Seconds", "0"},  {"Seconds", "61"},   {"Seconds", "5s"},     {"Stretch", "6"},
                          {"DisplayOrder", "-1"}, {"EffectSpeed", "11"}, {"Mute", "maybe"}, {"Effect", "0"},
                          {"Effect", "117"}, {"Effect", "5-2"},  {"Effect", "1,,2"},    {"Nonsense", "1"}};
  for (const auto& b : bad) {
    const test::Result r = Run({b[0], b[1]});
    EXPECT_EQ(r.code, 64) << b[0] << " " << b[1];
    EXPECT_FALSE(r.err.empty()) << b[0] << " " << b[1];
  }
  SaverSettings expected = DefaultSettings(content_.Trailer, content_.ExtraData[kEffectText]);
  expected.Seconds = 12;
  // Comparing the whole struct also catches a refused value that was written under some other key.
  EXPECT_EQ(Stored(), expected);
  test::WriteBytes(dir_.File("junk.scr"), test::Bytes("no package here"));
  // A file without a package is told apart from a bad value by its exit code: 2 here, 64 above.
  EXPECT_EQ(Tool(dir_, {"settings", dir_.File("junk.scr")}).code, 2);
}

// The picture cache's budget: the default is the machine's, a stored value
// is what the player's LoadCacheBudget returns, 0 or "default" go back to
// the default.
TEST_F(SettingsToolTest, PictureCacheBudgetIsListedAndSetAsThePlayerReadsIt) {
  // The tool works out its default from this machine's memory, so the expected text must be
  // computed and not written down. The shift by 20 turns bytes into megabytes.
  const std::string defaultMb = std::to_string(DefaultCacheBudget(PhysicalMemoryBytes()) >> 20);
  test::Result r = Run({});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string name = "PictureCacheMB";
  // Names are padded to 22 columns: PictureCacheMB has 14 characters, so 8 spaces follow before
  // the value.
  const std::string line = "  " + name + std::string(22 - name.size(), ' ') + defaultMb;
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(default: a quarter of memory, at most 1024)"), std::string::npos) << r.out;

  // This connection stays open while child processes write to the same file, so each
  // LoadCacheBudget below has to pick up the latest value.
  SqliteRegistryStore store(dir_.File("config") + "/glimmerbox/registry.sqlite");
  const std::string key = SettingsKey("Night Sky");
  // A fixed memory size keeps the player's side independent of the machine the test runs on.
  const uint64_t physical = uint64_t{8} << 30;
  ASSERT_EQ(Run({"picturecachemb", "300"}).code, 0);
  EXPECT_EQ(Run({"PictureCacheMB"}).out, "300\n");
  EXPECT_NE(Run({}).out.find(name + std::string(22 - name.size(), ' ') + "300         (stored)"), std::string::npos);
  EXPECT_EQ(LoadCacheBudget(store, key, physical), uint64_t{300} << 20);

  for (const char* bad : {"-1", "1048577", "lots", "300MB"}) {
    r = Run({"PictureCacheMB", bad});
    EXPECT_EQ(r.code, 64) << bad;
    EXPECT_NE(r.err.find("PictureCacheMB"), std::string::npos) << r.err;
  }
  EXPECT_EQ(LoadCacheBudget(store, key, physical), uint64_t{300} << 20);

  // Each round ends with 2048 stored, so the second reset word also has something to remove. That
  // 2048 comes back whole shows that the limit of 1024 applies to the default only.
  for (const char* reset : {"default", "0"}) {
    ASSERT_EQ(Run({"PictureCacheMB", reset}).out, "PictureCacheMB = default\n");
    EXPECT_EQ(Run({"PictureCacheMB"}).out, defaultMb + "\n");
    EXPECT_EQ(LoadCacheBudget(store, key, physical), DefaultCacheBudget(physical));
    ASSERT_EQ(Run({"PictureCacheMB", "2048"}).code, 0);
    EXPECT_EQ(LoadCacheBudget(store, key, physical), uint64_t{2048} << 20);
  }
}

// The photo settings live beside the package's: off unless stored, set and
// read back as the player's LoadPhotoSettings reads them.
TEST_F(SettingsToolTest, PhotoSettingsAreOffUntilSetAndRoundTripToThePlayer) {
  test::Result r = Run({});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("  PanZoom               0           (default: off)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  FillBehind            off         (default: off)"), std::string::npos) << r.out;
  SqliteRegistryStore store(dir_.File("config") + "/glimmerbox/registry.sqlite");
  const std::string key = SettingsKey("Night Sky");
  EXPECT_EQ(LoadPhotoSettings(store, key), PhotoSettings{});

  // Expected is the full pair after the step, and the steps build on each other: setting PanZoom
  // to 35 must keep the FillBehind that the step before switched on.
  struct Case {
    const char* Key;
    const char* Value;
    const char* Shown;
    PhotoSettings Expected;
  } cases[] = {{"PanZoom", "100", "100", {100, false}}, {"fillbehind", "on", "on", {100, true}},
               {"panzoom", "35", "35", {35, true}},     {"FillBehind", "0", "off", {35, false}},
               {"PanZoom", "0", "0", {0, false}}};
  for (const Case& c : cases) {
    r = Run({c.Key, c.Value});
    ASSERT_EQ(r.code, 0) << c.Key << " " << c.Value << r.err;
    EXPECT_EQ(Run({c.Key}).out, std::string(c.Shown) + "\n") << c.Key;
    EXPECT_EQ(LoadPhotoSettings(store, key), c.Expected) << c.Key << " " << c.Value;
  }
  // Leaves 60 stored, so that the refused values below have something they could damage; 101 is
  // one past the highest accepted value.
  ASSERT_EQ(Run({"PanZoom", "60"}).code, 0);
  EXPECT_NE(Run({}).out.find("  PanZoom               60          (stored)"), std::string::npos);
  for (const char* bad : {"101", "-1", "slow"}) {
    r = Run({"PanZoom", bad});
    EXPECT_EQ(r.code, 64) << bad;
    EXPECT_NE(r.err.find("PanZoom"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Run({"FillBehind", "maybe"}).code, 64);
  EXPECT_EQ(LoadPhotoSettings(store, key), (PhotoSettings{60, false}));
  // The package's settings are untouched by either.
  EXPECT_EQ(Stored(), DefaultSettings(content_.Trailer, content_.ExtraData[kEffectText]));
}

}  // namespace
}  // namespace glimmer
