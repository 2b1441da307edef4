// MediaPlayer: one media device with the open / play-with-notify / close
// cycle of the media control interface.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "gfx/Geometry.h"

namespace glimmer {

enum class NotifyValue { Successful, Superseded, Aborted, Failure };

// The device cannot open the file (missing, unreadable, unknown format).
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  virtual void SetFileName(const std::string& fileName) = 0;
  virtual std::string FileName() const = 0;
  // When on, the next completion of Play reports through the notify handler.
  virtual void SetNotify(bool notify) = 0;
  virtual bool Notify() const = 0;
  virtual void SetOnNotify(std::function<void(NotifyValue)> handler) = 0;
  // Opens FileName and waits until the device knows the media; throws
  // MediaError when it cannot.
  virtual void Open() = 0;
  // Starts playing; completion (played to the end, Successful), a close or
  // new open meanwhile (Aborted) or a playback error (Failure) is reported
  // once through the notify handler when Notify is on at that moment. The
  // report arrives later on the main thread, never inside a call.
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // Video: the native window the picture is shown in (nullptr detaches it),
  // the rectangle inside it, and the natural frame size of the open media
  // (empty for sound only).
  virtual void SetDisplay(void* host) = 0;
  virtual void SetDisplayRect(const Rect& rect) = 0;
  virtual Rect DisplayRect() const = 0;
};

}  // namespace glimmer
