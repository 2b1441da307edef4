#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/qt/PasswordPrompt.h"
#include "platform/qt/QtPlatform.h"

namespace glimmer {

namespace {

// Answers every prompt of the PAM module with the password given.
int AnswerWithPassword(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0) return PAM_CONV_ERR;
  auto* reply = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
  if (reply == nullptr) return PAM_BUF_ERR;
  const auto* password = static_cast<const std::string*>(data);
  for (int i = 0; i < count; ++i) {
    int style = messages[i]->msg_style;
    if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) reply[i].resp = strdup(password->c_str());
  }
  *responses = reply;
  return PAM_SUCCESS;
}

}  // namespace

bool CheckOwnPassword(const std::string& password) {
  const passwd* pw = getpwuid(getuid());
  if (pw == nullptr) return false;
  // A service file of our own wins; otherwise the login rules apply.
  const char* service = std::filesystem::exists("/etc/pam.d/glimmerbox") ? "glimmerbox" : "login";
  pam_conv conversation{AnswerWithPassword, const_cast<std::string*>(&password)};
  pam_handle_t* handle = nullptr;
  if (pam_start(service, pw->pw_name, &conversation, &handle) != PAM_SUCCESS) return false;
  int result = pam_authenticate(handle, PAM_SILENT);
  pam_end(handle, result);
  return result == PAM_SUCCESS;
}

namespace {

bool OnWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

// The saver's window that has the keyboard, else the first full-screen one.
QWidget* FullScreenOwner() {
  QWidget* owner = QApplication::activeWindow();
  if (owner != nullptr && owner->isFullScreen()) return owner;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isFullScreen()) return w;
  return owner;
}

bool AskInDialog(QWidget* owner) {
  QDialog dialog;
  dialog.setWindowTitle("Screen Saver");
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setModal(true);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* prompt = new PasswordPrompt(CheckOwnPassword, &dialog);
  layout->addWidget(prompt);
  QObject::connect(&dialog, &QDialog::rejected, prompt, [prompt] { prompt->Cancel(); });
  if (owner != nullptr && owner->windowHandle() != nullptr) {
    dialog.winId();
    dialog.windowHandle()->setTransientParent(owner->windowHandle());
  }
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  return prompt->Exec();
}

// The window's picture as it stood, behind the prompt.
class Backdrop final : public QWidget {
 public:
  Backdrop(QPixmap still, QWidget* parent) : QWidget(parent), still_(std::move(still)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!still_.isNull()) painter.drawPixmap(0, 0, still_);
  }

 private:
  QPixmap still_;
};

// On Wayland a window of its own over the full-screen one gets the keyboard
// only when the compositor chooses (sway 1.7: once it is clicked), so the
// prompt goes into the window that has the keyboard. There the frames are
// shown on the subsurface of a native view, which covers whatever Qt paints
// in the window, and Qt's Wayland backing store fills no subsurface of its
// own: the view steps aside for a still of its picture over the whole
// window (a native child at the window's origin, which Qt paints into the
// window's own surface), and the prompt lies on that still.
bool AskInWindow(QWidget& owner) {
  QPointer<QWidget> view;
  for (QWidget* child : owner.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->testAttribute(Qt::WA_NativeWindow) && child->isVisible() && child->geometry() == owner.rect())
      view = child;
  QPointer<Backdrop> backdrop = new Backdrop(view ? view->grab() : QPixmap(), &owner);
  backdrop->setGeometry(owner.rect());
  auto* prompt = new PasswordPrompt(CheckOwnPassword, backdrop);
  prompt->setPalette(QApplication::palette());  // not the slideshow's colours
  prompt->setFrameStyle(QFrame::Box | QFrame::Raised);
  prompt->setAutoFillBackground(true);
  prompt->adjustSize();
  prompt->resize(std::max(prompt->width(), 320), prompt->height());
  prompt->move((owner.width() - prompt->width()) / 2, (owner.height() - prompt->height()) / 2);
  backdrop->show();
  backdrop->raise();
  if (view) view->hide();
  const bool accepted = prompt->Exec();
  delete backdrop.data();
  if (view) view->show();
  return accepted;
}

}  // namespace

bool QtPasswordService::VerifyScreenSavePwd() {
  QWidget* owner = FullScreenOwner();
  if (OnWayland() && owner != nullptr && owner->isFullScreen()) return AskInWindow(*owner);
  return AskInDialog(owner);
}

}  // namespace glimmer
