/*
 * Runs the injected steps in order; when the first window creation throws OleSysError, it discards
 * that attempt, installs the control and tries once more. Failure of the second attempt leads to
 * the message and Terminate.
 */
#include "app/Entry.h"

#include "app/SaverMain.h"
#include "platform/FlashControlFactory.h"
#include "platform/MessageBox.h"

namespace glimmer {

int RunStartUp(const StartUpSteps& steps) {
  steps.SetApplicationTitle(kDefaultTitle);
  try {
    steps.CreateMainWindow();
  } catch (const OleSysError&) {
    steps.DiscardMainWindow();
    steps.InstallFlashControl();
    try {
      steps.CreateMainWindow();
    } catch (...) {
      steps.ShowMessage(kFlashMissingMessage, kDefaultTitle, kMbIconWarning);
      steps.Terminate();
    }
  }
  steps.CreateAboutWindow();
  return steps.RunMessageLoop();
}

}  // namespace glimmer
