// The configuration panel clicked through on the offscreen platform: the
// settings on the controls and back into the store, the handlers, the pages,
// the window heights, the effect preview, the keyboard, the About box.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <optional>

#include "ConfigFixture.h"
#include "package/PhotoSettings.h"
#include "config/ConfigLook.h"
#include "config/PanelRules.h"
#include "config/PreviewPictures.h"

namespace glimmer::testing {
namespace {

// Fills the settings so that most fields differ from the defaults in ConfigPackage (17 seconds
// against 5, speed 8 against 4, loop off against on). A control that ignored the stored settings
// and showed the package's value would therefore be noticed.
SaverSettings Distinct() {
  SaverSettings s;
  s.Seconds = 17;
  // 3 is the size code 2 (rbSizeNone) plus 1 for the random position, so one number sets buttons
  // in two groups.
  s.Stretch = 3;
  s.DisplayOrder = 2;
  s.DesktopStart = true;
  s.Loop = false;
  s.Mute = true;
  s.ShuffleMelody = true;
  // Each byte is an effect number counted from one, while the list's rows count from zero: 1, 5
  // and 0x74 (116) are rows 0, 4 and 115, which takes in both ends of the list.
  s.Effect = std::string("\x01\x05\x74", 3);
  s.EffectSpeed = 8;
  s.PlayOneRandom = true;
  s.ExitMouseMove = false;
  s.ExitMouseButton = true;
  s.ExitKeyboard = false;
  s.ExitESC = true;
  return s;
}

// Runs the whole circle: settings in the store, onto the controls, and back into the store through
// the Close button. The final comparison covers the whole structure, so a field that is shown
// correctly but lost on the way back fails too.
TEST(ConfigPanel, StoredSettingsAreShownOnTheControlsAndStoredBackUnchanged) {
  SaverSettings stored = Distinct();
  ConfigUnderTest t(ConfigPackage(), &stored);
  EXPECT_EQ(t.Find<QSpinBox>("edSeconds")->value(), 17);
  EXPECT_TRUE(t.Find<QRadioButton>("rbMixed")->isChecked());
  EXPECT_TRUE(t.Find<QCheckBox>("cbDesktop")->isChecked());
  EXPECT_TRUE(t.Find<QRadioButton>("rbSizeNone")->isChecked());
  EXPECT_TRUE(t.Find<QRadioButton>("rbPosRandom")->isChecked());
  EXPECT_TRUE(t.Find<QGroupBox>("gbPosition")->isEnabled());
  EXPECT_EQ(t.Find<QSlider>("tbEffectSpeed")->value(), 8);
  auto* effects = t.Find<QListWidget>("lbEffects");
  // An assertion that stops the test, because item(115) below does not exist in a shorter list.
  ASSERT_EQ(effects->count(), 116);
  int checked = 0;
  // Counts the checked rows over the whole list. Together with the three rows tested below, a
  // count of 3 shows that no other effect is checked.
  for (int i = 0; i < effects->count(); ++i) checked += effects->item(i)->checkState() == Qt::Checked;
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(effects->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(effects->item(4)->checkState(), Qt::Checked);
  EXPECT_EQ(effects->item(115)->checkState(), Qt::Checked);
  EXPECT_FALSE(t.Find<QCheckBox>("cbLoop")->isChecked());
  EXPECT_TRUE(t.Find<QCheckBox>("cbMute")->isChecked());
  EXPECT_TRUE(t.Find<QCheckBox>("cbShuffle")->isChecked());
  EXPECT_TRUE(t.Find<QCheckBox>("cbPlayOneRandom")->isChecked());
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitMouseMove")->isChecked());
  EXPECT_TRUE(t.Find<QCheckBox>("cbExitMouseButton")->isChecked());
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitKeyboard")->isChecked());
  EXPECT_TRUE(t.Find<QCheckBox>("cbExitEscape")->isChecked());
  t.Click("btnClose");
  EXPECT_TRUE(t.Window->Closed());
  EXPECT_EQ(t.Stored(), stored);
}

TEST(ConfigPanel, WithoutStoredSettingsThePackageDefaultsAreShownAndStored) {
  ConfigUnderTest t(ConfigPackage());
  EXPECT_EQ(t.Find<QSpinBox>("edSeconds")->value(), 5);
  EXPECT_TRUE(t.Find<QRadioButton>("rbSizeResize")->isChecked());
  EXPECT_FALSE(t.Find<QGroupBox>("gbPosition")->isEnabled());
  EXPECT_EQ(t.Find<QSlider>("tbEffectSpeed")->value(), 4);
  // Opening the panel must not write anything: the key appears only once the window is closed.
  // This has to be asked before the click on btnClose.
  EXPECT_FALSE(t.S.Registry.KeyExists(SettingsKey(t.Title)));
  t.Click("btnClose");
  const PackageContent c = ConfigPackage();
  // The expected value is worked out by DefaultSettings from the same trailer and effect text, so
  // this test follows the package in the fixture if its numbers change.
  EXPECT_EQ(t.Stored(), DefaultSettings(c.Trailer, c.ExtraData[kEffectText]));
}

// An order code the panel does not know keeps its value: rbSequential shows
// it, and closing unchanged stores it unchanged.
TEST(ConfigPanel, UnknownDisplayOrderShowsSequentialAndIsKept) {
  SaverSettings stored = Distinct();
  // 7 lies outside the codes 0, 1 and 2 that the order buttons set, so no button stands for it.
  // Reading the order back from the checked button would store 0 here.
  stored.DisplayOrder = 7;
  ConfigUnderTest t(ConfigPackage(), &stored);
  EXPECT_TRUE(t.Find<QRadioButton>("rbSequential")->isChecked());
  t.Click("btnClose");
  EXPECT_EQ(t.Stored().DisplayOrder, 7);
}

TEST(ConfigPanel, EveryStretchCodeRoundTrips) {
  struct Case {
    int Stretch;
    const char* Size;
    const char* Position;  // nullptr: the designed rbPosCenter stays
    bool PositionEnabled;
  };
  // A code is the size's value (0, 1, 2 or 4) plus 1 for a random position. The position counts
  // only with the sizes 2 and 4: 3 is 2 + 1 and 5 is 4 + 1, while 0 and 1 leave the position group
  // disabled.
  const Case cases[] = {{0, "rbSizeResize", nullptr, false}, {1, "rbSizeStretch", nullptr, false},
                        {2, "rbSizeNone", "rbPosCenter", true},  {3, "rbSizeNone", "rbPosRandom", true},
                        {4, "rbSizeResizeBig", "rbPosCenter", true}, {5, "rbSizeResizeBig", "rbPosRandom", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stretch);
    SaverSettings stored = Distinct();
    stored.Stretch = c.Stretch;
    // The panel is built anew for each code, inside the loop, so no button state is carried from
    // one case to the next.
    ConfigUnderTest t(ConfigPackage(), &stored);
    EXPECT_TRUE(t.Find<QRadioButton>(c.Size)->isChecked());
    EXPECT_TRUE(t.Find<QRadioButton>(c.Position ? c.Position : "rbPosCenter")->isChecked());
    EXPECT_EQ(t.Find<QGroupBox>("gbPosition")->isEnabled(), c.PositionEnabled);
    t.Click("btnClose");
    EXPECT_EQ(t.Stored().Stretch, c.Stretch);
  }
}

TEST(ConfigPanel, SizeButtonsEnableThePositionGroupAndSetTheTags) {
  ConfigUnderTest t(ConfigPackage());
  // The size buttons are on a page that is not the first one shown, so the page is turned before
  // they are clicked.
  t.Find<QTabWidget>("PageControl")->setCurrentWidget(t.Find<QWidget>("tsPosition"));
  struct Case {
    const char* Button;
    bool Enabled;
    int Tag;
  };
  // The panel opens with rbSizeResize checked, as the package defaults have it. That button comes
  // last so that each click in the table changes the selection.
  const Case cases[] = {{"rbSizeNone", true, 2}, {"rbSizeStretch", false, 1}, {"rbSizeResizeBig", true, 4},
                        {"rbSizeResize", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Button);
    t.Click(c.Button);
    EXPECT_TRUE(t.Find<QRadioButton>(c.Button)->isChecked());
    // The two position buttons are asked as well as their group: in Qt a child of a disabled
    // widget reports itself disabled, so all three must agree.
    for (const char* name : {"gbPosition", "rbPosCenter", "rbPosRandom"})
      EXPECT_EQ(t.Find<QWidget>(name)->isEnabled(), c.Enabled) << name;
    EXPECT_EQ(t.Find<QGroupBox>("gbSize")->property("Tag").toInt(), c.Tag);
  }
  // Random position under "Do not change size", then "Resize to fit":
  // the disabled position half does not count.
  t.Click("rbSizeNone");
  t.Click("rbPosRandom");
  // The position keeps its own tag, 1 for random, beside the size's tag. The tag is checked here
  // to show that a random position really was chosen before the size changes.
  EXPECT_EQ(t.Find<QGroupBox>("gbPosition")->property("Tag").toInt(), 1);
  t.Click("rbSizeResize");
  t.Click("btnClose");
  // The size's 0 is stored alone. Were the position's 1 still added, the result would be 1, which
  // is the code for rbSizeStretch.
  EXPECT_EQ(t.Stored().Stretch, 0);
}

TEST(ConfigPanel, OrderButtonsSetTheOrderTag) {
  ConfigUnderTest t(ConfigPackage());
  const std::pair<const char*, int> cases[] = {{"rbRandom", 1}, {"rbMixed", 2}, {"rbSequential", 0}};
  for (const auto& [button, tag] : cases) {
    t.Click(button);
    EXPECT_EQ(t.Find<QGroupBox>("gbOrder")->property("Tag").toInt(), tag) << button;
  }
  // The loop ended on rbSequential with tag 0, so the 2 stored below can come only from this
  // click.
  t.Click("rbMixed");
  t.Click("btnClose");
  EXPECT_EQ(t.Stored().DisplayOrder, 2);
}

// Walks through the rule that at least one exit condition stays on. The order of clicks matters:
// each step relies on which boxes the steps before it left checked.
TEST(ConfigPanel, TheLastExitConditionCannotBeUnchecked) {
  ConfigUnderTest t(ConfigPackage());  // mouse move, mouse button and keyboard on
  t.Find<QTabWidget>("PageControl")->setCurrentWidget(t.Find<QWidget>("tsBehavior"));
  t.Click("cbExitMouseMove");
  t.Click("cbExitKeyboard");
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitMouseMove")->isChecked());
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitKeyboard")->isChecked());
  t.Click("cbExitMouseButton");  // the last one: it turns back on
  EXPECT_TRUE(t.Find<QCheckBox>("cbExitMouseButton")->isChecked());
  t.Click("cbExitEscape");  // another on: now the mouse button may go
  t.Click("cbExitMouseButton");
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitMouseButton")->isChecked());
  // Escape is now the only condition left, so this click has to bounce back as the one on the
  // mouse button did. The rule holds for whichever box is last, not for one fixed box.
  t.Click("cbExitEscape");
  EXPECT_TRUE(t.Find<QCheckBox>("cbExitEscape")->isChecked());
  t.Click("btnClose");
  const SaverSettings s = t.Stored();
  EXPECT_FALSE(s.ExitMouseMove || s.ExitMouseButton || s.ExitKeyboard);
  EXPECT_TRUE(s.ExitESC);
}

// Stored settings with every exit condition off: applying them turns the
// boxes off one by one, and the last one turned off comes back on.
TEST(ConfigPanel, StoredSettingsWithoutAnyExitKeepTheKeyboardExit) {
  SaverSettings stored = Distinct();
  // No click in the panel can produce this state, since the last box turns itself back on, so it
  // is written straight to the store before the panel starts.
  stored.ExitMouseMove = stored.ExitMouseButton = stored.ExitKeyboard = stored.ExitESC = false;
  ConfigUnderTest t(ConfigPackage(), &stored);
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitMouseMove")->isChecked());
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitMouseButton")->isChecked());
  EXPECT_TRUE(t.Find<QCheckBox>("cbExitKeyboard")->isChecked());
  EXPECT_FALSE(t.Find<QCheckBox>("cbExitEscape")->isChecked());
}

TEST(ConfigPanel, SelectAllSelectNoneAndSingleChecksMakeTheEffectString) {
  ConfigUnderTest t(ConfigPackage());
  t.Find<QTabWidget>("PageControl")->setCurrentWidget(t.Find<QWidget>("tsEffects"));
  t.Click("btnSelectAll");
  // Settings() is read while the window is still open, so the effect string must already follow
  // the list before anything is stored.
  EXPECT_EQ(t.Box->Settings().Effect, AllEffects());
  t.Click("btnSelectNone");
  EXPECT_EQ(t.Box->Settings().Effect, "");
  auto* effects = t.Find<QListWidget>("lbEffects");
  // The rows are checked out of order on purpose. The stored string still comes out as 1, 5, 116,
  // so it follows the order of the list and not the order of the user's choices.
  for (int i : {115, 0, 4}) effects->item(i)->setCheckState(Qt::Checked);
  t.Click("btnClose");
  EXPECT_EQ(t.Stored().Effect, std::string("\x01\x05\x74", 3));
}

// The general and effects pages obey their flags, but the sound page depends on the package's
// music alone. The first two cases show it from both sides: no flag and no music hides the page,
// and the flag with two music items does not.
TEST(ConfigPanel, HideFlagsHidePagesAndMusicShowsTheSoundPage) {
  struct Case {
    const char* Name;
    bool HideGeneral, HideEffects, HideSound;
    int Music;
    bool SoundVisible;
  };
  const Case cases[] = {{"no music", false, false, false, 0, false},
                        {"music, sound hidden by flag", true, true, true, 2, true},
                        {"one music item", false, false, false, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PackageContent p = ConfigPackage();
    p.Trailer.HideGeneralTab = c.HideGeneral;
    p.Trailer.HideEffectsTab = c.HideEffects;
    p.Trailer.HideSoundTab = c.HideSound;
    for (int i = 0; i < c.Music; ++i) {
      MusicItem m;
      m.Entry.Ext = ExtField::Of(".wav");
      // Each item gets 64 bytes of its own index, so two items of one package differ in content.
      m.Data = std::vector<uint8_t>(64, static_cast<uint8_t>(i));
      p.Music.push_back(m);
    }
    ConfigUnderTest t(p);
    EXPECT_EQ(t.TabVisible("tsGeneral"), !c.HideGeneral);
    EXPECT_TRUE(t.TabVisible("tsPosition"));
    EXPECT_EQ(t.TabVisible("tsEffects"), !c.HideEffects);
    EXPECT_EQ(t.TabVisible("tsSound"), c.SoundVisible);
    EXPECT_TRUE(t.TabVisible("tsBehavior"));
    const bool one = c.Music == 1;
    // Shuffling and picking one at random need more than one item, so both boxes go when there is
    // exactly one. isHidden is asked rather than isVisible because isVisible is also false for a
    // control on a page that is not in front.
    EXPECT_EQ(t.Find<QWidget>("cbShuffle")->isHidden(), one);
    EXPECT_EQ(t.Find<QWidget>("cbPlayOneRandom")->isHidden(), one);
    EXPECT_FALSE(t.Find<QWidget>("cbLoop")->isHidden());
    // With the two boxes gone the group closes up from 93 to 47, so a change to its rows must keep
    // both heights right.
    EXPECT_EQ(t.Find<QGroupBox>("GroupBox1")->height(), one ? 47 : 93);
  }
}

// The banner takes 69 pixels above the controls. Without it the controls move from 69 to 0 and the
// window shrinks by the same amount, 366 - 69 = 297, so the three numbers must be changed
// together.
TEST(ConfigPanel, WindowHeightFollowsTheBanner) {
  {
    ConfigUnderTest t(ConfigPackage());
    EXPECT_EQ(t.Form->ClientWidth(), 505);
    EXPECT_EQ(t.Form->ClientHeight(), 366);
    EXPECT_TRUE(t.Find<QWidget>("BannerPlaceHolderPanel")->isVisible());
    EXPECT_EQ(t.Find<QWidget>("ConfigControlsPanel")->y(), 69);
    EXPECT_TRUE(t.Find<QWidget>("Link")->isHidden());
  }
  {
    PackageContent p = ConfigPackage();
    p.Banner.clear();
    ConfigUnderTest t(p);
    EXPECT_EQ(t.Form->ClientHeight(), 297);
    EXPECT_TRUE(t.Find<QWidget>("BannerPlaceHolderPanel")->isHidden());
    EXPECT_EQ(t.Find<QWidget>("ConfigControlsPanel")->y(), 0);
    EXPECT_TRUE(t.Find<QWidget>("btnClose")->isVisible());
  }
}

TEST(ConfigPanel, TheBannerShowsThePackagePictureAndOpensItsLink) {
  PackageContent p = ConfigPackage();
  p.ExtraData[kBannerlinkText] = "https://example.org/banner";
  ConfigUnderTest t(p);
  auto* banner = t.Find<QLabel>("imgBanner");
  ASSERT_FALSE(banner->pixmap().isNull());
  // The banner in ConfigPackage is one solid colour, so any point inside its 468 by 60 pixels
  // would do. An equal value also shows that red and blue were not swapped on the way into the
  // pixmap.
  EXPECT_EQ(banner->pixmap().toImage().pixel(10, 10), 0xFF2040A0u);
  EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(banner, Qt::LeftButton);
  ASSERT_EQ(t.S.Sh.Opened.size(), 1u);
  EXPECT_EQ(t.S.Sh.Opened[0], "https://example.org/banner");
}

TEST(ConfigPanel, WebsiteGetsHttpOnceAndTheButtonHidesWithoutOne) {
  {
    ConfigUnderTest t(ConfigPackage());
    EXPECT_TRUE(t.Find<QWidget>("btnWebsite")->isVisible());
    t.Click("btnWebsite");
    t.Click("btnWebsite");
    EXPECT_EQ(t.S.Sh.Opened, (std::vector<std::string>{"http://www.example.org", "http://www.example.org"}));
    EXPECT_EQ(t.Box->Website(), "http://www.example.org");
  }
  {
    PackageContent p = ConfigPackage();
    p.ExtraData[kWebsiteText].clear();
    ConfigUnderTest t(p);
    EXPECT_TRUE(t.Find<QWidget>("btnWebsite")->isHidden());
  }
}

TEST(PanelRules, WebsiteWithScheme) {
  const std::pair<std::string, std::string> cases[] = {
      {"www.example.org", "http://www.example.org"},
      {"http://example.org", "http://example.org"},
      {"HTTP://Example.org", "HTTP://Example.org"},
      {"https://example.org", "https://example.org"},
      {"HtTpS://example.org/x", "HtTpS://example.org/x"},
      {"http:/broken", "http://http:/broken"},
      {"", "http://"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(WebsiteWithScheme(in), out) << in;
}

// The preview starts on the sunset, goes to the sky, then back; each choice
// plays once, at the next idle tick.
TEST(ConfigPanel, PreviewAlternatesSkyAndSunset) {
  ConfigUnderTest t(ConfigPackage());
  const Bitmap32 sky = SkyPicture(), sunset = SunsetPicture();
  // Screen() is what the preview currently shows, while Bitmap is the picture the control keeps.
  // The transitions change the first and leave the second alone, which is why both are compared.
  EXPECT_EQ(t.Box->PreviewImage().Screen(), sunset);
  FakeTimer& timer = t.PreviewTimer();
  EXPECT_TRUE(timer.Enabled());
  // Nothing chosen yet: the timer does nothing.
  timer.Fire();
  EXPECT_FALSE(Trans().TransitionBusy.load());

  t.Find<QTabWidget>("PageControl")->setCurrentWidget(t.Find<QWidget>("tsEffects"));
  auto* effects = t.Find<QListWidget>("lbEffects");
  // Three choices in a row go to the sky, to the sunset and to the sky again, so only the middle
  // one, 116, ends on the sunset. Changing the number or order of the effects here also changes
  // the test for toSky below.
  for (int effect : {1, 116, 70}) {
    SCOPED_TRACE(effect);
    // visualItemRect gives a place relative to the viewport, so a row far down the list has to be
    // scrolled into view before its centre can be clicked.
    effects->scrollToItem(effects->item(effect - 1));
    QTest::mouseClick(effects->viewport(), Qt::LeftButton, Qt::NoModifier,
                      effects->visualItemRect(effects->item(effect - 1)).center());
    EXPECT_EQ(effects->currentRow(), effect - 1);
    timer.Fire();
    // The transition runs on a worker whose frames are shown through the invoker. Unless the test
    // pumps it, the worker waits and TransitionBusy never clears.
    EXPECT_TRUE(t.Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
    timer.Fire();  // no new choice: no new preview
    EXPECT_FALSE(Trans().TransitionBusy.load());
    const bool toSky = effect != 116;
    EXPECT_EQ(t.Box->PreviewImage().Screen(), toSky ? sky : sunset);
    // The control's own picture keeps the sunset.
    EXPECT_EQ(t.Box->PreviewImage().Bitmap, sunset);
  }
}

// A click while a preview runs stops it at its next frame (its final frame
// still shows the whole picture); the last choice plays at the next tick.
TEST(ConfigPanel, ANewClickAbortsARunningPreview) {
  ConfigUnderTest t(ConfigPackage());
  FakeTimer& timer = t.PreviewTimer();
  auto* effects = t.Find<QListWidget>("lbEffects");
  t.Find<QTabWidget>("PageControl")->setCurrentWidget(t.Find<QWidget>("tsEffects"));

  effects->setCurrentRow(0);  // Slide effect 1, run to its end
  uint32_t start = t.S.Clk.TickCount();
  timer.Fire();
  ASSERT_TRUE(t.Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
  // Time is read from the fake services' clock. This full run is the measure for the aborted one
  // below.
  const uint32_t fullRun = t.S.Clk.TickCount() - start;
  // Guards the comparison below: with a full run of at least 160 ticks, a quarter is 40 or more,
  // which leaves an aborted run room to show its first frame and finish.
  EXPECT_GE(fullRun, 10u * 16);

  effects->setCurrentRow(2);
  start = t.S.Clk.TickCount();
  timer.Fire();
  ASSERT_TRUE(Trans().TransitionBusy.load());  // the worker waits for its first frame to be shown
  // Two choices arrive during one run. Only the second may play afterwards: if row 3 were kept as
  // well, the next tick would play effect 4 instead of effect 6.
  effects->setCurrentRow(3);
  effects->setCurrentRow(5);
  EXPECT_TRUE(Trans().TransitionAbort.load());
  ASSERT_TRUE(t.Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
  EXPECT_LT(t.S.Clk.TickCount() - start, fullRun / 4);
  // The preview that was cut short still counts as a step in the alternation: it ends on the
  // complete sunset, so the next one goes to the sky.
  EXPECT_EQ(t.Box->PreviewImage().Screen(), SunsetPicture());

  timer.Fire();  // the last choice, effect 6, to the sky
  ASSERT_TRUE(t.Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
  EXPECT_EQ(t.Box->PreviewImage().Screen(), SkyPicture());
}

TEST(ConfigPanel, EscapeAndEnterCloseAsCloseDoes) {
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return})
    for (const char* focused : {"rbRandom", "edSeconds", "cbDesktop"}) {
      SCOPED_TRACE(focused);
      ConfigUnderTest t(ConfigPackage());
      // 9 differs from the package's 5, so finding it in the store shows that the key stored the
      // settings and did not merely close the window.
      t.Find<QSpinBox>("edSeconds")->setValue(9);
      QWidget* focus = t.Find<QWidget>(focused);
      // A spin box holds a line edit of its own. The key is sent there, so that Escape and Enter
      // are shown to work from inside the text field as well.
      if (auto* spin = qobject_cast<QSpinBox*>(focus)) focus = spin->findChild<QLineEdit*>();
      focus->setFocus();
      QTest::keyClick(focus, key);
      EXPECT_TRUE(t.Window->Closed()) << key;
      EXPECT_EQ(t.Stored().Seconds, 9);
    }
}

TEST(ConfigPanel, AccessKeysAndTabOrderReachTheControls) {
  ConfigUnderTest t(ConfigPackage());
  // Qt gives the keyboard focus and the window's shortcuts to the active window only, so the form
  // must be active before the access keys are tried.
  QApplication::setActiveWindow(t.Form.get());
  // Alt+D: the label's buddy, the spin edit.
  QTest::keyClick(t.Form.get(), Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), t.Find<QWidget>("edSeconds"));
  // An access key presses its button the way a click does, after a short
  // animation.
  QTest::keyClick(t.Form.get(), Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return t.Find<QRadioButton>("rbRandom")->isChecked(); }, 2000));
  EXPECT_EQ(t.Find<QGroupBox>("gbOrder")->property("Tag").toInt(), 1);

  // Tab from the page tabs visits the General page's controls, then the
  // buttons, in reading order.
  QTabWidget* pages = t.Find<QTabWidget>("PageControl");
  pages->tabBar()->setFocus();
  std::vector<std::string> visited;
  // The limit of 12 steps ends the walk if btnClose is never reached. In that case the list no
  // longer matches and the test fails instead of running on.
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const std::string name = QApplication::focusWidget()->objectName().toStdString();
    if (name == "btnClose") break;
    visited.push_back(name);
  }
  // Only one order button appears because Tab enters a group of exclusive radio buttons once, at
  // the checked one. That is rbRandom here, since Alt+R above checked it.
  const std::vector<std::string> expected = {"edSeconds", "rbRandom", "cbDesktop", "btnAbout", "btnWebsite"};
  std::vector<std::string> named;
  // Leaves out widgets without a name and the line edit that Qt itself puts inside a spin box, so
  // that the expected list holds only the panel's own controls.
  for (const std::string& n : visited)
    if (!n.empty() && n != "qt_spinbox_lineedit") named.push_back(n);
  EXPECT_EQ(named, expected);

  // Ctrl+Tab turns the page; the access keys follow the page.
  QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->currentWidget(), t.Find<QWidget>("tsPosition"));
  // Alt+D moved the focus to edSeconds on the General page and now presses rbSizeNone. Both pages
  // use the same letter, and only the page in front answers to it.
  QTest::keyClick(t.Form.get(), Qt::Key_D, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return t.Find<QRadioButton>("rbSizeNone")->isChecked(); }, 2000));
  EXPECT_TRUE(t.Find<QGroupBox>("gbPosition")->isEnabled());
}

// The saver's photo settings have a sixth page of their own: shown from the
// saver's key, stored back there when the window closes; a value the user
// never changed stays unset, for an author's suggestion to fill later.
TEST(ConfigPanel, ThePhotosPageShowsAndStoresTheSaversPhotoSettings) {
  struct Case {
    std::optional<PhotoSettings> stored;
    std::optional<PhotoSettings> changedTo;  // nothing: closed unchanged
    PhotoSettings expected;
    bool panZoomWritten, fillBehindWritten;
  };
  // The two values are tracked separately: changing the slider to 75 writes only that one, and
  // checking the box writes only the other. Values that were already in the store remain there,
  // changed or not.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {0, false}, false, false},
      {std::nullopt, PhotoSettings{75, false}, {75, false}, true, false},
      {std::nullopt, PhotoSettings{0, true}, {0, true}, false, true},
      {PhotoSettings{40, true}, std::nullopt, {40, true}, true, true},
      {PhotoSettings{40, true}, PhotoSettings{100, false}, {100, false}, true, true},
  };
  for (const Case& c : cases) {
    ConfigUnderTest v(ConfigPackage(), nullptr, {"/c"}, c.stored ? &*c.stored : nullptr);
    const std::string key = SettingsKey(v.Title);
    const PhotoSettings shown = c.stored.value_or(PhotoSettings{});
    EXPECT_EQ(v.Find<QSlider>("tbPanZoom")->value(), shown.PanZoom);
    EXPECT_EQ(v.Find<QCheckBox>("cbFillBehind")->isChecked(), shown.FillBehind);
    if (c.changedTo) {
      // In the third case this sets the slider to the 0 it already has. Qt reports no change for
      // that, so the value still counts as untouched and is not written.
      v.Find<QSlider>("tbPanZoom")->setValue(c.changedTo->PanZoom);
      v.Find<QCheckBox>("cbFillBehind")->setChecked(c.changedTo->FillBehind);
    }
    v.Click("btnClose");
    ASSERT_TRUE(v.Window->Closed());
    EXPECT_EQ(LoadPhotoSettings(v.S.Registry, key), c.expected);
    // Reading the raw value tells a missing entry from a stored 0, which LoadPhotoSettings alone
    // cannot, as both give the same settings.
    EXPECT_EQ(v.S.Registry.ReadInteger(key, kPanZoomName).has_value(), c.panZoomWritten);
    EXPECT_EQ(v.S.Registry.ReadInteger(key, kFillBehindName).has_value(), c.fillBehindWritten);
  }
}

// The Photos page comes after the five pages, which keep their names,
// order and places; the six tabs fit the bar without scroll buttons.
TEST(ConfigPanel, ThePhotosPageFollowsTheFivePagesAsTheyAre) {
  PackageContent p = ConfigPackage();
  MusicItem m;  // with music, every page is shown
  m.Entry.Ext = ExtField::Of(".wav");
  m.Data = std::vector<uint8_t>(64, 1);
  p.Music = {m};
  ConfigUnderTest t(p);
  auto* pages = t.Find<QTabWidget>("PageControl");
  ASSERT_EQ(pages->count(), 6);
  const char* names[] = {"tsGeneral", "tsPosition", "tsEffects", "tsSound", "tsBehavior", "tsPhotos"};
  const char* captions[] = {"General", "Position", "Effects", "Sound", "Behavior", "Photos"};
  QTabBar* bar = pages->tabBar();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(pages->widget(i)->objectName().toStdString(), names[i]);
    EXPECT_EQ(pages->tabText(i).toStdString(), captions[i]);
    // The first five tabs lie side by side, each 70 wide, so the fifth starts 280 after the first.
    // The sixth is only required to end inside the bar.
    if (i < 5) {
      EXPECT_EQ(bar->tabRect(i).width(), 70) << captions[i];
      EXPECT_EQ(bar->tabRect(i).left(), bar->tabRect(0).left() + 70 * i) << captions[i];
    }
  }
  // right() of a QRect is the last pixel inside it, left + width - 1, hence the - 1 on the bar's
  // width.
  EXPECT_LE(bar->tabRect(5).right(), bar->width() - 1);
  for (QAbstractButton* arrow : bar->findChildren<QAbstractButton*>()) EXPECT_FALSE(arrow->isVisible());
  EXPECT_TRUE(t.TabVisible("tsPhotos"));
}

TEST(ConfigPanel, AboutBoxShowsThePackageTextsAndCloses) {
  PackageContent p = ConfigPackage();
  p.ExtraData[kAboutTextText] = "Made for the tests.";
  ConfigUnderTest t(p);
  bool shown = false;
  // The click on btnAbout does not return until the box closes, so the checks are queued
  // beforehand and run from the box's own event loop. The lambda must close the box at its end, or
  // the test would hang.
  QTimer::singleShot(0, [&] {
    TAboutWindow* about = t.About.get();
    shown = about->isVisible();
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->findChild<QLabel*>("Title")->text(), "Config Fixture");
    EXPECT_EQ(about->findChild<QLabel*>("Text")->text(), "Made for the tests.");
    auto* link = about->findChild<QLabel*>("Link");
    EXPECT_FALSE(link->isHidden());
    EXPECT_EQ(link->text(), "http://www.example.org");  // the Website button ran first
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_FALSE(about->findChild<QLabel*>("imgIcon")->pixmap().isNull());
    QTest::mouseClick(about->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  t.Click("btnWebsite");
  t.Click("btnAbout");
  // Shows that the queued checks really ran, and ran while the box was open.
  EXPECT_TRUE(shown);
  EXPECT_FALSE(t.About->isVisible());
  EXPECT_EQ(t.S.Sh.Opened.back(), "http://www.example.org");
  EXPECT_EQ(t.About->size(), QSize(354, 211));
}

TEST(ConfigPanel, AboutBoxKeepsItsDesignedTextAndHasNoLinkWithoutWebsite) {
  PackageContent p = ConfigPackage();
  p.ExtraData[kWebsiteText].clear();
  ConfigUnderTest t(p);
  QTimer::singleShot(0, [&] {
    TAboutWindow* about = t.About.get();
    EXPECT_TRUE(about->findChild<QLabel*>("Link")->isHidden());
    // This package has no about text, so the box must fall back on the text it was designed with
    // rather than show an empty label.
    EXPECT_FALSE(about->findChild<QLabel*>("Text")->text().isEmpty());
    QTest::keyClick(about, Qt::Key_Escape);
  });
  t.Box->btnAboutClick();
  EXPECT_FALSE(t.About->isVisible());
}

TEST(ConfigPanel, TheHiddenLinkOpensTheBuilderPage) {
  ConfigUnderTest t(ConfigPackage());
  // The handler is called directly because the panel keeps this link hidden, so there is nothing
  // to click.
  t.Box->LinkClick();
  ASSERT_EQ(t.S.Sh.Opened.size(), 1u);
  EXPECT_EQ(t.S.Sh.Opened[0], kBuilderPage);
}

// Every caption fits the designed size of its control in the dialog font.
TEST(ConfigPanel, NoCaptionIsClipped) {
  PackageContent p = ConfigPackage();
  MusicItem m;
  m.Entry.Ext = ExtField::Of(".wav");
  m.Data = std::vector<uint8_t>(64, 1);
  // Two items and not one: with a single item the panel hides the shuffle and random boxes.
  p.Music = {m, m};
  ConfigUnderTest t(p);
  int checked = 0;
  for (QWidget* w : t.Box->findChildren<QWidget*>()) {
    QString text;
    QRect room = w->contentsRect();
    // Push buttons match neither branch, so their text stays empty and they are skipped below.
    // Check boxes and radio buttons are measured here, labels in the other branch.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && !qobject_cast<QPushButton*>(w)) {
      QStyleOptionButton option;
      option.initFrom(b);
      option.text = b->text();
      const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
      // The style is asked for the space beside the indicator, since the caption of a check box or
      // radio button has less room than the whole control.
      room = b->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, b);
      text = b->text();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
    }
    // The & marks the access key and is not drawn, so counting it would make a caption seem wider
    // than it is.
    text.remove('&');
    if (text.isEmpty()) continue;
    ++checked;
    EXPECT_LE(w->fontMetrics().horizontalAdvance(text), room.width()) << w->objectName().toStdString();
    EXPECT_LE(w->fontMetrics().height(), w->height()) << w->objectName().toStdString();
  }
  // Keeps the test from passing without having measured anything, for example if the search for
  // child widgets came back empty.
  EXPECT_GE(checked, 20);
}

TEST(ConfigLook, TheProgramIconIsAResourceOfTheBinary) {
  TestApp();
  for (int size : {32, 48, 256}) EXPECT_TRUE(QFile::exists(QStringLiteral(":/glimmerbox/glimmerbox-%1.png").arg(size)));
  EXPECT_EQ(ProgramIconPixmap().size(), QSize(32, 32));
  EXPECT_FALSE(ProgramIcon().isNull());
}

TEST(PreviewPictures, TwoDifferentPicturesOfThePreviewSize) {
  const Bitmap32 sky = SkyPicture(), sunset = SunsetPicture();
  EXPECT_EQ(sky.Width(), 119);
  EXPECT_EQ(sky.Height(), 95);
  EXPECT_EQ(sunset.Width(), 119);
  EXPECT_EQ(sunset.Height(), 95);
  EXPECT_NE(sky, sunset);
  // Blue dominates the sky's top row; red the sunset's sky.
  const Pixel top = sky.At(60, 1), evening = sunset.At(5, 40);
  // A pixel holds blue in its lowest byte and red in bits 16 to 23, so the two lines compare the
  // same pair of channels in opposite directions.
  EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF);
  EXPECT_GT((evening >> 16) & 0xFF, evening & 0xFF);
}

}  // namespace
}  // namespace glimmer::testing
