// The choice of hosted mode from the command line and XSCREENSAVER_WINDOW,
// and the refusal of unusable window ids.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/HostedMode.h"
#include "trans/TransThread.h"

namespace glimmer {
namespace {

TEST(HostedModeDecision, ArgumentsAndTheDaemonsVariable) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    bool hosted;
    uint64_t window;
    bool error;
  };
  const Case cases[] = {
      {{}, nullptr, false, 0, false},
      {{}, "0x1234", true, 0x1234, false},  // a daemon starting the saver bare
      {{}, "nonsense", false, 0, false},
      {{"-root"}, nullptr, true, 0, false},
      {{"--root"}, "0x1234", true, 0x1234, false},  // the variable wins over -root
      {{"-root"}, "4660", true, 4660, false},
      {{"-root"}, "junk", true, 0, false},
      {{"-window-id", "0x2A"}, nullptr, true, 42, false},
      {{"--window-id", "42"}, "0x99", true, 42, false},
      {{"-window-id"}, nullptr, true, 0, true},
      {{"-window-id", "zz"}, nullptr, true, 0, true},
      {{"-window-id", "0"}, nullptr, true, 0, true},
      {{"/s"}, "0x1234", false, 0, false},  // the Windows switches stay what they are
      {{"/p", "5"}, "0x1234", false, 0, false},
      {{"/c"}, nullptr, false, 0, false},
      {{"-r"}, nullptr, false, 0, false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    label += c.env != nullptr ? std::string("XSCREENSAVER_WINDOW=") + c.env : std::string("(unset)");
    const HostedDecision d = DecideHostedMode(c.args, c.env);
    EXPECT_EQ(d.Target.Hosted, c.hosted) << label;
    EXPECT_EQ(d.Target.Window, c.window) << label;
    EXPECT_EQ(!d.Error.empty(), c.error) << label;
  }
}

TEST(HostedModeDecision, PreviewAndHostedNeedAUsableWindow) {
  auto problem = [](std::vector<std::string> args, const char* env = nullptr) {
    return HostWindowProblem(args, DecideHostedMode(args, env));
  };
  EXPECT_TRUE(problem({"/p"}));
  EXPECT_TRUE(problem({"/p", "zz"}));
  EXPECT_TRUE(problem({"-p", "0"}));
  EXPECT_TRUE(problem({"-window-id"}));
  EXPECT_TRUE(problem({"-root"})) << "the root window is resolved before the check; 0 means no X display";
  // Without an X display a window cannot be looked at, so a well-formed id passes.
  EXPECT_FALSE(problem({"/p", "123"}));
  EXPECT_FALSE(problem({"/s"}));
  EXPECT_FALSE(problem({}));
}

}  // namespace
}  // namespace glimmer

namespace glimmer::testing {
namespace {

TEST(HostedSaver, InputCursorKeysAndLinksStayTheDaemons) {
  PackageContent p = PicturePackage(3);
  p.ExtraData[kExitlinkText] = "https://example.com/bye";
  SaverUnderTest s({"-root"}, WritePackageFile(p), 640, 400, HostedTarget{true, 0x42});
  s.Form.HostRect = SizeRect(640, 400);
  s.S.Screens.Rects = {Rect{0, 0, 800, 600}, Rect{800, 0, 1440, 480}};
  s.Window->Create();
  TSSWindow& w = *s.Window;
  EXPECT_TRUE(w.Mode().Saver);
  EXPECT_FALSE(w.Mode().Preview);
  EXPECT_TRUE(w.Mode().Hosted);
  EXPECT_EQ(s.Form.EmbeddedIn, 0x42u);
  EXPECT_EQ(s.Form.Bounds(), SizeRect(640, 400));
  EXPECT_FALSE(s.Form.Hooked) << "no input filter: input is the daemon's";
  EXPECT_TRUE(s.S.Keys.Registered.empty()) << "no key grabs";
  EXPECT_TRUE(s.S.Cur.Counter.Visible());
  EXPECT_TRUE(s.Form.SecondForms.empty()) << "the daemon runs one copy per monitor";
  for (const std::string& e : s.S.Journal.Entries) {
    EXPECT_NE(e, "cursor.hide");
    EXPECT_NE(e, "spi.running 1");
    EXPECT_NE(e, "form.syshook 1");
  }
  EXPECT_EQ(s.Form.Image32().Screen().At(320, 200), Palette(0));
  w.FormClose();
  EXPECT_TRUE(s.S.Sh.Opened.empty()) << "no exit link over a screen that may be locked";
}

// The host grows: the current picture is composed again at the new size, its
// fitting, centring and background included.
TEST(HostedSaver, AResizedHostGetsThePictureAtItsNewSize) {
  SaverUnderTest s({"-root"}, WritePackageFile(PicturePackage(3)), 640, 400, HostedTarget{true, 0x42});
  s.Form.HostRect = SizeRect(640, 400);
  s.Window->Create();
  // 64 x 48 fitted into 640 x 400: 533 x 400 at x = 53.
  EXPECT_EQ(s.Form.Image32().Screen().At(30, 200), 0xFF102040u);
  EXPECT_EQ(s.Form.Image32().Screen().At(60, 200), Palette(0));
  s.Form.SetScreenSize(1000, 600);
  Trans().TransitionBusy = true;
  EXPECT_FALSE(s.Window->HostResized()) << "a running transition keeps its size until it ends";
  Trans().TransitionBusy = false;
  ASSERT_TRUE(s.Window->HostResized());
  const Bitmap32& screen = s.Form.Image32().Screen();
  ASSERT_EQ(screen.Width(), 1000);
  // 64 x 48 fitted into 1000 x 600: 800 x 600 at x = 100.
  EXPECT_EQ(screen.At(90, 300), 0xFF102040u);
  EXPECT_EQ(screen.At(110, 300), Palette(0));
  EXPECT_EQ(screen.At(890, 599), Palette(0));
  EXPECT_EQ(screen.At(910, 300), 0xFF102040u);
}

TEST(StartRoutine, MonitorsAfterTheSecondAreBlanked) {
  SaverUnderTest s({"/s"}, WritePackageFile(PicturePackage(3)));
  s.S.Screens.Rects = {Rect{0, 0, 800, 600}, Rect{800, 0, 1440, 480}, Rect{1440, 0, 1840, 300}, Rect{0, 600, 400, 900}};
  s.Window->Create();
  // The second monitor's form, then the blank ones.
  ASSERT_EQ(s.Form.SecondForms.size(), 3u);
  ASSERT_EQ(s.Form.LiveSecondForms, 3);
  EXPECT_EQ(s.Form.SecondForms[0]->image.Screen().At(10, 10), Palette(0));
  for (size_t i = 1; i < 3; ++i)
    EXPECT_TRUE(s.Form.SecondForms[i]->image.Screen().Empty()) << "nothing is drawn on a blanked monitor (its window is black)";
  s.Window->FormClose();
  EXPECT_EQ(s.Form.LiveSecondForms, 0);
}

}  // namespace
}  // namespace glimmer::testing
