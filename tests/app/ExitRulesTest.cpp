/*
 * Checks how a window message, the exit settings and the pointer's distance from its starting
 * point combine into one exit action. Each case turns a set of four switches into settings, passes
 * them to DecideExit with a fixed start point, and compares the returned action. The first test
 * runs a table in which the pointer position is the message's own; the second makes the two
 * positions disagree and also varies the distance threshold.
 */
#include "app/ExitRules.h"

#include <gtest/gtest.h>

namespace glimmer::testing {
namespace {

// The table fills these by position, so the order of the fields matters: Exits{true, true, false,
// true} turns off only the keyboard. Reordering them would silently change what the rows test.
struct Exits {
  bool Move = true, Button = true, Keyboard = true, Esc = true;
};

// Only the four exit switches are set; everything else in the settings keeps its default.
SaverSettings With(Exits e) {
  SaverSettings s;
  s.ExitMouseMove = e.Move;
  s.ExitMouseButton = e.Button;
  s.ExitKeyboard = e.Keyboard;
  s.ExitESC = e.Esc;
  return s;
}

// Distances are measured from here on each axis separately: (105, 95) is five away on both and
// still ignored, while (106, 100) is six on one and finishes.
constexpr Point kStart{100, 100};
constexpr Exits kAll{};
// Separates Esc from the general keyboard switch: pressing Esc must still finish, but releasing it
// must not.
constexpr Exits kEscOnly{false, false, false, true};

TEST(ExitRules, MessagesAgainstTheSettings) {
  using A = ExitAction;
  struct Case {
    Msg M;
    Exits E;
    A Action;
    const char* Name;
  } cases[] = {
      {MouseMsg(kWmMouseMove, 105, 95), kAll, A::Ignore, "five pixels are jitter"},
      {MouseMsg(kWmMouseMove, 106, 100), kAll, A::Finish, "six pixels right"},
      {MouseMsg(kWmMouseMove, 100, 94), kAll, A::Finish, "six pixels up"},
      {MouseMsg(kWmMouseMove, -3, 100), kAll, A::Finish, "off the window's left edge"},
      {MouseMsg(kWmMouseMove, 97, 100), Exits{true, true, true, true}, A::Ignore, "three pixels left"},
      {MouseMsg(kWmMouseMove, 300, 300), Exits{false, true, true, true}, A::ShowCursor, "move with moves off"},
      {MouseMsg(kWmMouseMove, 102, 100), Exits{false, true, true, true}, A::Ignore, "jitter with moves off"},
      {KeyMsg(kWmKeyDown, 'A'), kAll, A::Finish, "key down"},
      {KeyMsg(kWmKeyUp, 'A'), kAll, A::Finish, "key up"},
      {KeyMsg(kWmSysKeyDown, 0x12), kAll, A::Finish, "system key down"},
      {KeyMsg(kWmSysKeyUp, 0x12), kAll, A::Finish, "system key up"},
      {KeyMsg(kWmKeyDown, 'A'), Exits{true, true, false, true}, A::Ignore, "key with the keyboard off"},
      {KeyMsg(kWmKeyDown, kVkEscape), kEscOnly, A::Finish, "Esc with the keyboard off"},
      {KeyMsg(kWmKeyUp, kVkEscape), kEscOnly, A::Ignore, "Esc released with the keyboard off"},
      {KeyMsg(kWmKeyDown, kVkEscape), Exits{true, true, false, false}, A::Ignore, "Esc with Esc off"},
      {KeyMsg(kWmKeyDown, kVkF1), kAll, A::FinishWithF1Link, "F1"},
      {KeyMsg(kWmKeyUp, kVkF1), kAll, A::Finish, "F1 released"},
      {KeyMsg(kWmKeyDown, kVkF1), kEscOnly, A::Ignore, "F1 with the keyboard off"},
      {KeyMsg(kWmKeyDown, kVkF2), kAll, A::SetWallpaper, "F2"},
      {KeyMsg(kWmKeyUp, kVkF2), kAll, A::Finish, "F2 released"},
      {KeyMsg(kWmKeyDown, kVkF2), kEscOnly, A::Ignore, "F2 with the keyboard off"},
      {KeyMsg(kWmSysKeyDown, kVkF2), kAll, A::Finish, "Alt+F2"},
      {MouseMsg(kWmLButtonDown, 100, 100), kAll, A::Finish, "left press"},
      {MouseMsg(kWmRButtonDown, 100, 100), kAll, A::Finish, "right press"},
      {MouseMsg(kWmMButtonDown, 100, 100), kAll, A::Finish, "middle press"},
      {MouseMsg(kWmLButtonDown, 100, 100), Exits{true, false, true, true}, A::Ignore, "press with buttons off"},
      {MouseMsg(kWmLButtonUp, 500, 500), kAll, A::Ignore, "release, far away"},
      {MouseMsg(kWmLButtonDblClk, 100, 100), kAll, A::Ignore, "double click"},
      {Msg{kWmMouseWheel, 120, {}}, kAll, A::Ignore, "wheel"},
      {Msg{kWmHotKey, 1, {}}, kAll, A::Ignore, "hot key"},
      {Msg{kWmActivate, 1, {}}, kAll, A::Finish, "activate"},
      {Msg{kWmNcActivate, 1, {}}, kAll, A::Finish, "non-client activate"},
      {Msg{kWmActivateApp, 0, {}}, kAll, A::Finish, "application activation"},
      {Msg{kWmActivateApp, 0, {}}, Exits{true, false, true, true}, A::Ignore, "activation with buttons off"},
  };
  // The message's position doubles as the pointer, so the move rows need only one coordinate pair.
  // EXPECT_EQ lets later rows run after a failure, and the name identifies the row.
  for (const Case& c : cases) EXPECT_EQ(DecideExit(c.M, With(c.E), kStart, c.M.Pos), c.Action) << c.Name;
}

// With two monitors the window passes the pointer's screen position instead
// of the message's: only that one counts.
TEST(ExitRules, ThePointerGivenDecidesAMoveNotTheMessage) {
  const Msg far = MouseMsg(kWmMouseMove, 900, 900);
  EXPECT_EQ(DecideExit(far, With(kAll), kStart, Point{103, 98}), ExitAction::Ignore);
  // The reverse disagreement: the message sits exactly on the start point, but the pointer is 1600
  // pixels away.
  EXPECT_EQ(DecideExit(MouseMsg(kWmMouseMove, 100, 100), With(kAll), kStart, Point{1700, 100}), ExitAction::Finish);
  // Ten pixels would finish under the default threshold, where six is enough, but stays within 20.
  EXPECT_EQ(DecideExit(far, With(kAll), kStart, Point{110, 100}, 20), ExitAction::Ignore) << "a wider threshold";
}

}  // namespace
}  // namespace glimmer::testing
