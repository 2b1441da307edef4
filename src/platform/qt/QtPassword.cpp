#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

bool QtPasswordService::VerifyScreenSavePwd() {
  QDialog dialog;
  dialog.setWindowTitle("Screen Saver");
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Password:", &dialog));
  auto* edit = new QLineEdit(&dialog);
  edit->setEchoMode(QLineEdit::Password);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A Wayland compositor shows a window over a full-screen one, and gives
  // it the keyboard, only when it belongs to that window.
  QWidget* owner = QApplication::activeWindow();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (owner == nullptr && w->isVisible() && w->isFullScreen()) owner = w;
  if (owner != nullptr && owner->windowHandle() != nullptr) {
    dialog.winId();
    dialog.windowHandle()->setTransientParent(owner->windowHandle());
  }
  dialog.raise();
  dialog.activateWindow();
  edit->setFocus();
  if (dialog.exec() != QDialog::Accepted) return false;
  std::string password = edit->text().toStdString();
  edit->clear();
  bool ok = CheckOwnPassword(password);
  std::fill(password.begin(), password.end(), '\0');
  return ok;
}

}  // namespace glimmer
