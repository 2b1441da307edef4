#include <gtest/gtest.h>

#include <filesystem>

#include "AppFixture.h"
#include "package/Fixtures.h"
#include "package/ItemExtraction.h"
#include "package/SaverSettings.h"
#include "platform/Trace.h"
#include "slides/Background.h"

namespace glimmer::testing {
namespace {

std::unique_ptr<SaverUnderTest> StartSaver(const PackageContent& c, std::vector<std::string> args = {"/s"}) {
  auto s = std::make_unique<SaverUnderTest>(std::move(args), WritePackageFile(c));
  s->Window->Create();
  return s;
}

TEST(StartRoutine, FirstPictureIsShownDirectlyFullScreen) {
  auto s = StartSaver(PicturePackage(3));
  EXPECT_TRUE(s->Window->Mode().Saver);
  EXPECT_FALSE(s->Window->Mode().Preview);
  EXPECT_FALSE(Trans().TransitionBusy.load());
  const Bitmap32& screen = s->Form.Image32().Screen();
  ASSERT_EQ(screen.Width(), 800);
  // A 64 x 48 picture resized to fit 800 x 600 fills the screen.
  EXPECT_EQ(screen.At(400, 300), Palette(0));
  EXPECT_EQ(screen.At(5, 5), Palette(0));
  EXPECT_EQ(s->Form.Caption, "Fixture Saver");
  EXPECT_TRUE(s->Form.Hooked);
  EXPECT_EQ(s->S.Keys.Registered.size(), 2u);
  EXPECT_EQ(s->Form.Color, 0x00402010u);
}

TEST(StartRoutine, TimerUsesSecondsOrTheItemDuration) {
  struct Case {
    int Items;
    int Duration0;
    bool DesktopStart;
    bool Enabled;
    uint32_t Interval;
  } cases[] = {
      {3, 0, false, true, 5000},  {3, 12, false, true, 12000}, {3, 0, true, true, 1},
      {1, 0, false, false, 5000}, {0, 0, false, false, 5000},
  };
  for (const Case& c : cases) {
    PackageContent p = PicturePackage(c.Items);
    if (c.Items > 0) p.Images[0].Entry.Duration = c.Duration0;
    p.Trailer.DesktopStart = c.DesktopStart;
    auto s = StartSaver(p);
    EXPECT_EQ(s->ItemTimer().Enabled(), c.Enabled) << c.Items << " " << c.Duration0 << " " << c.DesktopStart;
    if (c.Enabled) {
      EXPECT_EQ(s->ItemTimer().Interval(), c.Interval) << c.Items << " " << c.Duration0;
    }
    EXPECT_FALSE(s->Window->Settings().DesktopStart);
  }
}

TEST(StartRoutine, DesktopStartShowsTheDesktopThenTheCountedItem) {
  PackageContent p = PicturePackage(3);
  p.Trailer.DesktopStart = 1;
  auto s = StartSaver(p);
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), s->S.Desktop.Fill);
  EXPECT_EQ(s->S.Journal.Count("desktop.copy"), 1);
  // The first tick brings item 0.
  ASSERT_TRUE(s->ItemTimer().Fire());
  ASSERT_TRUE(s->Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(0));
  // The stored setting is untouched.
  EXPECT_FALSE(s->S.Registry.KeyExists(SettingsKey("Fixture Saver")));
}

TEST(StartRoutine, OneStillPictureEmptiesTheEffectsAndStopsTheTimer) {
  auto s = StartSaver(PicturePackage(1));
  EXPECT_TRUE(s->Window->Settings().Effect.empty());
  EXPECT_FALSE(s->ItemTimer().Enabled());
}

TEST(StartRoutine, TwoMonitorsGetASecondForm) {
  PackageContent p = PicturePackage(3);
  SaverUnderTest s({"/s"}, WritePackageFile(p));
  s.S.Screens.Rects = {Rect{0, 0, 800, 600}, Rect{800, 0, 1440, 480}};
  s.Window->Create();
  ASSERT_EQ(s.Form.LiveSecondForms, 1);
  FakeSecondForm& second = *s.Form.SecondForms.at(0);
  EXPECT_EQ(second.image.Bitmap.Width(), 640);
  // The first picture goes to both screens.
  EXPECT_EQ(second.image.Screen().At(10, 10), Palette(0));
  s.Window->FormClose();
  EXPECT_EQ(s.Form.LiveSecondForms, 0);
}

// A package whose items follow as plain copies: no transition worker.
PackageContent PlainPicturePackage(int n) {
  PackageContent p = PicturePackage(n);
  p.ExtraData[kEffectText].clear();
  return p;
}

// A BMP header claiming 100000 x 100000 pixels, with no data behind it.
std::vector<uint8_t> BombBmp() {
  std::vector<uint8_t> b = SolidBmp(2, 2, Palette(0));
  for (int at : {18, 22}) {  // biWidth, biHeight
    const uint32_t v = 100000;
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  return b;
}

// n plain pictures on a tiled background picture of Palette(4), which
// differs from the window's colour.
PackageContent BackgroundPicturePackage(int n) {
  PackageContent p = PlainPicturePackage(n);
  p.Background = SolidBmp(8, 8, Palette(4));
  p.Trailer.BackgroundExt = ExtField::Of(".bmp");
  p.Trailer.BackgroundPictureMode = kBackgroundTile;
  return p;
}

TEST(TimerTick, IntervalFollowsTheItemShown) {
  PackageContent p = PlainPicturePackage(3);
  p.Images[1].Entry.Duration = 9;
  auto s = StartSaver(p);
  ASSERT_TRUE(s->ItemTimer().Fire());
  EXPECT_EQ(s->ItemTimer().Interval(), 9000u);
  EXPECT_TRUE(s->ItemTimer().Enabled());
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(1));
  ASSERT_TRUE(s->ItemTimer().Fire());
  EXPECT_EQ(s->ItemTimer().Interval(), 5000u);
}

TEST(TimerTick, TheTimerWaitsForTheTransition) {
  auto s = StartSaver(PicturePackage(3));
  ASSERT_TRUE(s->ItemTimer().Fire());  // a fade: the timer stays off
  EXPECT_TRUE(Trans().TransitionBusy.load());
  EXPECT_FALSE(s->ItemTimer().Enabled());
  ASSERT_TRUE(s->Invoker.PumpUntil([&] { return s->ItemTimer().Enabled(); }));  // RestartTimer
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(1));
}

// Counts the extractions of the item at a position of the saver file.
class ExtractionCounter {
 public:
  explicit ExtractionCounter(int64_t position) : needle_("Position=" + std::to_string(position) + ",") {
    previous_ = SetTraceHook([this](std::string_view t) {
      if (t.find(needle_) != std::string_view::npos) ++count;
    });
  }
  ~ExtractionCounter() { SetTraceHook(std::move(previous_)); }
  int count = 0;

 private:
  std::string needle_;
  TraceHook previous_;
};

size_t TempItemFiles() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(TempFolder())) n += e.path().filename().string().starts_with("SSIMG");
  return n;
}

// A picture whose data does not decode is skipped without a word and tried
// again when it comes up in the next round: extracted anew, its file gone
// each time. A decompression bomb (more pixels than any picture may have)
// is dropped for the run after one try, as a failed extraction is.
TEST(TimerTick, APictureThatDoesNotDecodeIsTriedAgainEachRoundABombOnce) {
  struct Case {
    const char* Ext;
    std::vector<uint8_t> Data;
    int Extractions;  // in three rounds
  } cases[] = {
      {".bmp", {1, 2, 3, 4}, 3},
      {".jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}, 3},
      {".wmf", {1, 2, 3, 4, 5, 6, 7, 8}, 3},
      {".bmp", BombBmp(), 1},
  };
  for (const Case& c : cases) {
    PackageContent p = PlainPicturePackage(3);
    p.Images[1].Data = c.Data;
    p.Images[1].Entry.Ext = ExtField::Of(c.Ext);
    const std::string path = WritePackageFile(p);
    const Package pkg = ReadPackage(path);
    ExtractionCounter item1(pkg.PositionOf(pkg.Images[1]));
    SaverUnderTest s({"/s"}, path);
    s.Window->Create();
    s.ItemTimer().Fire();
    EXPECT_EQ(s.Form.Image32().Screen().At(400, 300), Palette(0)) << c.Ext;
    for (int tick = 0; tick < 6; ++tick) s.ItemTimer().Fire();  // two more rounds
    EXPECT_EQ(item1.count, c.Extractions) << c.Ext << " " << c.Data.size();
    EXPECT_EQ(TempItemFiles(), 0u) << c.Ext;
    EXPECT_TRUE(s.S.Messages.Boxes.empty()) << c.Ext;
    EXPECT_TRUE(s.ItemTimer().Enabled()) << c.Ext;
    EXPECT_FALSE(s.Form.Terminated) << c.Ext;
  }
}

// Two pictures that never decode around a good one: the good one stays on
// screen round after round, with no message; the broken first item leaves
// the saver's background on screen until the good one comes, shown directly.
TEST(TimerTick, TwoBrokenJpegsAroundAGoodPictureKeepTheGoodOneOnScreen) {
  PackageContent p = BackgroundPicturePackage(3);
  for (int i : {0, 2}) {
    p.Images[static_cast<size_t>(i)].Entry.Ext = ExtField::Of(".jpg");
    p.Images[static_cast<size_t>(i)].Data = {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3};
  }
  auto s = StartSaver(p);
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(4)) << "the background is not on screen";
  EXPECT_TRUE(s->ItemTimer().Enabled());
  ASSERT_TRUE(s->ItemTimer().Fire());
  EXPECT_FALSE(Trans().TransitionBusy.load()) << "the first picture shown comes directly";
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(1));
  for (int tick = 0; tick < 9; ++tick) {
    ASSERT_TRUE(s->Invoker.PumpUntil([&] { return s->ItemTimer().Enabled(); })) << tick;
    s->ItemTimer().Fire();
    ASSERT_TRUE(s->Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
    EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(1)) << tick;
  }
  EXPECT_TRUE(s->S.Messages.Boxes.empty());
  EXPECT_FALSE(s->Form.Terminated);
}

// Nothing but pictures that do not decode: the background stays on screen,
// no message comes, and input still ends the saver.
TEST(TimerTick, OnlyBrokenPicturesShowTheBackgroundAndInputEndsTheSaver) {
  for (int n : {1, 2}) {
    PackageContent p = BackgroundPicturePackage(n);
    for (ImageItem& item : p.Images) item.Data = {'B', 'M', 9, 9};
    auto s = StartSaver(p);
    s->Window->FormShow();
    for (int tick = 0; tick < 4 && s->ItemTimer().Enabled(); ++tick) s->ItemTimer().Fire();
    EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(4)) << n;
    EXPECT_EQ(s->Form.Image32().Screen().At(3, 597), Palette(4)) << n;
    EXPECT_TRUE(s->S.Messages.Boxes.empty()) << n;
    EXPECT_FALSE(s->Form.Terminated) << n;
    s->Window->DeactivateScrSaver(KeyMsg(kWmKeyDown, 'A'));
    EXPECT_TRUE(s->Window->Closed()) << n;
    EXPECT_FALSE(s->Window->EndedInError()) << n;
  }
}

// A full temporary filesystem: an item that cannot be written is skipped
// and leaves no partial file; the others go on.
TEST(TimerTick, AnItemThatCannotBeWrittenIsSkippedWithoutAPartialFile) {
  PackageContent p = PlainPicturePackage(3);
  p.Images[1].Data = SolidBmp(400, 300, Palette(1));  // 360 KB, over the space left
  auto s = StartSaver(p);
  {
    test::FileSizeLimit full(100000);
    s->ItemTimer().Fire();
    EXPECT_EQ(TempItemFiles(), 0u);
    s->ItemTimer().Fire();
  }
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(2));
  EXPECT_TRUE(s->S.Messages.Boxes.empty());
}

// When not one item can be extracted the player says the package is broken
// instead of showing a blank screen.
TEST(StartRoutine, NoItemExtractableShowsTheBrokenPackageMessage) {
  PackageContent p = PlainPicturePackage(2);
  p.Images[0].Data = SolidBmp(400, 300, Palette(0));
  p.Images[1].Data = SolidBmp(400, 300, Palette(1));
  const std::string path = WritePackageFile(p);
  SaverUnderTest s({"/s"}, path);
  {
    test::FileSizeLimit full(100000);
    s.Window->Create();
    if (!s.Form.Terminated) s.ItemTimer().Fire();
  }
  ASSERT_EQ(s.S.Messages.Boxes.size(), 1u);
  EXPECT_EQ(s.S.Messages.Boxes[0].Caption, "Fixture Saver");
  EXPECT_NE(s.S.Messages.Boxes[0].Text.find("The file is corrupted"), std::string::npos);
  EXPECT_TRUE(s.Form.Terminated);
  EXPECT_TRUE(s.Window->EndedInError());  // the same exit status as at the start
  EXPECT_FALSE(s.ItemTimer().Enabled());
  EXPECT_EQ(TempItemFiles(), 0u);
}

// A worker drawing into the second screen's window when the window closes
// has ended before that window is freed.
TEST(CloseHandler, ATransitionOnTheSecondScreenEndsBeforeItsWindowIsFreed) {
  SaverUnderTest s({"/s"}, WritePackageFile(PicturePackage(3)));
  s.S.Screens.Rects = {Rect{0, 0, 800, 600}, Rect{800, 0, 1600, 600}};
  s.Window->Create();
  ASSERT_EQ(s.Form.LiveSecondForms, 1);
  const FakeSecondForm& second = *s.Form.SecondForms.at(0);
  // The next picture goes to the second screen through a fade; after its
  // first frame there the worker waits on its next publication.
  const int presents = second.Presents;
  ASSERT_TRUE(s.ItemTimer().Fire());
  ASSERT_TRUE(Trans().TransitionBusy.load());
  ASSERT_TRUE(s.Invoker.PumpUntil([&] { return second.Presents > presents; }));
  ASSERT_TRUE(Trans().TransitionBusy.load());
  s.Form.Close();
  EXPECT_FALSE(Trans().TransitionBusy.load()) << "the worker outlived the close handler";
  EXPECT_EQ(s.Form.LiveSecondForms, 0);
}

TEST(CloseHandler, SaverModeInOrder) {
  PackageContent p = PicturePackage(3);
  p.ExtraData[kExitlinkText] = "https://example.com/bye";
  auto s = StartSaver(p);
  const size_t before = s->S.Journal.Entries.size();
  s->Window->FormClose();
  std::vector<std::string> tail(s->S.Journal.Entries.begin() + static_cast<long>(before), s->S.Journal.Entries.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"timer0.off", "form.hide", "form.hook 0", "cursor.show", "form.syshook 0",
                                            "spi.running 0", "cursor.show", "shell.open https://example.com/bye"}))
      << "got: " << ::testing::PrintToString(tail);
  EXPECT_TRUE(Trans().TransitionAbort.load());
  EXPECT_FALSE(s->S.Registry.KeyExists(SettingsKey("Fixture Saver")));
}

// The saver changes its settings in memory at the start (the desktop start is
// used once; one item leaves no effects): ended by the system or inside a
// daemon's window, it must not store them over the user's.
TEST(CloseHandler, TheSaverStoresNoSettingsHowEverItEnds) {
  PackageContent p = PicturePackage(1);
  p.Trailer.DesktopStart = 1;
  const std::string path = WritePackageFile(p);
  for (bool hosted : {false, true}) {
    SaverUnderTest s({hosted ? "-root" : "/s"}, path, 800, 600, HostedTarget{hosted, hosted ? 0x42u : 0u});
    s.Window->Create();
    ASSERT_TRUE(s.Window->Settings().Effect.empty()) << hosted;
    if (hosted) {
      s.Window->FormClose();
    } else {
      s.Window->EndBySystem();
    }
    EXPECT_TRUE(s.Window->Closed()) << hosted;
    EXPECT_FALSE(s.S.Registry.KeyExists(SettingsKey("Fixture Saver"))) << hosted;
  }
}

TEST(CloseHandler, ConfigurationStoresTheSettingsAndOpensNothing) {
  auto s = StartSaver(PicturePackage(2), {"/c"});
  EXPECT_FALSE(s->Window->Mode().Saver);
  s->Window->FormClose();
  EXPECT_TRUE(s->S.Registry.KeyExists(SettingsKey("Fixture Saver")));
  EXPECT_TRUE(s->S.Sh.Opened.empty());
}

TEST(CloseHandler, PreviewStoresAndOpensNothing) {
  auto s = StartSaver(PicturePackage(2), {"/p", "1234"});
  s->Window->FormClose();
  EXPECT_FALSE(s->S.Registry.KeyExists(SettingsKey("Fixture Saver")));
  EXPECT_TRUE(s->S.Sh.Opened.empty());
}

TEST(Preview, ShowsOnlyThePreviewPicture) {
  PackageContent p = PicturePackage(2);
  p.Preview = SolidBmp(30, 20, 0xFF112233u);
  auto s = StartSaver(p, {"/p", "1234"});
  EXPECT_TRUE(s->Window->Mode().Preview);
  EXPECT_EQ(s->Form.EmbeddedIn, 1234u);
  EXPECT_EQ(s->Form.Bounds(), SizeRect(152, 112));
  EXPECT_GE(s->S.Journal.IndexOf("form.scale 152/800"), 0);
  ASSERT_EQ(s->Form.Preview.Width(), 30);
  EXPECT_EQ(s->Form.Preview.At(3, 3), 0xFF112233u);
  EXPECT_EQ(s->Form.Color, 0u);
  EXPECT_FALSE(s->ItemTimer().Enabled());
  EXPECT_FALSE(s->Form.Hooked);
  EXPECT_TRUE(s->Form.Caption.empty());  // no tables read, not even the title
  EXPECT_FALSE(std::filesystem::exists(TempFolder() + "SSIMG.BMP"));
}

TEST(BrokenPackage, OneMessageBoxThenTermination) {
  for (const char* mode : {"/s", "/c"}) {
    const std::string path = WritePackageFile(PicturePackage(1));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    bytes.back() = 'Y';  // wrong mark
    WriteFileBytes(path, bytes);
    SaverUnderTest s({mode}, path);
    s.Window->Create();
    ASSERT_EQ(s.S.Messages.Boxes.size(), 1u) << mode;
    EXPECT_EQ(s.S.Messages.Boxes[0].Caption, "Screen Saver");
    EXPECT_EQ(s.S.Messages.Boxes[0].Text,
              "The screen saver can not run because of one of the following reasons:\r\n\r\n* The file is corrupted\r\n"
              "* Your computer is out of resources\r\n* Windows error");
    EXPECT_EQ(s.S.Messages.Boxes[0].Flags, kMbIconError);
    EXPECT_TRUE(s.Form.Terminated);
    EXPECT_TRUE(s.Window->EndedInError());
    EXPECT_TRUE(s.S.Cur.Counter.Visible());
    EXPECT_EQ(s.S.Keys.Registered.size(), 2u);  // hot keys still registered
    EXPECT_FALSE(s.Form.Hooked);
  }
}

}  // namespace
}  // namespace glimmer::testing
