// Items that cannot be shown, in the real player under Xvfb: pictures that
// do not decode are passed over without a word, metafiles are shown, and
// the broken-package box comes only when no item can be extracted, with one
// exit status whenever it comes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "gfx/MetafileFixtures.h"
#include "package/Fixtures.h"
#include "PlayerOnXvfb.h"

namespace glimmer::testing {
namespace {

#ifdef GLIMMER_HAVE_X11

bool Near(Pixel a, Pixel b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
  }
  return true;
}

// Still pictures as plain copies, a second each, ended by any input; the
// background a tiled picture of Palette(4).
PackageContent PlainPackage() {
  PackageContent c = PicturePackage(0);
  c.Trailer.Seconds = 1;
  c.ExtraData[kEffectText].clear();
  c.Background = SolidBmp(8, 8, Palette(4));
  c.Trailer.BackgroundExt = ExtField::Of(".bmp");
  return c;
}

void AddItem(PackageContent& c, const char* ext, std::vector<uint8_t> data) {
  ImageItem item;
  item.Entry.Ext = ExtField::Of(ext);
  item.Data = std::move(data);
  c.Images.push_back(std::move(item));
}

class ItemFailuresOnXvfb : public PlayerOnXvfb {
 protected:
  // A key ends the running saver normally: no message came, no temporary
  // file stays.
  void EndsOnAKeyHavingSaidNothing(Child& player) {
    ASSERT_TRUE(player.Running());
    Child key({"xdotool", "key", "space"}, Env());
    ASSERT_TRUE(key.WaitExit(std::chrono::seconds(10)));
    ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10))) << "the saver did not end on a key press";
    EXPECT_EQ(player.ExitCode(), 0);
    EXPECT_EQ(Slurp((dir_ / "messages.log").string()), "");
    EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0);
  }
};

const std::vector<uint8_t> kBrokenJpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0, 1, 2, 3, 4};

// A WMF and an EMF between two JPEGs that do not decode: both metafiles come
// on screen filling it (16:9 drawings), nothing is said, a key ends the
// saver and nothing is left in the temporary folder.
TEST_F(ItemFailuresOnXvfb, MetafilesShowAndBrokenJpegsArePassedOverSilently) {
  fixtures::MetafileDrawing wmf;
  wmf.Width = 160;
  wmf.Height = 90;
  wmf.Ink = Rect{0, 0, 80, 90};
  wmf.Paper = Palette(2);
  wmf.InkColour = Palette(3);
  fixtures::MetafileDrawing emf = wmf;
  emf.Paper = Palette(5);
  emf.InkColour = Palette(0);
  PackageContent c = PlainPackage();
  AddItem(c, ".jpg", kBrokenJpeg);
  AddItem(c, ".wmf", fixtures::BuildWmf(wmf));
  AddItem(c, ".jpg", kBrokenJpeg);
  AddItem(c, ".emf", fixtures::BuildEmf(emf));
  const std::string saver = MakeSaver(c);
  Child player({saver, "/s"}, EnvWithTmp());
  auto shows = [](const fixtures::MetafileDrawing& d) {
    return [d](const Bitmap32& s) {
      return Near(s.At(320, 360), d.InkColour) && Near(s.At(960, 360), d.Paper) && Near(s.At(1270, 10), d.Paper) &&
             Near(s.At(10, 710), d.InkColour);
    };
  };
  EXPECT_TRUE(WaitForScreen(shows(wmf), std::chrono::seconds(20))) << "the WMF item did not show";
  EXPECT_TRUE(WaitForScreen(shows(emf), std::chrono::seconds(20))) << "the EMF item did not show";
  EXPECT_TRUE(WaitForScreen(shows(wmf), std::chrono::seconds(20))) << "the show did not go round";
  EndsOnAKeyHavingSaidNothing(player);
}

// Only pictures that do not decode: the background, no message, and a key
// still ends the saver.
TEST_F(ItemFailuresOnXvfb, OnlyBrokenPicturesShowTheBackgroundUntilAKey) {
  PackageContent c = PlainPackage();
  AddItem(c, ".jpg", kBrokenJpeg);
  AddItem(c, ".bmp", {'B', 'M', 1, 2, 3});
  const std::string saver = MakeSaver(c);
  Child player({saver, "/s"}, EnvWithTmp());
  EXPECT_TRUE(WaitForScreen(
      [](const Bitmap32& s) {
        return s.At(640, 360) == Palette(4) && s.At(2, 2) == Palette(4) && s.At(1277, 717) == Palette(4);
      },
      std::chrono::seconds(20)))
      << "the background did not come";
  EndsOnAKeyHavingSaidNothing(player);
}

// No item can be written to the temporary folder (a full disk): the
// broken-package box, and the same failure status whether the last item
// failed at the start (one item) or a tick later (two).
TEST_F(ItemFailuresOnXvfb, NoExtractableItemEndsWithTheBoxAndOneStatus) {
  for (int items : {1, 2}) {
    SCOPED_TRACE(std::to_string(items) + " items");
    std::filesystem::remove(dir_ / "messages.log");
    PackageContent c = PlainPackage();
    for (int i = 0; i < items; ++i) AddItem(c, ".bmp", SolidBmp(400, 300, Palette(i)));  // 360 KB each
    for (ImageItem& item : c.Images) item.Compress = false;
    const std::string saver = MakeSaver(c);
    std::unique_ptr<Child> player;
    {
      test::FileSizeLimit full(100000);  // the player inherits it
      player = std::make_unique<Child>(std::vector<std::string>{saver, "/s"}, EnvWithTmp());
    }
    ASSERT_TRUE(player->WaitExit(std::chrono::seconds(20))) << "the saver kept running";
    EXPECT_EQ(player->ExitCode(), 1);
    const std::string said = Slurp((dir_ / "messages.log").string());
    EXPECT_NE(said.find("The file is corrupted"), std::string::npos) << said;
    EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0);
  }
}

#endif

}  // namespace
}  // namespace glimmer::testing
