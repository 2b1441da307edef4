// FlashControlFactory: creates the Flash movie control inside a host panel.
// Creation fails with OleSysError when the control is not registered on the
// machine, which the program entry answers by installing it and retrying.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "gfx/Geometry.h"

namespace glimmer {

class OleSysError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FlashControl {
 public:
  virtual ~FlashControl() = default;
  virtual void SetMovie(const std::string& path) = 0;
  virtual std::string Movie() const = 0;
  virtual void SetPlaying(bool playing) = 0;
  virtual bool Playing() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual void SetVisible(bool visible) = 0;
  // Position and size inside the host panel.
  virtual void SetBounds(const Rect& bounds) = 0;
};

class FlashControlFactory {
 public:
  virtual ~FlashControlFactory() = default;
  // host: the native panel the control fills (opaque to the slideshow).
  virtual std::unique_ptr<FlashControl> CreateFlashControl(void* host) = 0;
};

}  // namespace glimmer
