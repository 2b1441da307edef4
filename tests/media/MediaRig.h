// A playlist, a movie panel and a Flash host on the fake platform, over a
// package written to a scratch file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/FlashHost.h"
#include "media/MoviePanel.h"
#include "media/Playlist.h"
#include "package/Fixtures.h"
#include "package/ItemExtraction.h"
#include "package/PackageReader.h"
#include "platform/FakePlatform.h"

namespace glimmer::test {

class FakeDisplayPanel final : public DisplayPanel {
 public:
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const { return visible_; }
  Rect Bounds() const override { return bounds_; }
  void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
  void* NativeHost() override { return this; }

 private:
  bool visible_ = false;
  Rect bounds_{0, 0, 320, 240};
};

// A music item whose extension names its index: ".m0", ".m1" ...
inline MusicItem Track(int index, std::vector<uint8_t> data = Pattern(600)) {
  MusicItem item;
  item.Entry.Ext.Set(".m" + std::to_string(index));
  item.Data = std::move(data);
  return item;
}

inline std::string MusicFile(int index) { return TempFolder() + "SSSND.m" + std::to_string(index); }

struct MediaRig {
  explicit MediaRig(std::deque<int> draws = {}) : rng(std::move(draws)) {}
  // The saver's end: nothing is left for the next test.
  ~MediaRig() {
    movies.Finish();
    playlist.Finish();
  }

  // Writes content as the saver file and reads its package.
  void Load(const PackageContent& content) {
    WriteSaverFile(exe, content);
    data.Pkg = ReadPackage(exe);
    playlist.Reset();
  }
  // The music items opened so far, by index; videos as -1.
  std::vector<int> Played() const {
    std::vector<int> played;
    for (const std::string& f : player.Opened) {
      const std::string name = std::filesystem::path(f).filename().string();
      played.push_back(name.rfind("SSSND.m", 0) == 0 ? std::stoi(name.substr(7)) : -1);
    }
    return played;
  }
  // The playing item reaches its end.
  void EndTrack() { player.Complete(NotifyValue::Successful); }
  // Every file the slideshow left in the temporary folder.
  static std::vector<std::string> TempFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(TempFolder())) files.push_back(e.path().filename());
    return files;
  }

  ScratchDir dir;
  std::string exe = dir.File("saver.scr");
  FakeJournal journal;
  FakeMediaPlayer player{journal};
  FakeTimerFactory timers{journal};
  std::unique_ptr<Timer> itemTimer = timers.CreateTimer();
  std::unique_ptr<Timer> flashTimer = timers.CreateTimer();
  FakeDisplayPanel panel;
  ScriptedRandom rng;
  SaverData data;
  MoviePanel movies{player, panel, *itemTimer, rng};
  Playlist playlist{player, rng, movies, exe, data};
  FakeFlashControlFactory flashFactory{journal};
  FlashHost flash{flashFactory, panel, *flashTimer, rng};
  bool wired = [this] {
    player.SetOnNotify([this](NotifyValue v) { playlist.MPlayNotify(v); });
    return true;
  }();
};

}  // namespace glimmer::test
