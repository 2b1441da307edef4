// Platform: every system service the player uses, injected as one bundle so
// that the slideshow can run on fakes in tests.
#pragma once

#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/DesktopCapture.h"
#include "platform/FlashControlFactory.h"
#include "platform/HotKeys.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Monitors.h"
#include "platform/PasswordService.h"
#include "platform/Random.h"
#include "platform/Shell.h"
#include "platform/SystemParameters.h"
#include "platform/Timer.h"

namespace glimmer {

class RegistryStore;

struct Platform {
  RegistryStore& Registry;
  Cursor& Cur;
  Shell& Sh;
  SystemParameters& SysParams;
  HotKeys& Keys;
  Monitors& Screens;
  DesktopCapture& Desktop;
  PasswordService& Passwords;
  MessageBox& Messages;
  MediaPlayer& Media;
  FlashControlFactory& Flash;
  TimerFactory& Timers;
  Clock& Clk;
  Random& Rng;
};

}  // namespace glimmer
