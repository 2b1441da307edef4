/*
 * Runs a password form in an event loop of its own and checks each entry on a worker thread.
 * Submit takes the text out of the field and starts the worker, whose answer is queued back to
 * Checked on the prompt's thread. Checked ends the loop on success or leaves the form up for
 * another try. checking_ lets one check run at a time and is touched only on the prompt's thread.
 */
#include "platform/qt/PasswordPrompt.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace glimmer {

PasswordPrompt::PasswordPrompt(std::function<bool(const std::string&)> check, QWidget* parent)
    : QFrame(parent), check_(std::move(check)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Password:", this));
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  layout->addWidget(edit_);
  // A line kept for the refusal, so that the prompt keeps its size.
  message_ = new QLabel(this);
  message_->setMinimumHeight(message_->fontMetrics().height());
  layout->addWidget(message_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  cancel_ = buttons->button(QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Submit(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { Submit(); });
  setFocusProxy(edit_);
}

PasswordPrompt::~PasswordPrompt() {
  // The worker still uses check_ and this, and destroying a joinable std::thread would end the
  // process.
  if (worker_.joinable()) worker_.join();
}

bool PasswordPrompt::Exec() {
  edit_->setFocus();
  // Checked exits the loop with 1 for an accepted password; the cancel paths exit with 0.
  return loop_.exec() == 1;
}

void PasswordPrompt::Cancel() {
  // A cancel during a check (a dialog closed by the window manager) ends
  // the prompt once the check has refused: the prompt may be gone from view.
  cancelled_ = true;
  if (!checking_) loop_.exit(0);
}

void PasswordPrompt::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Cancel();
    return;
  }
  QFrame::keyPressEvent(event);
}

void PasswordPrompt::Submit() {
  if (checking_) return;
  // The last worker has already queued its answer, since checking_ is false again, so this hardly
  // waits. Assigning to a thread that is still joinable would end the process.
  if (worker_.joinable()) worker_.join();
  SetChecking(true);
  std::string password = edit_->text().toStdString();
  edit_->clear();
  worker_ = std::thread([this, password = std::move(password)]() mutable {
    const bool accepted = check_(password);
    std::fill(password.begin(), password.end(), '\0');
    // Dropped if the prompt is gone by then.
    QMetaObject::invokeMethod(this, [this, accepted] { Checked(accepted); }, Qt::QueuedConnection);
  });
}

void PasswordPrompt::Checked(bool accepted) {
  SetChecking(false);
  if (accepted) {
    loop_.exit(1);
    return;
  }
  std::fprintf(stderr, "glimmerbox-player: the password was refused\n");
  // A cancel during the check only set the flag and left the loop running, so the loop ends here.
  if (cancelled_) {
    loop_.exit(0);
    return;
  }
  message_->setText("The password is not correct. Try again.");
  edit_->setFocus();
}

void PasswordPrompt::SetChecking(bool checking) {
  checking_ = checking;
  edit_->setEnabled(!checking);
  ok_->setEnabled(!checking);
  cancel_->setEnabled(!checking);
}

}  // namespace glimmer
