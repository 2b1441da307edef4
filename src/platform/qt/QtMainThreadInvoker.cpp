/*
 * Runs functions on the GUI thread by queuing them to the application object, which lives there.
 * Without an application object, Invoke and Post both run the function at once in the calling
 * thread.
 */
#include "platform/qt/QtMainThreadInvoker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace glimmer {

namespace {
bool OnGuiThread() {
  auto* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}
}  // namespace

void QtMainThreadInvoker::Invoke(const std::function<void()>& fn) {
  if (OnGuiThread()) {
    fn();
    return;
  }
  // Holding fn by reference is enough, as the call blocks until the lambda has run.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void QtMainThreadInvoker::Post(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void QtMainThreadInvoker::ProcessPending() {
  if (OnGuiThread() && QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

}  // namespace glimmer
