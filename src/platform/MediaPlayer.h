// MediaPlayer: one media device with the open / play-with-notify / close
// cycle of the media control interface.
#pragma once

#include <functional>
#include <string>

namespace glimmer {

enum class NotifyValue { Successful, Superseded, Aborted, Failure };

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  virtual void SetFileName(const std::string& fileName) = 0;
  virtual std::string FileName() const = 0;
  // When on, the next completion of Play reports through the notify handler.
  virtual void SetNotify(bool notify) = 0;
  virtual bool Notify() const = 0;
  virtual void SetOnNotify(std::function<void(NotifyValue)> handler) = 0;
  virtual void Open() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
};

}  // namespace glimmer
