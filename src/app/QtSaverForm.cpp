#include "app/QtSaverForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "app/SaverMain.h"
#include "platform/MessageBox.h"
#include "platform/qt/ForeignWindow.h"
#include "platform/qt/QtGeometry.h"
#include "platform/qt/WidgetPresenter.h"

namespace glimmer {

namespace {

QRect PrimaryScreenGeometry() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect(0, 0, 640, 480);
}

double PrimaryScreenRatio() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

// The screen a monitor's bounds name (the primary one when none matches).
QScreen* ScreenOf(const Rect& bounds) {
  for (QScreen* screen : QGuiApplication::screens())
    if (FromQRect(screen->geometry()) == bounds) return screen;
  QScreen* screen = QGuiApplication::screenAt(ToQRect(bounds).center());
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// A Wayland client cannot place its windows: a window covers a screen only
// when it is made full screen on that screen's output.
bool PlacesWindowsItself() { return !QGuiApplication::platformName().startsWith("wayland"); }

// Puts a top-level widget's window on screen (made now if need be).
void PutOnScreen(QWidget& widget, QScreen* screen) {
  if (screen == nullptr) return;
  if (widget.windowHandle() == nullptr) widget.winId();
  widget.windowHandle()->setScreen(screen);
}

// A second monitor's window. Its frames reach the window as the main form's
// do: from the screen's memory through a presenter where the display takes
// them, otherwise by a repaint.
class QtSecondForm final : public SecondScreenForm {
 public:
  // The window covers its screen at that screen's own resolution.
  QtSecondForm(const Rect& bounds, bool presentFromMemory)
      : window_(new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)) {
    QScreen* screen = ScreenOf(bounds);
    window_->setGeometry(ToQRect(bounds));
    auto* view = new QtImageWidget(image_, window_);
    view->SetPixelRatio(screen != nullptr ? screen->devicePixelRatio() : 1.0);
    view->setGeometry(0, 0, bounds.Width(), bounds.Height());
    image_.SetViewSize(view->PixelWidth(), view->PixelHeight());
    image_.OnPresent = [view](const Rect& r) { view->RepaintPixels(r); };
    PutOnScreen(*window_, screen);
    if (PlacesWindowsItself()) {
      window_->show();
    } else {
      window_->showFullScreen();
    }
    // After show: the window's flags are final and its native window exists.
    if (presentFromMemory) presenter_ = CreateWidgetPresenter(*view);
    image_.SetPresenter(presenter_.get());
    view->SetRepaintPresenter(presenter_.get());
    view_ = view;
  }
  ~QtSecondForm() override {
    image_.OnPresent = nullptr;
    image_.SetPresenter(nullptr);
    view_->SetRepaintPresenter(nullptr);
    presenter_.reset();  // runs the reads still pending: no worker is left waiting
    window_->hide();
    window_->deleteLater();  // it may be inside an event dispatch now
  }
  TImage32& Image32() override { return image_; }

 private:
  TImage32 image_;
  QWidget* window_;
  QtImageWidget* view_ = nullptr;  // a child of window_
  std::unique_ptr<FramePresenter> presenter_;
};

}  // namespace

QtPictureWidget::QtPictureWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void QtPictureWidget::SetPicture(const Bitmap32& picture) {
  picture_ = WrapScreen(picture).copy();
  update();
}

void QtPictureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (picture_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawImage(rect(), picture_);
}

QtPanel::QtPanel(const QString& name, QWidget* parent, const QRect& bounds) : frame_(new QFrame(parent)) {
  frame_->setObjectName(name);
  frame_->setGeometry(bounds);
  frame_->setAutoFillBackground(true);
}

std::string QtPanel::Name() const { return frame_->objectName().toStdString(); }
Rect QtPanel::Bounds() const { return FromQRect(frame_->geometry()); }
void QtPanel::SetBounds(const Rect& bounds) { frame_->setGeometry(ToQRect(bounds)); }

bool QtInputFilter::eventFilter(QObject* receiver, QEvent* event) {
  std::optional<Msg> message = mapper_.Map(receiver, event);
  if (!message) return false;
  try {
    window_.DeactivateScrSaver(*message);
  } catch (const std::exception& e) {
    // The application's general error report (the F2 copy that failed).
    window_.ShowMessage(e.what(), window_.Form().ApplicationTitle(), kMbIconError);
  }
  return false;  // every message is still dispatched
}

QtSaverForm::QtSaverForm()
    : QWidget(nullptr),
      imageWidget_(new QtImageWidget(image32_, this)),
      prImage_(new QtPictureWidget(this)),
      panelDisplay_("PanelDisplay", this, QRect(0, 0, 320, 240)),
      cfgBox_("CfgBox", this, QRect(0, 0, 505, 381)) {
  resize(640, 480);
  LayoutChildren();
  prImage_->hide();
  panelDisplay_.SetVisible(false);
  image32_.OnPresent = [this](const Rect& r) { imageWidget_->RepaintPixels(r); };
  connect(&parentWatch_, &QTimer::timeout, this, [this] { CheckParentAlive(); });
}

QtSaverForm::~QtSaverForm() {
  image32_.OnPresent = nullptr;
  image32_.SetPresenter(nullptr);
  imageWidget_->SetRepaintPresenter(nullptr);
  presenter_.reset();  // runs the reads still pending: no worker is left waiting
  if (filter_) QCoreApplication::instance()->removeEventFilter(filter_.get());
}

void QtSaverForm::resizeEvent(QResizeEvent*) { LayoutChildren(); }

// Image32 and PrImage fill the client area. Called on every geometry change
// too, because a hidden widget gets its resize events only when shown and
// the start routine draws before that.
void QtSaverForm::LayoutChildren() {
  imageWidget_->setGeometry(rect());
  prImage_->setGeometry(rect());
  image32_.SetViewSize(imageWidget_->PixelWidth(), imageWidget_->PixelHeight());
}

void QtSaverForm::showEvent(QShowEvent*) {
  if (window_ != nullptr) window_->FormShow();
}

void QtSaverForm::closeEvent(QCloseEvent* event) {
  if (!closing_ && window_ != nullptr && !window_->CloseRequested()) {
    event->ignore();  // the saver's own end closes the window, or it stays
    return;
  }
  event->accept();
  Close();
}

void QtSaverForm::Close() {
  if (closing_) return;
  closing_ = true;
  if (window_ != nullptr && !window_->Closed()) window_->FormClose();
  QWidget::hide();
  terminate_ = true;
  // exit, not quit: quit does not end the loop of a window embedded in a
  // foreign one.
  QCoreApplication::exit(0);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void QtSaverForm::TerminateApplication() {
  terminate_ = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool QtSaverForm::EmbedInto(uint64_t parentWindow) {
  const std::optional<WindowSize> size = ForeignWindowSize(parentWindow);
  if (!size) return false;
  QWindow* parent = QWindow::fromWinId(static_cast<WId>(parentWindow));
  if (parent == nullptr) return false;
  setAttribute(Qt::WA_NativeWindow);
  winId();
  windowHandle()->setParent(parent);
  setEnabled(false);
  parentWindow_ = parentWindow;
  hostSize_ = *size;
  parentWatch_.start(kHostWatchMs);
  return true;
}

std::optional<Rect> QtSaverForm::HostClientRect() const {
  if (parentWindow_ == 0 || hostSize_.Width <= 0 || hostSize_.Height <= 0) return std::nullopt;
  return SizeRect(hostSize_.Width, hostSize_.Height);
}

// The host window is watched by polling: it belongs to another client, whose
// structure events this connection does not select.
void QtSaverForm::CheckParentAlive() {
  if (parentWindow_ == 0) return;
  const std::optional<WindowSize> size = ForeignWindowSize(parentWindow_);
  if (!size) {
    parentWatch_.stop();
    Close();
    return;
  }
  if (size->Width <= 0 || size->Height <= 0) return;
  if (*size != hostSize_) {
    hostSize_ = *size;
    SetBounds(SizeRect(size->Width, size->Height));
    resizePending_ = true;
  }
  if (resizePending_ && window_ != nullptr) resizePending_ = !window_->HostResized();
}

void QtSaverForm::SetWindowState(WindowState state) {
  state_ = state;
  if (state == WindowState::Maximized) setGeometry(PrimaryScreenGeometry());
  // The full-screen slideshow is drawn at the screen's own resolution.
  imageWidget_->SetPixelRatio(FullScreenPixels() ? PrimaryScreenRatio() : 1.0);
  LayoutChildren();
}

void QtSaverForm::SetBorderStyle(BorderStyle style) {
  border_ = style;
  setWindowFlag(Qt::FramelessWindowHint, style == BorderStyle::None);
  if (style == BorderStyle::Dialog) {
    setWindowFlag(Qt::Dialog, true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
  }
}

void QtSaverForm::SetStayOnTop(bool onTop) { setWindowFlag(Qt::WindowStaysOnTopHint, onTop); }

Rect QtSaverForm::Bounds() const { return FromQRect(geometry()); }

void QtSaverForm::SetBounds(const Rect& bounds) {
  setGeometry(ToQRect(bounds));
  LayoutChildren();
}

void QtSaverForm::SetClientSize(int width, int height) {
  resize(width, height);
  LayoutChildren();
}

void QtSaverForm::ScaleControls(int numerator, int denominator) {
  if (denominator == 0) return;
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget == imageWidget_ || widget == prImage_) continue;
    const QRect g = widget->geometry();
    auto scale = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * numerator / denominator); };
    widget->setGeometry(scale(g.x()), scale(g.y()), scale(g.width()), scale(g.height()));
  }
}

void QtSaverForm::CenterOnScreen() {
  const QRect screen = PrimaryScreenGeometry();
  move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 2);
}

// Inside a host window, the host is the screen: every fitting and caption
// position is computed for its size.
// The full-screen saver counts the screen in its pixels.
int QtSaverForm::ScreenWidth() const {
  if (std::optional<Rect> host = HostClientRect()) return host->Width();
  return ScaleLength(PrimaryScreenGeometry().width(), imageWidget_->PixelRatio());
}
int QtSaverForm::ScreenHeight() const {
  if (std::optional<Rect> host = HostClientRect()) return host->Height();
  return ScaleLength(PrimaryScreenGeometry().height(), imageWidget_->PixelRatio());
}

int QtSaverForm::ClientWidth() const { return ScaleLength(width(), imageWidget_->PixelRatio()); }
int QtSaverForm::ClientHeight() const { return ScaleLength(height(), imageWidget_->PixelRatio()); }

bool QtSaverForm::FullScreenPixels() const { return state_ == WindowState::Maximized && !Embedded(); }

void QtSaverForm::SetApplicationTitle(const std::string& title) { title_ = title; }

void QtSaverForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void QtSaverForm::SetColor(uint32_t color) {
  const QColor c(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF), static_cast<int>((color >> 16) & 0xFF));
  QPalette p = palette();
  p.setColor(QPalette::Window, c);
  setPalette(p);
  imageWidget_->SetColor(c);
  image32_.SetBackground(ColorToPixel(color));
}

void QtSaverForm::ShowPreviewPicture(const Bitmap32& picture) {
  prImage_->SetPicture(picture);
  prImage_->setGeometry(rect());
  prImage_->show();
  prImage_->raise();
  imageWidget_->hide();
  image32_.Visible = false;
}

void QtSaverForm::SetMessageHook(bool installed) {
  if (installed && !filter_ && window_ != nullptr) {
    filter_ = std::make_unique<QtInputFilter>(*window_);
    QCoreApplication::instance()->installEventFilter(filter_.get());
  } else if (!installed && filter_) {
    QCoreApplication::instance()->removeEventFilter(filter_.get());
    filter_.release()->deleteLater();  // the filter may be running right now
  }
}

std::unique_ptr<SecondScreenForm> QtSaverForm::CreateSecondForm(const Rect& bounds) {
  return std::make_unique<QtSecondForm>(bounds, presentFromMemory_);
}

// The image's window is made now, once the form's window flags are final.
void QtSaverForm::AttachPresenter() {
  if (!presentFromMemory_ || presenter_) return;
  presenter_ = CreateWidgetPresenter(*imageWidget_);
  image32_.SetPresenter(presenter_.get());
  imageWidget_->SetRepaintPresenter(presenter_.get());
}

void QtSaverForm::ShowForMode() {
  if (terminate_) return;
  AttachPresenter();
  if (Embedded()) {
    show();
    return;
  }
  switch (state_) {
    case WindowState::Maximized:
      // A bare X server keeps a full-screen window at its old size: set the
      // screen's geometry first.
      setGeometry(PrimaryScreenGeometry());
      PutOnScreen(*this, QGuiApplication::primaryScreen());
      showFullScreen();
      raise();
      activateWindow();
      break;
    case WindowState::Minimized:
      showMinimized();
      break;
    case WindowState::Normal:
      if (border_ == BorderStyle::Dialog) setFixedSize(size());
      show();
      break;
  }
}

}  // namespace glimmer
