// FakeServices: one of each recording fake sharing a journal, an in-memory
// settings store, a virtual clock and a seeded random source, bound into a
// Platform by Make. The tests and the slideshow benchmark build the player on it.
#pragma once

#include <cstdint>

#include "platform/FakePlatform.h"
#include "platform/MemoryRegistryStore.h"
#include "platform/VirtualClock.h"

namespace glimmer::testing {

struct FakeServices {
  explicit FakeServices(uint32_t seed = 12345) : Rng(seed) {}

  FakeJournal Journal;
  MemoryRegistryStore Registry;
  FakeCursor Cur{Journal};
  FakeShell Sh{Journal};
  FakeSystemParameters SysParams{Journal};
  FakeHotKeys Keys{Journal};
  FakeMonitors Screens;
  FakeDesktopCapture Desktop{Journal};
  FakePasswordService Passwords{Journal};
  FakeMessageBox Messages{Journal};
  FakeMediaPlayer Media{Journal};
  FakeFlashControlFactory Flash{Journal};
  FakeTimerFactory Timers{Journal};
  VirtualClock Clk;
  StdRandom Rng;

  Platform Make() { return Make(Timers); }
  // The same services with other timers (a benchmark's real-time loop).
  Platform Make(TimerFactory& timers) {
    return Platform{Registry, Cur, Sh, SysParams, Keys, Screens, Desktop, Passwords, Messages, Media, Flash, timers, Clk, Rng};
  }
};

}  // namespace glimmer::testing
