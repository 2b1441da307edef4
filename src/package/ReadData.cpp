/*
 * Runs the reading of a saver's package as one fixed sequence and turns whatever fails in it into
 * BrokenPackage. Steps fills the caller's SaverData as it goes, and the ReadData overloads wrap it
 * with the error translation and the opening of the file.
 */
#include "package/ReadData.h"

#include <new>

#include "platform/Random.h"
#include "platform/RegistryStore.h"
#include "platform/Trace.h"

namespace glimmer {
namespace {

void Steps(ByteSource& src, bool configMode, RegistryStore& store, Random& random, SaverData& out,
           const ReadDataHooks& hooks) {
  Package& pkg = out.Pkg;
  ReadTrailer(src, pkg);
  if (configMode && hooks.LoadBanner) {
    try {
      hooks.LoadBanner(pkg);
    } catch (...) {
    }
  }
  ReadExtraData(src, pkg);
  // Needs the texts read just before: the title forms the settings key and the effect goes into
  // the defaults.
  out.Settings = LoadSettings(store, SettingsKey(pkg.Title()), DefaultSettings(pkg.Trailer, pkg.Effect()),
                              &out.SettingsUnreadable);
  if (hooks.ApplySettings) hooks.ApplySettings(out);
  out.TitleKnown = true;
  if (configMode) return;
  out.WindowColor = ApplyRandomBackground(pkg, random);
  ReadImageTable(src, pkg);
  ReadMaskTable(src, pkg);
  if (hooks.PaintBackground) hooks.PaintBackground(out);
  ReadMusicTable(src, pkg);
  // Uses the merged settings, so a stored user choice overrides the package's.
  ApplyPlayOneRandom(pkg, out.Settings.PlayOneRandom, random);
}

}  // namespace

void ReadData(ByteSource& src, bool configMode, RegistryStore& store, Random& random, SaverData& out,
              const ReadDataHooks& hooks) {
  try {
    // BrokenPackage is caught first to keep its own message; the later handlers wrap other
    // exceptions.
    Steps(src, configMode, store, random, out, hooks);
  } catch (const BrokenPackage&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw BrokenPackage("out of memory");
  } catch (const std::exception& e) {
    throw BrokenPackage(e.what());
  } catch (...) {
    throw BrokenPackage("unknown error");
  }
  Trace("Success");
}

void ReadData(const std::string& exePath, bool configMode, RegistryStore& store, Random& random, SaverData& out,
              const ReadDataHooks& hooks) {
  // Opened outside the try block, so an open error keeps its own type.
  FileByteSource src(exePath);
  ReadData(src, configMode, store, random, out, hooks);
}

}  // namespace glimmer
