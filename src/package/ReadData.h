// ReadData: the player's start-up reading of its own saver file, in the
// player's order:
//   1  open the file (PackageOpenError reaches the caller, not caught)
//   2  trailer and mark
//   3  configuration mode: hooks.LoadBanner (every error ignored)
//   4  the 16 ExtraData texts
//   5  settings: defaults from the package, stored values over them
//      (settings.Settings), then hooks.ApplySettings (steps 5 and 6 of the
//      window: controls, title, tabs); out.TitleKnown is set after it
//   7  saver mode only: random background colours and gradient
//      (out.WindowColor), image table, mask table, hooks.PaintBackground
//      (gradient and background picture: ExtractBackgroundPicture), music
//      table, the PlayOneRandom choice
// Any failure of steps 2..7, hooks included (a wrong value type in the
// store, out of memory, ...), throws BrokenPackage. What was read before
// the failure stays in out, so the caller can title its message box with the
// package's title when out.TitleKnown (else "Screen Saver").
//
// Typical use in the window's start routine:
//   SaverData data;
//   try { ReadData(exePath, false, registry, random, data, hooks); }
//   catch (const BrokenPackage& e) { /* message box e.what(), quit */ }
#pragma once

#include <functional>
#include <string>

#include "package/PackageReader.h"
#include "package/SaverSettings.h"

namespace glimmer {

class Random;
class RegistryStore;

struct SaverData {
  Package Pkg;
  SaverSettings Settings;
  ColorValue WindowColor = 0;
  bool TitleKnown = false;  // step 6 reached: the title is the package's
  // Why the store could not be read (Settings are then the package's
  // defaults); empty after a good read, also of a store with nothing in it.
  std::string SettingsUnreadable;
};

struct ReadDataHooks {
  std::function<void(const Package&)> LoadBanner;
  std::function<void(const SaverData&)> ApplySettings;
  std::function<void(SaverData&)> PaintBackground;
};

void ReadData(const std::string& exePath, bool configMode, RegistryStore& store, Random& random, SaverData& out,
              const ReadDataHooks& hooks = {});
// The same on any byte source (tests, fuzzing).
void ReadData(ByteSource& src, bool configMode, RegistryStore& store, Random& random, SaverData& out,
              const ReadDataHooks& hooks = {});

}  // namespace glimmer
