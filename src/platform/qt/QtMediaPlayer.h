// The media player on Qt Multimedia (GStreamer backend): a QMediaPlayer with
// a video sink whose frames are painted into the display window, scaled to
// the display rectangle. With the sound output on (the default) an audio
// output is attached, as audio-only files fail without one; where no output
// device opens it plays into a silent sink (see AudioSinks.h). With it off,
// media opens without an audio output: a video still plays to its end.
#pragma once

#include <QAudioOutput>
#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVideoSink>
#include <QWidget>
#include <functional>
#include <memory>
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
  // Completes when the media is loaded and, for a video, its first frame
  // has given the frame size; fails after kOpenTimeoutMs.
  void Open(std::function<void(bool opened)> onOpened) override;
  bool Opening() const override { return static_cast<bool>(onOpened_); }
  void SetSoundOutput(bool on) override { soundOutput_ = on; }
  void Play() override;
  void Stop() override;
  void Close() override;
  void SetDisplay(void* host) override;
  void SetDisplayRect(const Rect& rect) override;
  Rect DisplayRect() const override;

  // For tests: the view showing the video, or null; whether the open media
  // has an audio output.
  VideoView* View() const { return view_; }
  bool HasAudioOutput() const { return player_ != nullptr && player_->audioOutput() != nullptr; }

  // On: an open waits until a window of the application has been shown,
  // or maxMs at most. The media backend (GStreamer, its plugin registry,
  // the sound server probe) starts with the first player, and a saver's
  // music must not hold its first picture back.
  void SetWaitForWindow(bool wait, int maxMs = kWindowWaitMs) {
    waitForWindow_ = wait;
    windowWait_.setInterval(maxMs);
  }
  // A player exists: the backend has started.
  bool Started() const { return player_ != nullptr; }

  static constexpr int kOpenTimeoutMs = 10000;
  static constexpr int kWindowWaitMs = 1000;

 private:
  // Ends a pending play request with value, reported later on the main
  // thread unless a newer open or close has come in between.
  void Complete(NotifyValue value);
  // Whether the pending open has an outcome yet; starts the preroll that
  // brings a video's first frame.
  void CheckOpen();
  void FinishOpen(bool opened);
  // Attaches an audio output for the next source, or none.
  void ChooseAudioOutput();
  // Makes the player and sets the source of the pending open.
  void StartOpen();
  // Whether opens may start now; otherwise arranges for StartOpen once a
  // window is shown or kWindowWaitMs have passed.
  bool MayOpen();
  // A window was shown, or the wait for one is over: a waiting open starts.
  void WindowShown();
  // Replaces the player (with its outputs) by a new one.
  void NewPlayer();
  void DropPlayer();

  // A new player for each open, with an audio output and a video sink of
  // its own: one pipeline's audio output in another's fails that one.
  QThread videoThread_;             // where the video sinks live
  QMediaPlayer* player_ = nullptr;  // a child
  QAudioOutput* audio_ = nullptr;   // the player's child
  QVideoSink* sink_ = nullptr;      // in videoThread_
  QPointer<VideoView> view_;
  std::string fileName_;
  bool notify_ = false;
  bool armed_ = false;  // a play is waiting for its completion
  bool soundOutput_ = true;
  bool prerolling_ = false;
  bool openSettled_ = false;  // the pending open has its outcome
  unsigned generation_ = 0;
  QSize frameSize_;
  QTimer openDeadline_;
  bool waitForWindow_ = false;
  bool windowShown_ = false;
  QTimer windowWait_;
  std::unique_ptr<QObject> exposeWatch_;
  std::function<void(NotifyValue)> handler_;
  std::function<void(bool)> onOpened_;
};

}  // namespace glimmer
