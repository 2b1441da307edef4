// The Qt window itself, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>
#include <filesystem>

#include "AppFixture.h"
#include "app/QtSaverForm.h"
#include "platform/qt/QtMainThreadInvoker.h"

namespace glimmer::testing {
namespace {

int argc = 1;
char name[] = "app_tests";
char* argv[] = {name, nullptr};
void App() { static QApplication* app = new QApplication(argc, argv); (void)app; }

// The full-screen saver (/s) of a package of two pictures.
SaverContext FullScreenOfTwoPictures(MainThreadInvoker& invoker) {
  SaverContext context;
  context.ExePath = WritePackageFile(PicturePackage(2));
  context.Arguments = {"/s"};
  context.Invoker = &invoker;
  return context;
}

// The window manager's close button on the full-screen saver asks for the
// password like any ending input; a refused one keeps the saver up.
TEST(QtSaverForm, AWindowManagerCloseGoesThroughThePassword) {
  App();
  ResetTransitionFlags();
  FakeServices s;
  s.Registry.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", 1);
  s.Passwords.Answers = {false, true};
  QtMainThreadInvoker invoker;
  const SaverContext context = FullScreenOfTwoPictures(invoker);
  QtSaverForm form;
  TSSWindow window(form, s.Make(), context);
  form.Attach(&window);
  window.Create();
  QCloseEvent refused;
  QCoreApplication::sendEvent(&form, &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_FALSE(window.Closed());
  EXPECT_EQ(s.Passwords.Prompts, 1);
  QCloseEvent accepted;
  QCoreApplication::sendEvent(&form, &accepted);
  EXPECT_TRUE(window.Closed());
  EXPECT_EQ(s.Passwords.Prompts, 2);
  form.Attach(nullptr);
  ResetTransitionFlags();
}

// F2 when the picture cannot be copied: the input filter's error box holds
// the exit filter off. Enter pressed on the box, and its release after the
// box has gone, end nothing; a key pressed afterwards does.
TEST(QtSaverForm, TheF2ErrorBoxHoldsTheExitFilterOff) {
  App();
  ResetTransitionFlags();
  FakeServices s;
  QtMainThreadInvoker invoker;
  const SaverContext context = FullScreenOfTwoPictures(invoker);
  QtSaverForm form;
  TSSWindow window(form, s.Make(), context);
  form.Attach(&window);
  window.Create();
  form.winId();
  QWindow* native = form.windowHandle();
  ASSERT_NE(native, nullptr);
  auto key = [&](QEvent::Type type, int code) {
    QKeyEvent event(type, code, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &event);
  };
  std::filesystem::remove(context.ExePath);  // nothing can be copied from it now
  bool closedWhileUp = true;
  s.Messages.WhileShown = [&] {
    key(QEvent::KeyRelease, Qt::Key_F2);
    key(QEvent::KeyPress, Qt::Key_Return);
    closedWhileUp = window.Closed();
  };
  key(QEvent::KeyPress, Qt::Key_F2);
  ASSERT_EQ(s.Messages.Boxes.size(), 1u);
  EXPECT_EQ(s.Messages.Boxes[0].Text, "The picture cannot be copied.");
  EXPECT_FALSE(closedWhileUp);
  key(QEvent::KeyRelease, Qt::Key_Return);
  EXPECT_FALSE(window.Closed());
  key(QEvent::KeyPress, Qt::Key_A);
  EXPECT_TRUE(window.Closed());
  form.Attach(nullptr);
  ResetTransitionFlags();
}

}  // namespace
}  // namespace glimmer::testing
