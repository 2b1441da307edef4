#include "platform/qt/QtMediaPlayer.h"

#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>

namespace glimmer {

VideoView::VideoView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VideoView::SetFrame(QImage frame) {
  frame_ = std::move(frame);
  update();
}

void VideoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), frame_);
}

QtMediaPlayer::QtMediaPlayer() {
  player_.setAudioOutput(&audio_);
  player_.setVideoOutput(&sink_);
  QObject::connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    if (frame.isValid()) frameSize_ = frame.size();
    if (view_) view_->SetFrame(frame.toImage());
  });
  QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) Complete(NotifyValue::Successful);
  });
  QObject::connect(&player_, &QMediaPlayer::errorOccurred, this,
                   [this](QMediaPlayer::Error, const QString&) { Complete(NotifyValue::Failure); });
}

QtMediaPlayer::~QtMediaPlayer() {
  handler_ = nullptr;
  delete view_.data();
}

void QtMediaPlayer::Complete(NotifyValue value) {
  if (!armed_) return;
  armed_ = false;
  if (!notify_ || !handler_) return;
  notify_ = false;  // one report per request
  const unsigned generation = generation_;
  QTimer::singleShot(0, this, [this, value, generation] {
    if (generation == generation_ && handler_) handler_(value);
  });
}

void QtMediaPlayer::Open() {
  // Reports queued for the previous media are dropped; the open itself
  // aborts a pending play.
  ++generation_;
  Complete(NotifyValue::Aborted);
  frameSize_ = QSize();
  player_.setSource(QUrl::fromLocalFile(QString::fromStdString(fileName_)));
  bool prerolling = false;
  auto settled = [this, &prerolling] {
    const auto status = player_.mediaStatus();
    if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::NoMedia) return true;
    if (status == QMediaPlayer::LoadingMedia) return false;
    if (!player_.hasVideo() || frameSize_.isValid()) return true;
    // The frame size comes with the first frame: pausing shows it.
    if (!prerolling) {
      prerolling = true;
      player_.pause();
    }
    return false;
  };
  if (!settled()) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto check = [&] {
      if (settled()) loop.quit();
    };
    const auto c1 = QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &loop, check);
    const auto c2 = QObject::connect(&player_, &QMediaPlayer::errorOccurred, &loop, check);
    const auto c3 = QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &loop, check);
    deadline.start(kOpenTimeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
  }
  const auto status = player_.mediaStatus();
  if (player_.error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia ||
      status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia) {
    const std::string reason = player_.errorString().toStdString();
    player_.setSource(QUrl());
    throw MediaError("cannot open " + fileName_ + (reason.empty() ? "" : ": " + reason));
  }
}

void QtMediaPlayer::Play() {
  if (player_.source().isEmpty()) throw MediaError("nothing open");
  armed_ = true;
  player_.play();
}

void QtMediaPlayer::Stop() { player_.pause(); }

void QtMediaPlayer::Close() {
  ++generation_;
  Complete(NotifyValue::Aborted);
  player_.stop();
  player_.setSource(QUrl());
  frameSize_ = QSize();
}

void QtMediaPlayer::SetDisplay(void* host) {
  delete view_.data();
  view_ = nullptr;
  if (host == nullptr) return;
  view_ = new VideoView(static_cast<QWidget*>(host));
  view_->show();
}

void QtMediaPlayer::SetDisplayRect(const Rect& rect) {
  if (view_) view_->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
}

Rect QtMediaPlayer::DisplayRect() const {
  if (!frameSize_.isValid()) return Rect{};
  return SizeRect(frameSize_.width(), frameSize_.height());
}

}  // namespace glimmer
