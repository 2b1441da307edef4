/*
 * Sends window messages to a full-screen saver built on fakes and checks which of them end it,
 * what the function keys do, and in what order password, music, window and exit link follow. Most
 * tests use Running, which writes a package with the wanted exit settings, creates and shows the
 * window, then hands messages straight to DeactivateScrSaver. Outcomes are read from the fakes,
 * among them a journal whose entry positions give the order of effects. An end during a transition
 * is put off: it sets flags in the shared Trans(), and the test must pump the invoker before the
 * window closes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "AppFixture.h"

namespace glimmer::testing {
namespace {

// The tests fill this by position, so the order of the fields must stay: {false, true, true, true}
// turns off the mouse move alone.
struct ExitSettings {
  bool Move = true, Button = true, Keyboard = true, Esc = true;
};

constexpr const char* kBye = "https://example.com/bye";

// A running full-screen saver of three pictures; password: the desktop's
// "ScreenSaveUsePassword" when it starts.
struct Running {
  // Without a password argument the registry value is not written at all, which is a different
  // case from writing 0.
  explicit Running(ExitSettings e = {}, std::string exitLink = kBye, std::string f1Link = "",
                   std::optional<uint32_t> password = std::nullopt, int effectSpeed = 10)
      : saver({"/s"}, MakeFile(e, std::move(exitLink), std::move(f1Link), effectSpeed)) {
    // Set before the window starts, because moves are measured from where the pointer is then:
    // with 100,100 a move to 105,100 is jitter and one to 106,100 ends the saver.
    saver.S.Cur.Position = Point{100, 100};
    if (password) saver.S.Registry.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", *password);
    saver.Window->Create();
    saver.Window->FormShow();
  }
  // Static, so that a test which must change a fake before Create can build the same package
  // without a Running, whose constructor has already shown the window.
  static std::string MakeFile(ExitSettings e, std::string exitLink, std::string f1Link, int effectSpeed) {
    PackageContent c = PicturePackage(3);
    c.Trailer.EffectSpeed = effectSpeed;
    c.Trailer.ExitMouseMove = e.Move;
    c.Trailer.ExitMouseButton = e.Button;
    c.Trailer.ExitKeyboard = e.Keyboard;
    c.Trailer.ExitESC = e.Esc;
    c.ExtraData[kExitlinkText] = exitLink;
    c.ExtraData[kF1linkText] = f1Link;
    return WritePackageFile(c);
  }
  bool Closed() const { return saver.Window->Closed(); }
  void Send(const Msg& m) { saver.Window->DeactivateScrSaver(m); }
  SaverUnderTest saver;
};

// The limit holds for each axis by itself: 105,105 is about seven pixels away in a straight line
// and still counts as jitter, while six pixels on one axis are enough.
TEST(InputFilter, FiveMovedPixelsAreJitterSixEndTheSaver) {
  struct Case {
    int X, Y;
    bool Ends;
  } cases[] = {{100, 100, false}, {105, 105, false}, {95, 95, false}, {106, 100, true},
               {100, 106, true},  {94, 100, true},   {100, 94, true}};
  for (const Case& c : cases) {
    Running r;
    ASSERT_FALSE(r.Closed());
    r.Send(MouseMsg(kWmMouseMove, c.X, c.Y));
    EXPECT_EQ(r.Closed(), c.Ends) << c.X << "," << c.Y;
  }
}

TEST(InputFilter, SmallMovesAddUpFromTheStartPoint) {
  Running r;
  // Single steps of one pixel would never reach the limit if they were measured from the move
  // before; measured from 100,100 the step to 106 is the sixth pixel.
  for (int x = 101; x <= 105; ++x) r.Send(MouseMsg(kWmMouseMove, x, 100));
  EXPECT_FALSE(r.Closed());
  r.Send(MouseMsg(kWmMouseMove, 106, 100));
  EXPECT_TRUE(r.Closed());
}

// Where the pointer's place is known only from its events, the first move
// seen sets the start point; moves are measured from there.
TEST(InputFilter, WithoutAKnownPointerTheFirstMoveIsTheStartPoint) {
  struct Case {
    Point First, Then;
    bool Ends;
  } cases[] = {{{400, 300}, {405, 295}, false}, {{400, 300}, {406, 300}, true}, {{0, 0}, {3, 3}, false}};
  for (const Case& c : cases) {
    SaverUnderTest saver({"/s"}, Running::MakeFile({}, kBye, "", 10));
    // Has to come before Create and FormShow, so this test cannot use Running.
    saver.S.Cur.KnownBeforeInput = false;
    saver.Window->Create();
    saver.Window->FormShow();
    saver.Window->DeactivateScrSaver(MouseMsg(kWmMouseMove, c.First.X, c.First.Y));
    EXPECT_FALSE(saver.Window->Closed()) << "the first move ended the saver";
    // From 400,300 the point 405,295 is five off on both axes and stays within the limit; 406,300
    // is six off on one axis and ends the saver.
    saver.Window->DeactivateScrSaver(MouseMsg(kWmMouseMove, c.Then.X, c.Then.Y));
    EXPECT_EQ(saver.Window->Closed(), c.Ends) << c.First << " then " << c.Then;
  }
}

TEST(InputFilter, WithMouseMoveOffAMoveShowsTheCursorAndEndsNothing) {
  Running r(ExitSettings{false, true, true, true});
  const int before = r.saver.S.Cur.Counter.Count();
  r.Send(MouseMsg(kWmMouseMove, 300, 300));
  r.Send(MouseMsg(kWmMouseMove, 301, 300));
  EXPECT_FALSE(r.Closed());
  // Both moves count although the second is one pixel from the first: the start point stays at
  // 100,100, so each lies far outside the limit and raises the cursor counter by one.
  EXPECT_EQ(r.saver.S.Cur.Counter.Count(), before + 2);
  r.Send(MouseMsg(kWmMouseMove, 102, 100));  // within 5 pixels: no cursor change
  EXPECT_EQ(r.saver.S.Cur.Counter.Count(), before + 2);
}

// Esc has a setting of its own, for its key down only: it ends the saver with the keyboard off,
// and does not end it with Esc off even if other keys would. The release of Esc goes by the
// keyboard setting like another key. Application activation goes by the button setting, as the
// last two rows show. Button releases, double clicks, the wheel and hot keys end nothing even with
// all four settings on.
TEST(InputFilter, MessagesAgainstTheExitSettings) {
  struct Case {
    Msg M;
    ExitSettings E;
    bool Ends;
    const char* Name;
  } cases[] = {
      {KeyMsg(kWmKeyDown, 'A'), {true, true, true, true}, true, "key down"},
      {KeyMsg(kWmKeyUp, 'A'), {true, true, true, true}, true, "key up"},
      {KeyMsg(kWmSysKeyDown, 0x12), {true, true, true, true}, true, "system key down"},
      {KeyMsg(kWmSysKeyUp, 0x12), {true, true, true, true}, true, "system key up"},
      {KeyMsg(kWmKeyDown, 'A'), {true, true, false, true}, false, "key with keyboard off"},
      {KeyMsg(kWmKeyDown, kVkEscape), {false, false, false, true}, true, "Esc with keyboard off"},
      {KeyMsg(kWmKeyUp, kVkEscape), {false, false, false, true}, false, "Esc up with keyboard off"},
      {KeyMsg(kWmKeyDown, kVkEscape), {true, true, false, false}, false, "Esc with Esc off"},
      {KeyMsg(kWmKeyDown, kVkF1), {false, false, false, true}, false, "F1 with keyboard off"},
      {MouseMsg(kWmLButtonDown, 100, 100), {true, true, true, true}, true, "left press"},
      {MouseMsg(kWmRButtonDown, 100, 100), {true, true, true, true}, true, "right press"},
      {MouseMsg(kWmMButtonDown, 100, 100), {true, true, true, true}, true, "middle press"},
      {MouseMsg(kWmLButtonDown, 100, 100), {true, false, true, true}, false, "press with buttons off"},
      {MouseMsg(kWmLButtonUp, 100, 100), {true, true, true, true}, false, "release"},
      {MouseMsg(kWmRButtonUp, 100, 100), {true, true, true, true}, false, "right release"},
      {MouseMsg(kWmLButtonDblClk, 100, 100), {true, true, true, true}, false, "double click"},
      {Msg{kWmMouseWheel, 120, {}}, {true, true, true, true}, false, "wheel"},
      {Msg{kWmHotKey, 1, {}}, {true, true, true, true}, false, "hot key"},
      {Msg{kWmActivate, 1, {}}, {true, true, true, true}, true, "activate"},
      {Msg{kWmNcActivate, 1, {}}, {true, true, true, true}, true, "non-client activate"},
      {Msg{kWmActivateApp, 0, {}}, {true, true, true, true}, true, "application activation"},
      {Msg{kWmActivateApp, 0, {}}, {true, false, true, true}, false, "activation with buttons off"},
  };
  for (const Case& c : cases) {
    // A fresh saver for each row, since one that has closed could not show whether the next
    // message ends it.
    Running r(c.E);
    r.Send(c.M);
    EXPECT_EQ(r.Closed(), c.Ends) << c.Name;
  }
}

// The same key is sent twice, so that only Suspend and Resume can account for the different
// results.
TEST(InputFilter, SuspendedInputIsIgnored) {
  Running r;
  r.saver.Window->Suspend();
  r.Send(KeyMsg(kWmKeyDown, 'A'));
  EXPECT_FALSE(r.Closed());
  r.saver.Window->Resume();
  r.Send(KeyMsg(kWmKeyDown, 'A'));
  EXPECT_TRUE(r.Closed());
}

// While a message box is up, nothing the user does to it ends the saver:
// Enter on its button, the pointer moved to it and clicked. Afterwards the
// release of that Enter counts for nothing and the pointer counts from
// where the box left it; the next real input ends the saver as before.
TEST(InputFilter, AMessageBoxSuspendsTheExitFilterWhileItIsUp) {
  Running r;
  // The hook stands for what the user does while the box is up, so its messages reach the filter
  // before ShowMessage returns.
  r.saver.S.Messages.WhileShown = [&] {
    // The fake pointer is moved along with the message, because the new start point after the box
    // is the pointer's place and not the last move seen.
    r.saver.S.Cur.Position = Point{400, 320};
    r.Send(MouseMsg(kWmMouseMove, 400, 320));
    r.Send(MouseMsg(kWmLButtonDown, 400, 320));
    r.Send(KeyMsg(kWmKeyDown, 0x0D));
    EXPECT_FALSE(r.Closed()) << "input on the box ended the saver";
  };
  r.saver.Window->ShowMessage("The picture cannot be copied.", "Fixture Saver", kMbIconError);
  ASSERT_EQ(r.saver.S.Messages.Boxes.size(), 1u);
  r.Send(KeyMsg(kWmKeyUp, 0x0D));
  // Four pixels from 400,320 on both axes, but far from the old start point 100,100: it would end
  // the saver if the box had not reset the start. The next move, to 400,327, is seven off and does
  // end it.
  r.Send(MouseMsg(kWmMouseMove, 404, 316));
  EXPECT_FALSE(r.Closed());
  r.Send(MouseMsg(kWmMouseMove, 400, 327));
  EXPECT_TRUE(r.Closed());

  Running keys;
  keys.saver.Window->ShowMessage("text", "caption", kMbIconError);
  keys.Send(KeyMsg(kWmKeyUp, 0x0D));
  // After a box only the release is passed over; a key pressed anew counts at once, even as the
  // first press since the box.
  keys.Send(KeyMsg(kWmKeyDown, 'A'));  // a new key press ends it
  EXPECT_TRUE(keys.Closed());
}

// The boxes the window shows itself go the same way: the broken-package
// box of a running saver.
TEST(InputFilter, TheRunTimeBrokenPackageBoxIgnoresInput) {
  PackageContent c = PicturePackage(2);
  c.Trailer.DesktopStart = 1;  // the desktop first: no picture read yet
  SaverUnderTest s({"/s"}, WritePackageFile(c));
  s.Window->Create();
  s.Window->FormShow();
  ASSERT_TRUE(s.S.Messages.Boxes.empty());
  // Starts as true so that the check below also fails if the hook never ran.
  bool closedWhileUp = true;
  s.S.Messages.WhileShown = [&] {
    s.Window->DeactivateScrSaver(KeyMsg(kWmKeyDown, 0x0D));
    s.Window->DeactivateScrSaver(MouseMsg(kWmMouseMove, 300, 300));
    closedWhileUp = s.Window->Closed();
  };
  // The saver file is gone: no item can be extracted any more.
  std::filesystem::remove(s.Window->Context().ExePath);
  // The box comes only once the items have been found impossible to extract, so the timer is fired
  // until it appears, six times at most.
  for (int tick = 0; tick < 6 && s.S.Messages.Boxes.empty(); ++tick) {
    // The worker must be idle before the next tick, and it may need this thread to pump in order
    // to finish.
    s.Invoker.PumpUntil([&] { return !Trans().TransitionBusy.load(); });
    s.ItemTimer().Fire();
  }
  ASSERT_EQ(s.S.Messages.Boxes.size(), 1u);
  EXPECT_FALSE(closedWhileUp);
  // The box itself did not end the saver, but once it is gone the saver ends, and as a failure.
  EXPECT_TRUE(s.Form.Terminated);
  EXPECT_TRUE(s.Window->EndedInError());
}

TEST(InputFilter, F1OpensItsLinkInsteadOfTheExitLinkAfterClosing) {
  Running r({}, "https://example.com/bye", "https://example.com/help");
  r.Send(KeyMsg(kWmKeyDown, kVkF1));
  EXPECT_TRUE(r.Closed());
  // The comparison is with the whole list: exactly one link is opened, so the F1 link replaces the
  // exit link and is not added to it.
  EXPECT_EQ(r.saver.S.Sh.Opened, (std::vector<std::string>{"https://example.com/help"}));
  EXPECT_GT(r.saver.S.Journal.IndexOf("shell.open https://example.com/help"), r.saver.S.Journal.IndexOf("form.hide"));
}

// An empty F1 link is the same as none: F1 then ends the saver as an ordinary key does, with the
// exit link.
TEST(InputFilter, F1WithoutItsLinkOpensTheExitLink) {
  Running r({}, "https://example.com/bye", "");
  r.Send(KeyMsg(kWmKeyDown, kVkF1));
  EXPECT_EQ(r.saver.S.Sh.Opened, (std::vector<std::string>{"https://example.com/bye"}));
}

// The work is split over the two messages: the press writes the file and the settings and leaves
// the saver open, the release closes it.
TEST(InputFilter, F2SetsTheWallpaperOnKeyDownAndEndsOnKeyUp) {
  Running r;
  r.Send(KeyMsg(kWmKeyDown, kVkF2));
  EXPECT_FALSE(r.Closed());
  EXPECT_EQ(r.saver.S.SysParams.WallpaperPath, r.saver.Window->WallpaperPath());
  auto style = r.saver.S.Registry.ReadString(kDesktopKey, "WallpaperStyle");
  // Stops the test before the empty optional would be dereferenced. The values are strings; style
  // 0 without tiling is a centred wallpaper on Windows.
  ASSERT_TRUE(style);
  EXPECT_EQ(*style, "0");
  EXPECT_EQ(r.saver.S.Registry.ReadString(kDesktopKey, "Wallpaper"), r.saver.Window->WallpaperPath());
  EXPECT_EQ(r.saver.S.Registry.ReadString(kDesktopKey, "TileWallpaper"), std::string("0"));
  // The wallpaper file is the item's own picture as a bitmap file.
  Bitmap32 wall = LoadPictureFile(r.saver.Window->WallpaperPath());
  // 64 is the width of the picture in the package, not of the screen, and Palette(0) is the colour
  // of the first item.
  EXPECT_EQ(wall.Width(), 64);
  EXPECT_EQ(wall.At(10, 10), Palette(0));
  // The notice is written onto the picture on screen.
  const Bitmap32& screen = r.saver.Form.Image32().Screen();
  EXPECT_EQ(screen.At(100, 200), 0xFFFFFFFFu);
  r.Send(KeyMsg(kWmKeyUp, kVkF2));
  EXPECT_TRUE(r.Closed());
}

TEST(InputFilter, F2WithoutAnyPictureDoesNothing) {
  SaverUnderTest s({"/s"}, WritePackageFile(PicturePackage(0)));
  s.Window->Create();
  s.Window->FormShow();
  EXPECT_NO_THROW(s.Window->DeactivateScrSaver(KeyMsg(kWmKeyDown, kVkF2)));
  EXPECT_FALSE(s.Window->Closed());
  EXPECT_TRUE(s.S.SysParams.WallpaperPath.empty());
  // The key itself must be absent, not just its values. This holds because the test sets no
  // password value, which would have created the key.
  EXPECT_FALSE(s.S.Registry.KeyExists(kDesktopKey));
}

TEST(InputFilter, F2DuringAMovieItemDoesNothing) {
  PackageContent c = PicturePackage(3);
  c.Images[0].Entry.Ext = ExtField::Of(".avi");
  c.Images[0].Data = std::vector<uint8_t>(3000, 0x55);
  SaverUnderTest s({"/s"}, WritePackageFile(c));
  s.Window->Create();
  s.Window->FormShow();
  // Without this the test could pass because no item was showing at all, and not because a movie
  // was.
  ASSERT_TRUE(s.Window->VideoPlaying());
  s.Window->DeactivateScrSaver(KeyMsg(kWmKeyDown, kVkF2));
  EXPECT_FALSE(s.Window->Closed());
  EXPECT_TRUE(s.S.SysParams.WallpaperPath.empty());
}

TEST(FinishScreenSaver, ARefusedPasswordKeepsTheSaverRunning) {
  Running r({}, kBye, "", 1);
  // One answer is used up per prompt: the first key is refused, the second accepted.
  r.saver.S.Passwords.Answers = {false, true};
  // Switched off here so that the check below proves that a refusal starts the timer again.
  r.saver.ItemTimer().SetEnabled(false);
  const int hiddenCount = r.saver.S.Cur.Counter.Count();
  r.Send(KeyMsg(kWmKeyDown, 'A'));
  EXPECT_FALSE(r.Closed());
  EXPECT_EQ(r.saver.S.Passwords.Prompts, 1);
  EXPECT_EQ(r.saver.S.Cur.Counter.Count(), hiddenCount);  // shown for the prompt, hidden again
  EXPECT_TRUE(r.saver.ItemTimer().Enabled());
  EXPECT_EQ(r.saver.S.Journal.Count("media.close"), 0);
  r.Send(KeyMsg(kWmKeyDown, 'A'));
  EXPECT_TRUE(r.Closed());
  EXPECT_EQ(r.saver.S.Passwords.Prompts, 2);
}

TEST(FinishScreenSaver, NoPasswordSettingMeansNoPrompt) {
  // 2 asks for the password just as 1 does in the other tests, so the setting is not compared with
  // 1 alone.
  for (uint32_t on : {0u, 2u}) {
    Running r({}, kBye, "", on);
    r.Send(KeyMsg(kWmKeyDown, 'A'));
    EXPECT_TRUE(r.Closed());
    EXPECT_EQ(r.saver.S.Passwords.Prompts, on == 0 ? 0 : 1);
  }
}

TEST(FinishScreenSaver, WithoutAPasswordServiceTheSaverEnds) {
  Running r({}, kBye, "", 1);
  r.saver.S.Passwords.Verifier = false;
  // If the password were asked for, this refusal would keep the saver open; closing with no prompt
  // shows that it was not.
  r.saver.S.Passwords.Answers = {false};
  r.Send(KeyMsg(kWmKeyDown, 'A'));
  EXPECT_TRUE(r.Closed());
  EXPECT_EQ(r.saver.S.Passwords.Prompts, 0);
}

// With no transition running the order is password, music, window, so a refusal leaves the music
// playing. An end during a transition asks for the password after the music has stopped.
TEST(FinishScreenSaver, IdleEndChecksThePasswordBeforeStoppingTheMusic) {
  Running r({}, kBye, "", 1);
  r.Send(KeyMsg(kWmKeyDown, 'A'));
  const FakeJournal& j = r.saver.S.Journal;
  ASSERT_TRUE(r.Closed());
  EXPECT_LT(j.IndexOf("password.verify"), j.IndexOf("media.close"));
  EXPECT_LT(j.IndexOf("media.close"), j.IndexOf("form.close"));
}

TEST(FinishScreenSaver, AnEndDuringATransitionWaitsForTheWorker) {
  // The slowest speed: a fade of many frames. The first tick starts it from
  // picture 0 to picture 1; the worker waits on its second publication until
  // the test pumps, so the key always comes before the end of the fade.
  Running r({}, kBye, "", 1, 1);
  r.saver.ItemTimer().Fire();
  ASSERT_TRUE(Trans().TransitionBusy.load());
  const Pixel newColour = Palette(1);
  r.Send(KeyMsg(kWmKeyDown, 'A'));
  const FakeJournal& j = r.saver.S.Journal;
  EXPECT_FALSE(r.Closed());  // the window stays open while the worker runs
  EXPECT_GE(j.IndexOf("media.close"), 0);
  // IndexOf gives -1 for an entry that is not in the journal: the password has to wait until the
  // worker is done.
  EXPECT_EQ(j.IndexOf("password.verify"), -1);
  EXPECT_TRUE(Trans().TransitionAbort.load());
  EXPECT_TRUE(Trans().SkipFinalFrame.load());
  ASSERT_TRUE(r.saver.Invoker.PumpUntil([&] { return r.Closed(); }));
  // The music stopped before the password was asked for; no final frame.
  EXPECT_LT(j.IndexOf("media.close"), j.IndexOf("password.verify"));
  EXPECT_LT(j.IndexOf("password.verify"), j.IndexOf("form.close"));
  const Bitmap32& screen = r.saver.Form.Image32().Screen();
  // The last frame of the fade would have left the new picture's colour here.
  EXPECT_NE(screen.At(400, 300), newColour);
}

TEST(FinishScreenSaver, RestartTimerAfterARefusedDeferredEndAsksAgainOnEachTick) {
  Running r({}, kBye, "", 1);
  r.saver.S.Passwords.Answers = {false, false};
  // Set by hand to stand for an end that was put off; RestartTimer then asks for the password
  // instead of going on with the show.
  Trans().TransitionAbort = true;
  r.saver.Window->RestartTimer();
  EXPECT_FALSE(r.Closed());
  EXPECT_EQ(r.saver.S.Passwords.Prompts, 1);
  EXPECT_TRUE(r.saver.ItemTimer().Fire());  // the tick finishes instead of advancing
  EXPECT_EQ(r.saver.S.Passwords.Prompts, 2);
  // Both scripted refusals are used up by now, and the fake accepts when it has no answer left.
  EXPECT_TRUE(r.saver.ItemTimer().Fire());
  EXPECT_TRUE(r.Closed());
}

// The session or the screen-saver daemon ends the saver: it closes as on
// input, but starts no browser.
TEST(FinishScreenSaver, AnEndByTheSystemOpensNoExitLink) {
  // Running brings an exit link by default, so an empty list of opened links means that it was
  // skipped.
  Running r;
  r.saver.Window->EndBySystem();
  EXPECT_TRUE(r.Closed());
  EXPECT_TRUE(r.saver.S.Sh.Opened.empty());
  EXPECT_GE(r.saver.S.Journal.IndexOf("spi.running 0"), 0);
}

// The window manager's close goes the way of an ending input: the password
// first, and a transition is waited for.
TEST(FinishScreenSaver, AWindowManagerCloseEndsTheSaverAsInputDoes) {
  Running r({}, kBye, "", 1);
  r.saver.S.Passwords.Answers = {false, true};
  EXPECT_FALSE(r.saver.Window->CloseRequested());
  EXPECT_FALSE(r.Closed());
  EXPECT_EQ(r.saver.S.Passwords.Prompts, 1);
  // False even when the password is accepted: the saver closes itself on its own path, and the
  // caller is not to close the window as well. The other modes return true.
  EXPECT_FALSE(r.saver.Window->CloseRequested());
  EXPECT_TRUE(r.Closed());
  EXPECT_EQ(r.saver.S.Passwords.Prompts, 2);

  Running busy;
  TSSWindow& w = *busy.saver.Window;
  busy.saver.ItemTimer().Fire();  // a fade
  ASSERT_TRUE(Trans().TransitionBusy.load());
  EXPECT_FALSE(w.CloseRequested());
  EXPECT_FALSE(busy.Closed());
  EXPECT_TRUE(Trans().SkipFinalFrame.load());
  ASSERT_TRUE(busy.saver.Invoker.PumpUntil([&] { return busy.Closed(); }));
}

TEST(FinishScreenSaver, OtherModesCloseAtOnce) {
  for (const char* mode : {"/c", "/p"}) {
    SaverUnderTest s({mode, "1234"}, WritePackageFile(PicturePackage(1)));
    // Written before Create, so that these modes are seen to pass over a password that is switched
    // on.
    s.S.Registry.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", 1);
    s.Window->Create();
    EXPECT_TRUE(s.Window->CloseRequested()) << mode;
    EXPECT_EQ(s.S.Passwords.Prompts, 0) << mode;
  }
}

}  // namespace
}  // namespace glimmer::testing
