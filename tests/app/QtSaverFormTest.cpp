// The Qt window itself, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>

#include "AppFixture.h"
#include "app/QtSaverForm.h"
#include "platform/qt/QtMainThreadInvoker.h"

namespace glimmer::testing {
namespace {

int argc = 1;
char name[] = "app_tests";
char* argv[] = {name, nullptr};
void App() { static QApplication* app = new QApplication(argc, argv); (void)app; }

// The window manager's close button on the full-screen saver asks for the
// password like any ending input; a refused one keeps the saver up.
TEST(QtSaverForm, AWindowManagerCloseGoesThroughThePassword) {
  App();
  ResetTransitionFlags();
  FakeServices s;
  s.Registry.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", 1);
  s.Passwords.Answers = {false, true};
  QtMainThreadInvoker invoker;
  SaverContext context;
  context.ExePath = WritePackageFile(PicturePackage(2));
  context.Arguments = {"/s"};
  context.Invoker = &invoker;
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

}  // namespace
}  // namespace glimmer::testing
