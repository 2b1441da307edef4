// MediaPlayer: one media device with the open / play-with-notify / close
// cycle of the media control interface.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "gfx/Geometry.h"

namespace glimmer {

enum class NotifyValue { Successful, Superseded, Aborted, Failure };

// The device cannot play what was asked (nothing open).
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
  // Starts opening FileName and returns at once: nothing waits inside it.
  // The outcome arrives later on the main thread through onOpened: true
  // when the device knows the media (a video's DisplayRect is known), false
  // when it cannot open it (missing, unreadable, unknown format). A Close or
  // a newer Open before then drops the report.
  virtual void Open(std::function<void(bool opened)> onOpened) = 0;
  // An open has started and not reported yet.
  virtual bool Opening() const = 0;
  // Off: what opens next plays without an audio output (a copy that does
  // not own the session's sound); video still plays to its end.
  virtual void SetSoundOutput(bool on) = 0;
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
