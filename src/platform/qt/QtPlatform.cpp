/*
 * Answers the program's requests about cursor, screens, wallpaper, messages and timers with Qt
 * calls, and for the wallpaper with the desktop's own command-line tools. The cursor and the timer
 * keep state: a call first updates their fields and then brings Qt's override cursor or QTimer in
 * line with them. The other requests go straight through to Qt or to a child process. Setting the
 * wallpaper blocks the caller while the tools run, and a message box blocks it until the box is
 * closed.
 */
#include "platform/qt/QtPlatform.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/qt/QtGeometry.h"

namespace glimmer {

namespace {

// Runs program with an argument vector (never through a shell) and returns
// its standard output; empty when it cannot run.
QByteArray RunProgram(const QString& program, const QStringList& arguments) {
  QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return {};
  QProcess process;
  process.start(path, arguments);
  // Blocks for up to five seconds. A program that failed to start or is still running gives an
  // empty result, and what it had printed is dropped. The exit code is not looked at.
  if (!process.waitForFinished(5000)) {
    process.kill();
    // The second wait lets the killed process end before QProcess is destroyed.
    process.waitForFinished(1000);
    return {};
  }
  return process.readAllStandardOutput();
}

bool OnWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

// Qt's Wayland platform (6.4) sets no cursor when the pointer enters a
// window whose own cursor is unchanged, and skips a cursor of the shape it
// set last, so the compositor keeps showing its last image over the saver:
// on every entry the application's cursor is changed away and back, which
// sends it.
class CursorOnEnter final : public QObject {
 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    // The filter sees the events of every object in the application; only a QWindow's Enter
    // counts, and only while an override cursor is set.
    if (event->type() == QEvent::Enter && receiver->isWindowType() && QGuiApplication::overrideCursor() != nullptr) {
      // A copy, because the first change below replaces the cursor this pointer refers to.
      const QCursor cursor = *QGuiApplication::overrideCursor();
      // The passing shape must differ from the real one: a blank cursor goes through the arrow, an
      // arrow through the cross.
      QGuiApplication::changeOverrideCursor(QCursor(cursor.shape() == Qt::ArrowCursor ? Qt::CrossCursor : Qt::ArrowCursor));
      QGuiApplication::changeOverrideCursor(cursor);
    }
    return false;
  }
};

}  // namespace

QtCursor::QtCursor() = default;

QtCursor::~QtCursor() {
  // The application may already be gone when the services are destroyed.
  if (enterWatch_ && QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(enterWatch_.get());
}

// Qt stacks override cursors, so overridden_ lets one blank cursor be pushed however many calls
// keep the counter hidden, and a single restore then undoes it. Without a GUI application only the
// count is kept.
int QtCursor::ShowCursor(bool show) {
  int count = counter_.Apply(show);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (!counter_.Visible() && !overridden_) {
      QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
      overridden_ = true;
      // Installed at the first hiding and kept until destruction; once the override is restored,
      // the filter finds none and does nothing.
      if (OnWayland() && !enterWatch_) {
        enterWatch_ = std::make_unique<CursorOnEnter>();
        QCoreApplication::instance()->installEventFilter(enterWatch_.get());
      }
    } else if (counter_.Visible() && overridden_) {
      QGuiApplication::restoreOverrideCursor();
      overridden_ = false;
    }
  }
  return count;
}

Point QtCursor::GetCursorPos() {
  QPoint p = QCursor::pos();
  return Point{p.x(), p.y()};
}

bool QtCursor::PositionKnownBeforeInput() { return !OnWayland(); }

void QtShell::OpenUrl(const std::string& address) {
  const auto openable = OpenableAddress(address);
  // An address that OpenableAddress turns down is dropped without a message.
  if (!openable) return;
  QDesktopServices::openUrl(QUrl(QString::fromStdString(*openable)));
}

// Picks the desktop by substring, first match wins: "ubuntu:GNOME" becomes "UBUNTU:GNOME" and
// takes the first branch.
void QtSystemParameters::ApplyDeskWallpaper(const std::string& path, bool stretched) {
  const QString file = QString::fromStdString(path);
  const QString uri = QUrl::fromLocalFile(file).toString();
  const QString desktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).toUpper();
  const QString options = stretched ? "stretched" : "centered";
  if (desktop.contains("GNOME") || desktop.contains("UNITY") || desktop.contains("BUDGIE")) {
    RunProgram("gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri});
    RunProgram("gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri});
    RunProgram("gsettings", {"set", "org.gnome.desktop.background", "picture-options", options});
  } else if (desktop.contains("CINNAMON")) {
    RunProgram("gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", uri});
    RunProgram("gsettings", {"set", "org.cinnamon.desktop.background", "picture-options", options});
  } else if (desktop.contains("MATE")) {
    // MATE's key takes a plain file path, not a file URI as the two branches above do.
    RunProgram("gsettings", {"set", "org.mate.background", "picture-filename", file});
    RunProgram("gsettings", {"set", "org.mate.background", "picture-options", options});
  } else if (desktop.contains("XFCE")) {
    // Every monitor and workspace has its own property; set them all.
    const QByteArray list = RunProgram("xfconf-query", {"-c", "xfce4-desktop", "-l"});
    // The empty piece after the last newline matches neither suffix.
    for (const QByteArray& line : list.split('\n')) {
      const QString property = QString::fromUtf8(line.trimmed());
      if (property.endsWith("/last-image")) {
        RunProgram("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", file});
      } else if (property.endsWith("/image-style")) {
        RunProgram("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", stretched ? "3" : "1"});
      }
    }
  } else {
    // Read again for the message, since the copy above is in upper case.
    const QByteArray name = qgetenv("XDG_CURRENT_DESKTOP");
    std::fprintf(stderr,
                 "glimmerbox-player: the wallpaper is in %s, but this desktop (%s) has no wallpaper setting known "
                 "to the player: set it there by hand\n",
                 path.c_str(), name.isEmpty() ? "XDG_CURRENT_DESKTOP is not set" : name.constData());
  }
}

// The primary screen comes first and is skipped in the loop, so it is not listed twice. Without
// screens the list is empty.
std::vector<Rect> QtMonitors::MonitorRects() {
  std::vector<Rect> rects;
  QScreen* primary = QGuiApplication::primaryScreen();
  auto add = [&rects](QScreen* s) { rects.push_back(FromQRect(s->geometry())); };
  if (primary != nullptr) add(primary);
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) add(s);
  return rects;
}

// Fills the canvas's top left w by h pixels and leaves the rest alone. Whatever the grab lacks
// becomes opaque black: with 1920x1080 wanted and 1280x720 grabbed, rows 0 to 719 get 1280 copied
// pixels and 640 black ones, and rows 720 to 1079 are black. A failed grab has height 0, so all
// rows are black.
void QtDesktopCapture::CopyDesktop(Bitmap32& canvas, int width, int height) {
  int w = std::min(width, canvas.Width());
  int h = std::min(height, canvas.Height());
  if (w <= 0 || h <= 0) return;
  QImage image;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // This format has four bytes a pixel, which the memcpy below relies on.
    image = screen->grabWindow(0, 0, 0, w, h).toImage().convertToFormat(QImage::Format_RGB32);
  }
  for (int y = 0; y < h; ++y) {
    Pixel* row = canvas.Row(y);
    if (y < image.height()) {
      const auto* src = reinterpret_cast<const Pixel*>(image.constScanLine(y));
      int n = std::min(w, image.width());
      std::memcpy(row, src, static_cast<size_t>(n) * 4);
      for (int x = n; x < w; ++x) row[x] = 0xFF000000u;
    } else {
      for (int x = 0; x < w; ++x) row[x] = 0xFF000000u;
    }
  }
}

int QtMessageBox::Show(const std::string& text, const std::string& caption, unsigned flags) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case kMbIconError: icon = QMessageBox::Critical; break;
    case kMbIconWarning: icon = QMessageBox::Warning; break;
    case kMbIconInformation: icon = QMessageBox::Information; break;
    default: break;
  }
  // The source is emptied before it is called, so it runs for one box only.
  if (iconSource_) QGuiApplication::setWindowIcon(std::exchange(iconSource_, nullptr)());
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // Runs a nested event loop, so timers and other events are still handled while the box is open.
  box.exec();
  return kIdOk;
}

QtTimer::QtTimer() {
  // Qt's default coarse timers may be off by about five percent.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (handler_) handler_();
  });
}

void QtTimer::SetInterval(uint32_t ms) {
  // Setting the same value again leaves a running count undisturbed.
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void QtTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

// Nothing is compared here, so even the same handler restarts the count; an empty one stops the
// timer.
void QtTimer::SetOnTimer(std::function<void()> handler) {
  handler_ = std::move(handler);
  Update();
}

// A timer runs only when enabled, with a handler and a non-zero interval;
// every change restarts its count.
void QtTimer::Update() {
  timer_.stop();
  // QTimer takes a signed int: 3000000000 ms is cut to 2147483647 instead of turning negative.
  if (enabled_ && interval_ != 0 && handler_) timer_.start(static_cast<int>(std::min<uint32_t>(interval_, INT32_MAX)));
}

}  // namespace glimmer
