#include "platform/qt/QtMediaPlayer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QWindow>

#include "platform/qt/AudioSinks.h"

namespace glimmer {

namespace {

// A video frame as an image converted on the CPU. Otherwise Qt converts it
// through an OpenGL context of its own, which loads the GL driver: on a
// machine without a GPU (a server, a virtual display) Mesa's software
// rasteriser, with its compiler and threads, whose frames came too late for
// a clip to be shown at its pace. Qt takes the choice from the
// raster-widgets attribute, which also decides how windows made later are
// drawn (on Wayland): it is set for the conversion only.
QImage FrameImage(const QVideoFrame& frame) {
  const bool raster = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
  QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
  QImage image = frame.toImage();
  QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, raster);
  return image;
}

// Calls back once, from the event loop, after a top-level window has been
// exposed (its first paint done).
class ExposeWatch final : public QObject {
 public:
  // onShown runs in context's thread, as context's: it may delete the watch.
  ExposeWatch(QObject* context, std::function<void()> onShown) : context_(context), onShown_(std::move(onShown)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~ExposeWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::Expose || fired_) return false;
    auto* window = qobject_cast<QWindow*>(receiver);
    if (window == nullptr || !window->isExposed()) return false;
    fired_ = true;
    QTimer::singleShot(0, context_, onShown_);
    return false;
  }

 private:
  QObject* context_;
  std::function<void()> onShown_;
  bool fired_ = false;
};

}  // namespace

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
  openDeadline_.setSingleShot(true);
  openDeadline_.setInterval(kOpenTimeoutMs);
  QObject::connect(&openDeadline_, &QTimer::timeout, this, [this] { FinishOpen(false); });
  windowWait_.setSingleShot(true);
  QObject::connect(&windowWait_, &QTimer::timeout, this, [this] { WindowShown(); });
  videoThread_.start();
}

QtMediaPlayer::~QtMediaPlayer() {
  handler_ = nullptr;
  onOpened_ = nullptr;
  delete view_.data();
  DropPlayer();
  // The sinks posted for deletion go when their thread ends.
  videoThread_.quit();
  videoThread_.wait();
}

void QtMediaPlayer::DropPlayer() {
  if (player_ == nullptr) return;
  QObject::disconnect(player_, nullptr, this, nullptr);
  QObject::disconnect(sink_, nullptr, this, nullptr);
  player_->stop();
  player_->setVideoOutput(nullptr);
  player_->deleteLater();  // its audio output goes with it
  sink_->deleteLater();
  player_ = nullptr;
  sink_ = nullptr;
}

void QtMediaPlayer::NewPlayer() {
  DropPlayer();
  player_ = new QMediaPlayer(this);
  audio_ = new QAudioOutput(player_);
  // The pipeline hands each frame to the sink's thread and fails the media
  // when that thread has not taken it within a fraction of a second: the
  // sink lives in a thread of its own, which nothing else keeps busy.
  sink_ = new QVideoSink;
  sink_->moveToThread(&videoThread_);
  player_->setVideoOutput(sink_);
  // Frames cross threads queued: one of a sink already replaced is dropped.
  QObject::connect(sink_, &QVideoSink::videoFrameChanged, this, [this, sink = sink_](const QVideoFrame& frame) {
    if (sink != sink_) return;
    if (frame.isValid()) frameSize_ = frame.size();
    if (view_) view_->SetFrame(FrameImage(frame));
    CheckOpen();
  });
  QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) Complete(NotifyValue::Successful);
    CheckOpen();
  });
  QObject::connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString&) {
    Complete(NotifyValue::Failure);
    if (onOpened_) FinishOpen(false);
  });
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

void QtMediaPlayer::ChooseAudioOutput() {
  // Before the first pipeline starts: an output that cannot open must not
  // fail the media.
  PrepareAudioSinks();
  player_->setAudioOutput(soundOutput_ ? audio_ : nullptr);
}

void QtMediaPlayer::Open(std::function<void(bool opened)> onOpened) {
  // Reports queued for the previous media are dropped; the open itself
  // aborts a pending play.
  ++generation_;
  Complete(NotifyValue::Aborted);
  openDeadline_.stop();
  onOpened_ = nullptr;
  frameSize_ = QSize();
  prerolling_ = false;
  openSettled_ = false;
  onOpened_ = std::move(onOpened);
  openDeadline_.start();
  if (MayOpen()) {
    StartOpen();
  } else {
    // Nothing plays meanwhile: the old media goes now.
    DropPlayer();
  }
}

bool QtMediaPlayer::MayOpen() {
  if (!waitForWindow_ || windowShown_) return true;
  if (!exposeWatch_) {
    exposeWatch_ = std::make_unique<ExposeWatch>(this, [this] { WindowShown(); });
    windowWait_.start();
  }
  return false;
}

void QtMediaPlayer::WindowShown() {
  windowShown_ = true;
  windowWait_.stop();
  exposeWatch_.reset();
  if (onOpened_ && player_ == nullptr) StartOpen();
}

void QtMediaPlayer::StartOpen() {
  // Each media gets a player of its own: messages the old pipeline still
  // has queued (a second error of a file that failed) reach no one.
  NewPlayer();
  ChooseAudioOutput();
  player_->setSource(QUrl::fromLocalFile(QString::fromStdString(fileName_)));
  CheckOpen();
}

void QtMediaPlayer::CheckOpen() {
  if (!onOpened_ || openSettled_ || player_ == nullptr) return;
  const auto status = player_->mediaStatus();
  if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::NoMedia) {
    FinishOpen(false);
    return;
  }
  if (status == QMediaPlayer::LoadingMedia) return;
  if (!player_->hasVideo() || frameSize_.isValid()) {
    FinishOpen(true);
    return;
  }
  // The frame size comes with the first frame: pausing shows it.
  if (!prerolling_) {
    prerolling_ = true;
    player_->pause();
  }
}

void QtMediaPlayer::FinishOpen(bool opened) {
  if (!onOpened_ || openSettled_) return;
  openSettled_ = true;
  openDeadline_.stop();
  // Reported from the event loop, never from inside the player's own
  // signal; Opening() stays true until the report is made.
  const unsigned generation = generation_;
  QTimer::singleShot(0, this, [this, opened, generation] {
    if (generation != generation_ || !onOpened_) return;
    const auto report = std::move(onOpened_);
    onOpened_ = nullptr;
    if (!opened && player_ != nullptr) player_->setSource(QUrl());
    report(opened);
  });
}

void QtMediaPlayer::Play() {
  if (player_ == nullptr || player_->source().isEmpty() || Opening()) throw MediaError("nothing open");
  armed_ = true;
  player_->play();
}

void QtMediaPlayer::Stop() {
  if (player_ != nullptr) player_->pause();
}

void QtMediaPlayer::Close() {
  ++generation_;
  Complete(NotifyValue::Aborted);
  openDeadline_.stop();
  onOpened_ = nullptr;
  if (player_ != nullptr) {
    player_->stop();
    player_->setSource(QUrl());
  }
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
