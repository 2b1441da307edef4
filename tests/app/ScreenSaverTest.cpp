/*
 * Checks how the screen saver starts, from its command line to its first window, using fakes in
 * place of the desktop, registry, cursor and message boxes. Some tests build the whole window
 * through SaverUnderTest and call Create; others put a TScreenSaver on a FakeForm, so that
 * properties can be set before Loaded or the password check can run without it. The results are
 * read from the fakes' state and from a shared journal, whose entries also show the order of
 * events. The last group passes recorded steps to RunStartUp and compares the log. It ends by
 * showing that a failing Flash control leaves Create as the exception RunStartUp handles.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/Entry.h"
#include "platform/RegistryStore.h"

namespace glimmer::testing {
namespace {

// The flags expected for one command line. A preview counts as a saver too, so /p expects both to
// be true.
struct ModeCase {
  std::vector<std::string> Args;
  bool Saver, Preview;
};

TEST(ScreenSaverModes, CommandLinesGiveTheModeFlags) {
  // Switches match in either case and with a dash or a slash, but a bare "s" is no switch. A /p
  // whose window id cannot be read is still a preview.
  const ModeCase cases[] = {
      {{"/s"}, true, false},        {{"-S"}, true, false},          {{"/S"}, true, false},
      {{"/p", "1234"}, true, true}, {{"/P", "1234"}, true, true},   {{"/p", "x"}, true, true},
      {{"/c"}, false, false},       {{"/c:1234"}, false, false},    {{}, false, false},
      {{"x"}, false, false},        {{"s"}, false, false},          {{"/a", "1234"}, false, false},
  };
  for (const ModeCase& c : cases) {
    SaverUnderTest s(c.Args, WritePackageFile(PicturePackage(2)));
    s.Window->Create();
    EXPECT_EQ(s.Window->Mode().Saver, c.Saver) << ::testing::PrintToString(c.Args);
    EXPECT_EQ(s.Window->Mode().Preview, c.Preview) << ::testing::PrintToString(c.Args);
  }
}

TEST(ScreenSaverModes, SaverWindowIsMaximisedBorderlessOnTopWithTheCursorHidden) {
  SaverUnderTest s({"/s"}, WritePackageFile(PicturePackage(2)));
  s.Window->Create();
  EXPECT_EQ(s.Form.State, WindowState::Maximized);
  EXPECT_EQ(s.Form.Border, BorderStyle::None);
  EXPECT_TRUE(s.Form.OnTop);
  EXPECT_FALSE(s.S.Cur.Counter.Visible());
  EXPECT_TRUE(s.S.SysParams.ScreenSaverRunning);
  EXPECT_GE(s.S.Journal.IndexOf("form.syshook 1"), 0);
  // Freeing the component (with the window) restores the system.
  s.Form.Window = nullptr;
  // The window is destroyed while the form lives on, which is why the form's pointer to it is
  // cleared first.
  s.Window.reset();
  EXPECT_FALSE(s.S.SysParams.ScreenSaverRunning);
  EXPECT_TRUE(s.S.Cur.Counter.Visible());
  EXPECT_GE(s.S.Journal.IndexOf("form.syshook 0"), 0);
}

TEST(ScreenSaverModes, PreviewWindowIdsInDecimalOrHex) {
  struct Case {
    std::string Arg;
    uint64_t Parent;
  } cases[] = {{"1234", 1234}, {"0x4a0001", 0x4a0001}, {"12ab", 0}, {"", 0}, {"-5", 0}};
  // An id must parse as a whole: "12ab" is not taken as 12, and a sign is refused. Such an id
  // leaves the form unembedded at 640 x 480, still in preview mode.
  for (const Case& c : cases) {
    SaverUnderTest s({"/p", c.Arg}, WritePackageFile(PicturePackage(1)));
    s.Window->Create();
    EXPECT_EQ(s.Form.EmbeddedIn, c.Parent) << c.Arg;
    if (c.Parent == 0) {
      EXPECT_EQ(s.Form.Bounds(), SizeRect(640, 480)) << c.Arg;
    }
    EXPECT_TRUE(s.Window->Mode().Preview);
  }
}

TEST(ScreenSaverModes, ConfigurationShowsThePanelAsADialog) {
  SaverUnderTest s({"/c"}, WritePackageFile(PicturePackage(1)));
  s.Window->Create();
  EXPECT_TRUE(s.Form.CfgBox.Visible());
  EXPECT_FALSE(s.Form.PanelDisplayPanel.Visible());
  EXPECT_EQ(s.Form.Border, BorderStyle::Dialog);
  EXPECT_EQ(s.Form.ClientWidth(), 505);
  EXPECT_EQ(s.Form.ClientHeight(), 381);
  EXPECT_TRUE(s.Form.Centered);
  EXPECT_FALSE(s.Form.Terminated);
}

TEST(ScreenSaverModes, PasswordChangeCallsTheServiceAndEnds) {
  // The program ends minimised with or without a password service. Only the call to the service
  // depends on there being one.
  for (bool service : {false, true}) {
    SaverUnderTest s({"/a", "1234"}, WritePackageFile(PicturePackage(1)));
    s.S.Passwords.Changer = service;
    s.Window->Create();
    EXPECT_EQ(s.S.Journal.IndexOf("password.change 1234") >= 0, service);
    EXPECT_TRUE(s.Form.Terminated);
    EXPECT_EQ(s.Form.State, WindowState::Minimized);
  }
}

TEST(ScreenSaverModes, MessageStyleConfigurationWhenThePanelIsNotTheForms) {
  FakeJournal journal;
  FakeForm form(journal);
  FakeServices services;
  TScreenSaver saver(form, services.Make(), {"/c"});
  // It bears the name CfgBox but does not belong to the form, so a match by name alone would not
  // be enough.
  FakePanel stranger("CfgBox", SizeRect(10, 10));
  saver.ConfigurationBoxStyle = TConfigBoxStyle::cbsPanel;
  saver.ConfigurationBoxPanel = &stranger;
  int fired = 0;
  saver.OnConfigBoxActive = [&](TScreenSaver&) { ++fired; };
  // Style, panel and handler must be set before this call, which checks the panel and falls back
  // to the message box.
  saver.Loaded();
  EXPECT_EQ(saver.ConfigurationBoxStyle, TConfigBoxStyle::cbsMessageDlg);
  EXPECT_EQ(fired, 1);
  ASSERT_EQ(services.Messages.Boxes.size(), 1u);
  EXPECT_EQ(services.Messages.Boxes[0].Flags, kMbIconInformation);
  EXPECT_TRUE(form.Terminated);
  // At -740 a form 640 wide has its right edge at -100, so none of it shows beside the message
  // box.
  EXPECT_EQ(form.Bounds().Left, -640 - 100);
}

TEST(ScreenSaverModes, VerifyPasswordOutsideTheSaverNeverAsks) {
  for (const char* mode : {"/p", "/c"}) {
    FakeJournal journal;
    FakeForm form(journal);
    FakeServices services;
    services.Registry.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", 1);
    // A prompt would be refused, so the true result below can only come from not asking.
    services.Passwords.Answers = {false};
    TScreenSaver saver(form, services.Make(), {mode});
    EXPECT_TRUE(saver.VerifyPassword());
    EXPECT_EQ(services.Passwords.Prompts, 0);
    EXPECT_EQ(services.Cur.Counter.Count(), 1);  // still shows the cursor
  }
}

TEST(ScreenSaverModes, VerifyPasswordWithAPassword) {
  for (bool answer : {true, false}) {
    FakeJournal journal;
    FakeForm form(journal);
    FakeServices services;
    // Stored as a string here and as an integer in other tests; both forms must turn the password
    // on. Loaded is not called either, so the check has to work without it.
    services.Registry.WriteString(kDesktopKey, "ScreenSaveUsePassword", "1");
    services.Passwords.Answers = {answer};
    TScreenSaver saver(form, services.Make(), {"/s"});
    EXPECT_EQ(saver.VerifyPassword(), answer);
    // An accepted password leaves the count at 1, a refused one at 0.
    EXPECT_EQ(services.Cur.Counter.Count(), answer ? 1 : 0);
  }
}

// A store that fails every call once it is broken.
class BreakableStore final : public RegistryStore {
 public:
  bool KeyExists(std::string_view key) override {
    Check();
    return Inner.KeyExists(key);
  }
  std::optional<RegistryValue> Read(std::string_view key, std::string_view name) override {
    Check();
    return Inner.Read(key, name);
  }
  void Write(std::string_view key, const RegistryValues& values) override {
    Check();
    Inner.Write(key, values);
  }
  // Public so that a test can set values behind the saver's back, even while the store is broken.
  MemoryRegistryStore Inner;
  bool Broken = false;

 private:
  // Runs before the inner store is touched, so a failed write changes nothing.
  void Check() const {
    if (Broken) throw RegistryError("database disk image is malformed");
  }
};

// The desktop's password setting is read when the saver starts; a store
// that fails later keeps it, and one that cannot be read asks for the
// password rather than letting anyone out.
TEST(ScreenSaverModes, ThePasswordSettingIsReadAtTheStartAndNeverFailsOpen) {
  // Stored is empty when the value was never written. That alone means no password, whereas a
  // store that cannot be read at the start means asking.
  struct Case {
    std::optional<uint32_t> Stored;
    bool BrokenAtStart;
    bool Asks;
  } cases[] = {{1u, false, true}, {0u, false, false}, {std::nullopt, false, false}, {std::nullopt, true, true}};
  for (const Case& c : cases) {
    FakeJournal journal;
    FakeForm form(journal);
    FakeServices s;
    BreakableStore store;
    if (c.Stored) store.Inner.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", *c.Stored);
    store.Broken = c.BrokenAtStart;
    s.Passwords.Answers = {false};
    // Put together by hand instead of with s.Make(), so that the saver gets the breakable store.
    Platform platform{store, s.Cur, s.Sh, s.SysParams, s.Keys, s.Screens, s.Desktop, s.Passwords, s.Messages,
                      s.Media, s.Flash, s.Timers, s.Clk, s.Rng};
    TScreenSaver saver(form, platform, {"/s"});
    ::testing::internal::CaptureStderr();
    saver.Loaded();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("malformed") != std::string::npos, c.BrokenAtStart) << said;
    store.Broken = true;
    // The stored value is flipped as well, 1 to 0 or 0 to 1, so the answer below must come from
    // what was read in Loaded.
    if (c.Stored) store.Inner.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", 1 - *c.Stored);
    // The only answer on hand is a refusal, so the result is false exactly when the password was
    // asked for. The 99 merely labels a case with no stored value.
    EXPECT_EQ(saver.VerifyPassword(), !c.Asks) << c.Stored.value_or(99) << " " << c.BrokenAtStart;
    EXPECT_EQ(s.Passwords.Prompts, c.Asks ? 1 : 0);
  }
}

// Any error of the start routine: the cursor is shown, the message comes up
// and the program ends, reporting a failure.
namespace {
// A configuration panel whose preview cannot start.
class FailingPanel : public ConfigPanel {
 public:
  void LoadBannerImage(const std::string&, const Package&) override {}
  void ApplySettings(const SaverData&) override {}
  int ShowControls(const Package&) override { return 0; }
  void StartPreview(const Package&) override { throw std::runtime_error("no sound device"); }
  SaverSettings Settings() const override { return {}; }
};
}  // namespace

TEST(ScreenSaverModes, AStartErrorShowsTheCursorAndItsMessageThenEnds) {
  for (const char* mode : {"/s", "/c"}) {
    SaverUnderTest s({mode}, WritePackageFile(PicturePackage(2)));
    FailingPanel panel;
    // The screens fail with the same text as the panel's preview, so the checks below hold for
    // both modes, whichever failure comes first.
    s.S.Screens.FailWith = "no sound device";
    s.Window->SetConfigPanel(&panel);
    s.Window->Create();
    ASSERT_EQ(s.S.Messages.Boxes.size(), 1u) << mode;
    EXPECT_EQ(s.S.Messages.Boxes[0].Text, "no sound device");
    EXPECT_EQ(s.S.Messages.Boxes[0].Flags, kMbIconError);
    // The cursor is visible while the message is up.
    int count = 0;
    // Adds up shows and hides until the message box entry. One hide followed by one show gives 0,
    // which counts as visible; a hide with no show gives -1 and fails.
    for (const std::string& e : s.S.Journal.Entries) {
      if (e.rfind("messagebox", 0) == 0) break;
      if (e == "cursor.show") ++count;
      if (e == "cursor.hide") --count;
    }
    EXPECT_GE(count, 0) << mode;
    EXPECT_TRUE(s.Form.Terminated) << mode;
    EXPECT_TRUE(s.Window->EndedInError()) << mode;
  }
}

// The player builds the configuration box's controls only for this mode.
TEST(ScreenSaverModes, OnlyConfigurationCommandLinesStartTheConfigBox) {
  // Hosted takes precedence over the argument: "/s" and an empty argument both give Hosted there,
  // while unhosted an empty or unknown argument opens the configuration box.
  const struct {
    std::string First;
    bool Hosted;
    SaverMode Mode;
  } cases[] = {
      {"/s", false, SaverMode::Saver},        {"-S", false, SaverMode::Saver},
      {"/p", false, SaverMode::Preview},      {"/a", false, SaverMode::Password},
      {"/s", true, SaverMode::Hosted},        {"", true, SaverMode::Hosted},
      {"/c", false, SaverMode::ConfigBox},    {"/c:1234", false, SaverMode::ConfigBox},
      {"", false, SaverMode::ConfigBox},      {"s", false, SaverMode::ConfigBox},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideSaverMode(c.First, c.Hosted), c.Mode) << c.First << (c.Hosted ? " hosted" : "");
  }
}

TEST(ParseWindowId, DecimalAndHex) {
  // Zero is a valid result, distinct from the empty one a refused text gives.
  EXPECT_EQ(ParseWindowId("0"), 0u);
  EXPECT_EQ(ParseWindowId("4194305"), 4194305u);
  EXPECT_EQ(ParseWindowId("0X1f"), 31u);
  // The largest 32-bit value is accepted and the next one refused, not wrapped to 0.
  EXPECT_EQ(ParseWindowId("4294967295"), 4294967295u);
  EXPECT_FALSE(ParseWindowId("4294967296"));
  EXPECT_FALSE(ParseWindowId("0x"));
  EXPECT_FALSE(ParseWindowId(" 12"));
  EXPECT_FALSE(ParseWindowId("1e3"));
}

// The program entry's start-up, on recorded steps.
struct EntryRun {
  std::vector<std::string> Log;
  // How many creations still have to fail. Each failure counts down by one, so 1 lets the retry
  // succeed and 2 makes it fail too.
  int FailCreations = 0;
  bool OtherError = false;
  // The steps capture this object, so it must outlive the returned StartUpSteps.
  StartUpSteps Steps() {
    StartUpSteps s;
    s.SetApplicationTitle = [this](const std::string& t) { Log.push_back("title " + t); };
    s.CreateMainWindow = [this] {
      // Logged before any throw, so failed attempts appear in the log too.
      Log.push_back("create");
      if (OtherError) throw std::runtime_error("other");
      if (FailCreations > 0) {
        --FailCreations;
        throw OleSysError("Class not registered");
      }
    };
    s.DiscardMainWindow = [this] { Log.push_back("discard"); };
    s.InstallFlashControl = [this] { Log.push_back("install"); };
    s.ShowMessage = [this](const std::string& text, const std::string& caption, unsigned flags) {
      Log.push_back("message " + text + " | " + caption + " | " + std::to_string(flags));
    };
    s.Terminate = [this] { Log.push_back("terminate"); };
    s.CreateAboutWindow = [this] { Log.push_back("about"); };
    s.RunMessageLoop = [this] {
      Log.push_back("loop");
      return 0;
    };
    return s;
  }
};

TEST(ProgramEntry, CreatesTheWindowOnceWhenAllIsWell) {
  EntryRun r;
  RunStartUp(r.Steps());
  EXPECT_EQ(r.Log, (std::vector<std::string>{"title Screen Saver", "create", "about", "loop"}));
}

TEST(ProgramEntry, InstallsTheFlashControlAndRetriesOnce) {
  EntryRun r;
  r.FailCreations = 1;
  RunStartUp(r.Steps());
  // The failed window is discarded before the control is installed, and only then is a new one
  // created.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"title Screen Saver", "create", "discard", "install", "create", "about",
                                             "loop"}));
}

TEST(ProgramEntry, ASecondFailureShowsOneWarningAndEnds) {
  EntryRun r;
  r.FailCreations = 2;
  RunStartUp(r.Steps());
  // The terminate step only records its call and returns, after which start-up still creates the
  // about window and enters the loop. A third creation is not tried.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"title Screen Saver", "create", "discard", "install", "create",
                                             "message Unable to find Macromedia Shockwave Flash. | Screen Saver | 48",
                                             "terminate", "about", "loop"}));
}

TEST(ProgramEntry, OtherErrorsPassThrough) {
  EntryRun r;
  r.OtherError = true;
  // An error other than OleSysError leaves RunStartUp instead of leading to an install and a
  // retry.
  EXPECT_THROW(RunStartUp(r.Steps()), std::runtime_error);
}

TEST(ProgramEntry, TheStartRoutineLetsTheFlashErrorReachTheEntry) {
  PackageContent p = PicturePackage(2);
  p.FlashControl = {'M', 'Z', 0, 0};
  SaverUnderTest s({"/s"}, WritePackageFile(p));
  s.S.Flash.FailuresLeft = 1;
  // Other start errors end in a message box inside Create. This one must get out with no box
  // shown, or RunStartUp could not install the control and try again.
  EXPECT_THROW(s.Window->Create(), OleSysError);
  EXPECT_TRUE(s.S.Messages.Boxes.empty());
}

}  // namespace
}  // namespace glimmer::testing
