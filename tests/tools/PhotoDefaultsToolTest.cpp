// Photo settings suggested at build time (--pan-zoom, --fill-behind) and
// stored at install time (install --store), where the user's values win.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gfx/ImageCodec.h"
#include "package/Fixtures.h"
#include "package/PackageReader.h"
#include "package/PhotoSettings.h"
#include "package/SaverSettings.h"
#include "platform/SqliteRegistryStore.h"
#include "tools/ToolRunner.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::ScratchDir;
using test::Tool;

// Follows suggested photo settings from the build command, which puts them into the saver, to the
// install command, which writes them into the user's store. SetUp points the home and XDG
// variables into the ScratchDir, so the tools, which inherit them, work there and not in the real
// home. Build makes a saver from two small pictures, and Stored loads what the tools have left in
// the registry file.
class PhotoDefaultsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The XDG variables are set as well as HOME because, where present, they take precedence over
    // the folders derived from it.
    for (const std::string& e : {"HOME=" + home_, "XDG_DATA_HOME=" + home_ + "/data",
                                 "XDG_CONFIG_HOME=" + home_ + "/config",
                                 "GLIMMERBOX_XSCREENSAVER_DEFAULTS=" + dir_.File("none")})
      env_.Set(e);
    fs::create_directories(home_);
    fs::create_directories(lib_);
    Bitmap32 b(8, 6);
    b.Clear(0xFF3060C0u);
    test::WriteBytes(lib_ + "/a.png", EncodePng(b));
    b.Clear(0xFFC06030u);
    test::WriteBytes(lib_ + "/b.png", EncodePng(b));
    test::WriteBytes(dir_.File("stub"), test::FakeStub());
  }
  Result Build(const std::string& out, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"build", lib_, "-o", out, "--stub", dir_.File("stub")};
    args.insert(args.end(), more.begin(), more.end());
    return Tool(dir_, args);
  }
  // The store the player reads, as it reads it.
  PhotoSettings Stored() {
    SqliteRegistryStore store(home_ + "/config/glimmerbox/registry.sqlite");
    return LoadPhotoSettings(store, SettingsKey("photos"));
  }

  // Order matters: home_ and lib_ are built from dir_, so it must be declared before them.
  ScratchDir dir_;
  std::string home_ = dir_.File("home");
  std::string lib_ = dir_.File("photos");
  test::ScopedEnv env_;
};

TEST_F(PhotoDefaultsToolTest, TheSuggestionsTravelInTheReservedTextAndNothingElseChanges) {
  const std::string plain = dir_.File("plain.scr"), suggested = dir_.File("suggested.scr");
  ASSERT_EQ(Build(plain).code, 0);
  const Result r = Build(suggested, {"--pan-zoom", "40", "--fill-behind"});
  ASSERT_EQ(r.code, 0) << r.err;
  const Package a = ReadPackage(plain), b = ReadPackage(suggested);
  EXPECT_EQ(a.ExtraData[kPhotoDefaultsText], "");
  EXPECT_TRUE(DecodePhotoDefaults(a.ExtraData[kPhotoDefaultsText]).Empty());
  EXPECT_EQ(DecodePhotoDefaults(b.ExtraData[kPhotoDefaultsText]), (PhotoDefaults{40, true}));
  // Every byte up to the texts is the same, and so is every other text.
  ASSERT_EQ(a.ExtraDataStart(), b.ExtraDataStart());
  // The files may differ in length after the texts begin, so bytes are compared only up to there
  // and the texts one by one. The equal start checked above lets one offset serve both files.
  const std::vector<uint8_t> fa = test::ReadBytes(plain), fb = test::ReadBytes(suggested);
  EXPECT_TRUE(std::equal(fa.begin(), fa.begin() + a.ExtraDataStart(), fb.begin()));
  for (int i = 0; i < kExtraDataCount; ++i)
    if (i != kPhotoDefaultsText) {
      EXPECT_EQ(a.ExtraData[i], b.ExtraData[i]) << ExtraDataName(i);
    }
  // A value out of range and a missing value are both command line errors, and neither may leave
  // an output file.
  EXPECT_EQ(Build(dir_.File("bad.scr"), {"--pan-zoom", "101"}).code, 64);
  EXPECT_EQ(Build(dir_.File("bad.scr"), {"--pan-zoom"}).code, 64);
  EXPECT_FALSE(fs::exists(dir_.File("bad.scr")));
}

TEST_F(PhotoDefaultsToolTest, AManifestThatUsesTheTextIsRefused) {
  // The manifest claims the very text that carries the suggestions, so --pan-zoom would have to
  // overwrite it. The build stops instead, with code 1 rather than 64, since the command line
  // itself is well formed.
  test::WriteText(lib_ + "/show.json",
                  R"({"texts": {"Reserved15": "mine"}, "items": [{"file": "a.png"}]})");
  const std::string out = dir_.File("show.scr");
  Result r = Tool(dir_, {"build", lib_ + "/show.json", "-o", out, "--stub", dir_.File("stub"), "--pan-zoom", "30"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Reserved15"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
  // The same command passes once the manifest leaves that text alone.
  test::WriteText(lib_ + "/show.json", R"({"items": [{"file": "a.png"}]})");
  r = Tool(dir_, {"build", lib_ + "/show.json", "-o", out, "--stub", dir_.File("stub"), "--pan-zoom", "30"});
  ASSERT_EQ(r.code, 0) << r.err;
  // FillBehind was not given, so it stays unset, which is different from a suggestion to turn it
  // off.
  EXPECT_EQ(DecodePhotoDefaults(ReadPackage(out).ExtraData[kPhotoDefaultsText]), (PhotoDefaults{30, std::nullopt}));
}

TEST_F(PhotoDefaultsToolTest, InstallStoreWritesTheSuggestionsButKeepsTheUsersValues) {
  const std::string saver = dir_.File("photos.scr");
  ASSERT_EQ(Build(saver, {"--pan-zoom", "40", "--fill-behind"}).code, 0);

  // A plain install names the suggestions and writes no setting.
  Result r = Tool(dir_, {"install", saver});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("suggests PanZoom 40, FillBehind on"), std::string::npos) << r.out;
  // Checked before the settings command below, which stores a value and so needs this file.
  EXPECT_FALSE(fs::exists(home_ + "/config/glimmerbox/registry.sqlite"));

  // The user has chosen a gentler pan and zoom already.
  ASSERT_EQ(Tool(dir_, {"settings", saver, "PanZoom", "10"}).code, 0);
  r = Tool(dir_, {"install", saver, "--store"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("stored       FillBehind"), std::string::npos) << r.out;
  // The merge goes value by value: PanZoom keeps the user's 10 over the suggested 40, while
  // FillBehind, not yet stored, takes the suggestion.
  EXPECT_EQ(Stored(), (PhotoSettings{10, true}));
  EXPECT_NE(Tool(dir_, {"settings", saver}).out.find("  PanZoom               10          (stored)"),
            std::string::npos);

  // After a reset, the suggestions come back whole.
  ASSERT_EQ(Tool(dir_, {"settings", saver, "--reset"}).code, 0);
  ASSERT_EQ(Tool(dir_, {"install", saver, "--store"}).code, 0);
  EXPECT_EQ(Stored(), (PhotoSettings{40, true}));

  // The two options are refused together as a command line error.
  EXPECT_EQ(Tool(dir_, {"install", saver, "--store", "--system"}).code, 64);
}

TEST_F(PhotoDefaultsToolTest, ASaverWithoutSuggestionsStoresNothing) {
  const std::string saver = dir_.File("photos.scr");
  ASSERT_EQ(Build(saver).code, 0);
  const Result r = Tool(dir_, {"install", saver, "--store"});
  // Having nothing to store is not an error; the install succeeds and says so.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("the saver suggests no settings"), std::string::npos) << r.out;
  // Loading gives plain defaults, so nothing was written under this saver's key that changes them.
  EXPECT_EQ(Stored(), PhotoSettings{});
}

}  // namespace
}  // namespace glimmer
