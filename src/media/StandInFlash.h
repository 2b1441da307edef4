// The stand-in for the Flash control: the same operations, backed by the
// movie's header instead of a Flash runtime. It shows the movie's frame area
// with the movie's name and frame size, and "plays" for frame count / frame
// rate seconds. Its class counts as registered when the registry store holds
// the class entry that the registration tool writes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gfx/Bitmap32.h"
#include "media/SwfHeader.h"
#include "platform/Clock.h"
#include "platform/FlashControlFactory.h"
#include "platform/HostCanvas.h"
#include "platform/RegistryStore.h"

namespace glimmer {

// The picture of a movie's frame area: width x height, the name and the
// frame size centred on it.
Bitmap32 DrawFlashStandIn(int width, int height, const std::string& name, int movieWidth, int movieHeight);

class StandInFlashControl final : public FlashControl {
 public:
  StandInFlashControl(void* host, HostCanvas& canvas, Clock& clock);
  ~StandInFlashControl() override;
  // Loads the movie's header; "none" (or a movie that cannot be read)
  // leaves nothing to play.
  void SetMovie(const std::string& path) override;
  std::string Movie() const override { return movie_; }
  void SetPlaying(bool playing) override;
  bool Playing() const override { return playing_; }
  void Play() override;
  void Stop() override { playing_ = false; }
  // False once the movie has played its frames.
  bool IsPlaying() override;
  void SetVisible(bool visible) override;
  void SetBounds(const Rect& bounds) override;

 private:
  void Show();

  void* host_;
  HostCanvas& canvas_;
  Clock& clock_;
  std::string movie_;
  std::optional<SwfMovie> header_;
  bool playing_ = false;
  bool visible_ = false;
  uint32_t startTick_ = 0;
  Rect bounds_;
};

class StandInFlashControlFactory final : public FlashControlFactory {
 public:
  StandInFlashControlFactory(RegistryStore& registry, HostCanvas& canvas, Clock& clock)
      : registry_(registry), canvas_(canvas), clock_(clock) {}
  // Throws OleSysError when the class entry is missing.
  std::unique_ptr<FlashControl> CreateFlashControl(void* host) override;

 private:
  RegistryStore& registry_;
  HostCanvas& canvas_;
  Clock& clock_;
};

}  // namespace glimmer
