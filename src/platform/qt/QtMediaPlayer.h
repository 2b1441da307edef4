// The media player on Qt Multimedia (GStreamer backend): a QMediaPlayer with
// an audio output always attached (audio-only files fail without one) and a
// video sink whose frames are painted into the display window, scaled to the
// display rectangle.
#pragma once

#include <QAudioOutput>
#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QVideoSink>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/MediaPlayer.h"

namespace glimmer {

// Paints the latest video frame over its whole area.
class VideoView final : public QWidget {
 public:
  explicit VideoView(QWidget* parent);
  void SetFrame(QImage frame);
  const QImage& Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
};

class QtMediaPlayer final : public QObject, public MediaPlayer {
 public:
  QtMediaPlayer();
  ~QtMediaPlayer() override;

  void SetFileName(const std::string& fileName) override { fileName_ = fileName; }
  std::string FileName() const override { return fileName_; }
  void SetNotify(bool notify) override { notify_ = notify; }
  bool Notify() const override { return notify_; }
  void SetOnNotify(std::function<void(NotifyValue)> handler) override { handler_ = std::move(handler); }
  // Waits (input held back, at most kOpenTimeoutMs) until the media is
  // loaded and, for a video, its first frame has given the frame size.
  void Open() override;
  void Play() override;
  void Stop() override;
  void Close() override;
  void SetDisplay(void* host) override;
  void SetDisplayRect(const Rect& rect) override;
  Rect DisplayRect() const override;

  // For tests: the view showing the video, or null.
  VideoView* View() const { return view_; }

  static constexpr int kOpenTimeoutMs = 10000;

 private:
  // Ends a pending play request with value, reported later on the main
  // thread unless a newer open or close has come in between.
  void Complete(NotifyValue value);

  QMediaPlayer player_;
  QAudioOutput audio_;
  QVideoSink sink_;
  QPointer<VideoView> view_;
  std::string fileName_;
  bool notify_ = false;
  bool armed_ = false;  // a play is waiting for its completion
  unsigned generation_ = 0;
  QSize frameSize_;
  std::function<void(NotifyValue)> handler_;
};

}  // namespace glimmer
