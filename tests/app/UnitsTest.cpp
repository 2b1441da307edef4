/*
 * Exercises four separate parts of the player: the step count of a transition, the random pick of
 * an effect, the picture control with its two buffers, and the mapping of Qt events to window
 * messages. The picture control tests draw into Bitmap, push it to the screen with Repaint or
 * CopyRect, and compare the result through Snapshot or the reserve, take and release calls. The
 * mapper test builds Qt events by hand and passes them straight to Map, so no event loop runs, but
 * a QGuiApplication has to exist before its QWindow.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "AppFixture.h"
#include "app/QtEventMapper.h"

namespace glimmer::testing {
namespace {

TEST(TransitionSteps, TablesForExactWidthsAndTheFormulaOtherwise) {
  EXPECT_EQ(TransitionSteps(800, 4), 200);
  EXPECT_EQ(TransitionSteps(1024, 4), 256);
  // The formula would give 340 here (1024 div 3 is 341, rounded down to a multiple of 4), so this
  // is the case that proves a fixed value is used. The other round widths come out the same either
  // way, as with 1024 div 4 = 256.
  EXPECT_EQ(TransitionSteps(1024, 3), 400);
  EXPECT_EQ(TransitionSteps(800, 1), 800);
  EXPECT_EQ(TransitionSteps(1280, 4), 320);
  EXPECT_EQ(TransitionSteps(1280, 10), 128);
  EXPECT_EQ(TransitionSteps(801, 4), 200);  // (801 div 4) div 4 * 4
  // 801 div 3 is 267, and 267 div 4 * 4 is 264: the case where rounding down to a multiple of 4
  // changes the result.
  EXPECT_EQ(TransitionSteps(801, 3), 264);
}

TEST(RandomEffect, EmptySelectionIsNoEffectOtherwiseACharacterCode) {
  SaverUnderTest s({"/s"});
  EXPECT_EQ(s.Window->RandomEffect(""), 0);
  const std::string selection{static_cast<char>(3), static_cast<char>(116)};
  // The pick is random, so the loop checks that 50 draws stay within the selection, not that both
  // codes turn up.
  for (int i = 0; i < 50; ++i) {
    int e = s.Window->RandomEffect(selection);
    EXPECT_TRUE(e == 3 || e == 116);
  }
}

TEST(Image32, BitmapAndScreenStayApartUntilRepaint) {
  TImage32 image;
  std::vector<Rect> presented;
  image.OnPresent = [&](const Rect& r) { presented.push_back(r); };
  image.SetViewSize(4, 3);
  image.SetBackground(0xFF010203u);
  image.Bitmap.SetSize(4, 3);
  image.Bitmap.Clear(0xFFAA0000u);
  Bitmap32 snap;
  image.Snapshot(snap, 4, 3);
  EXPECT_EQ(snap.At(0, 0), 0u);  // nothing drawn yet
  image.BeginUpdate();
  image.Repaint();
  // A Repaint between BeginUpdate and EndUpdate presents nothing. The count of 1 further down
  // covers EndUpdate and the second Repaint together, so the held-back repaint must not be
  // presented as an extra one.
  EXPECT_TRUE(presented.empty());
  image.EndUpdate();
  image.Repaint();
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(image.Screen().At(3, 2), 0xFFAA0000u);
  Bitmap32 blue(2, 2);
  blue.Clear(0xFF0000FFu);
  // Right and bottom are exclusive: {1, 1, 3, 3} covers pixels 1 and 2 each way, which fits the 2
  // x 2 source without scaling. Pixel (0, 0) therefore keeps the earlier colour.
  image.CopyRect(Rect{1, 1, 3, 3}, blue, blue.BoundsRect());
  EXPECT_EQ(presented.back(), (Rect{1, 1, 3, 3}));
  image.Snapshot(snap, 5, 3);
  EXPECT_EQ(snap.At(1, 1), 0xFF0000FFu);
  EXPECT_EQ(snap.At(0, 0), 0xFFAA0000u);
  EXPECT_EQ(snap.At(4, 0), 0u);  // outside the screen reads as black
}

// Whatever the main thread draws between a transition's start and the
// worker's snapshot, the old picture is the screen as it was at the start.
TEST(Image32, AReservedSnapshotShowsTheScreenAsItWasAtTheReservation) {
  const std::vector<std::pair<const char*, std::function<void(TImage32&)>>> drawings = {
      {"none", [](TImage32&) {}},
      {"repaint", [](TImage32& image) { image.Repaint(); }},
      {"copy", [](TImage32& image) { image.CopyRect(Rect{0, 0, 2, 2}, image.Bitmap, image.Bitmap.BoundsRect()); }},
      {"resize", [](TImage32& image) { image.SetViewSize(2, 2); }},
  };
  for (const auto& [what, draw] : drawings) {
    TImage32 image;
    image.SetViewSize(4, 3);
    image.Bitmap.SetSize(4, 3);
    image.Bitmap.Clear(0xFFAA0000u);
    image.Repaint();
    Bitmap32 shown = image.Screen();
    // Bitmap now differs from the screen, so a snapshot wrongly read from Bitmap, or taken after
    // the drawing, would show the new colour. The 7 x 7 start size of old makes sure that its size
    // is replaced too.
    image.Bitmap.Clear(0xFF00BB00u);
    Bitmap32 old(7, 7);
    image.ReserveSnapshot(old, 4, 3);
    draw(image);
    image.TakeSnapshot(old, 4, 3);
    EXPECT_EQ(old, shown) << what;
    // Taken once: later drawing leaves it alone.
    image.Repaint();
    image.TakeSnapshot(old, 4, 3);
    EXPECT_EQ(old, shown) << what;
  }
  // A released reservation is never filled.
  TImage32 image;
  image.SetViewSize(4, 3);
  Bitmap32 old;
  image.ReserveSnapshot(old, 4, 3);
  image.ReleaseSnapshot(old);
  image.Repaint();
  image.TakeSnapshot(old, 4, 3);
  EXPECT_TRUE(old.Empty());
}

// QGuiApplication takes argc by reference and needs it and argv for its whole life, so they are
// globals and not locals of App().
int argc = 1;
char name[] = "app_tests";
char* argv[] = {name, nullptr};

QGuiApplication& App() {
  // Qt allows one application object per process, so one that another test has made is reused. The
  // object is not deleted, which keeps it valid for whichever test comes later.
  static QGuiApplication* app = [] {
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return existing;
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

TEST(QtEventMapper, InputEventsOfTheWindowMapToMessages) {
  App();
  QWindow window;
  QtEventMapper mapper;
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  auto m = mapper.Map(&window, &esc);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Message, kWmKeyDown);
  EXPECT_EQ(m->WParam, kVkEscape);
  QKeyEvent f2up(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
  m = mapper.Map(&window, &f2up);
  EXPECT_EQ(m->Message, kWmKeyUp);
  EXPECT_EQ(m->WParam, kVkF2);
  QKeyEvent altX(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(mapper.Map(&window, &altX)->Message, kWmSysKeyDown);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  EXPECT_EQ(mapper.Map(&window, &f1)->WParam, kVkF1);

  QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), QPointF(300, 200), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  m = mapper.Map(&window, &move);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Message, kWmMouseMove);
  EXPECT_EQ(m->Pos, (Point{300, 200}));
  struct Press {
    QEvent::Type Type;
    Qt::MouseButton Button;
    uint32_t Message;
  } presses[] = {{QEvent::MouseButtonPress, Qt::LeftButton, kWmLButtonDown},
                 {QEvent::MouseButtonPress, Qt::RightButton, kWmRButtonDown},
                 {QEvent::MouseButtonPress, Qt::MiddleButton, kWmMButtonDown},
                 {QEvent::MouseButtonRelease, Qt::LeftButton, kWmLButtonUp},
                 {QEvent::MouseButtonDblClick, Qt::LeftButton, kWmLButtonDblClk}};
  for (const Press& p : presses) {
    QMouseEvent e(p.Type, QPointF(1, 1), QPointF(1, 1), p.Button, p.Button, Qt::NoModifier);
    EXPECT_EQ(mapper.Map(&window, &e)->Message, p.Message);
  }
  // Re-deliveries to other objects are not new messages.
  QObject widgetLike;
  EXPECT_FALSE(mapper.Map(&widgetLike, &esc));
}

}  // namespace
}  // namespace glimmer::testing
