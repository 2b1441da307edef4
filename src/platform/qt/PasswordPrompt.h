// PasswordPrompt: the form that asks for the user's own password, shown in
// a dialog of its own or inside the saver's full-screen window. PAM checks a
// password on a worker thread, so the window keeps drawing through a slow
// (or deliberately delayed) refusal; a refused password is said in the
// prompt, which then asks again. Only a password PAM accepts ends it with
// true: a cancel, a close or the application's end is false.
#pragma once

#include <QEventLoop>
#include <QFrame>
#include <functional>
#include <string>
#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;

namespace glimmer {

class PasswordPrompt final : public QFrame {
 public:
  // check: true when the password is the user's (runs on the worker).
  explicit PasswordPrompt(std::function<bool(const std::string&)> check, QWidget* parent = nullptr);
  ~PasswordPrompt() override;  // waits for a check still running
  PasswordPrompt(const PasswordPrompt&) = delete;
  PasswordPrompt& operator=(const PasswordPrompt&) = delete;

  // Runs until a password is accepted or the prompt is cancelled. The
  // caller shows the prompt (or the dialog around it) first.
  bool Exec();
  void Cancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Submit();
  void Checked(bool accepted);
  void SetChecking(bool checking);

  std::function<bool(const std::string&)> check_;
  QLineEdit* edit_;
  QLabel* message_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QEventLoop loop_;
  std::thread worker_;
  bool checking_ = false;
  bool cancelled_ = false;
};

}  // namespace glimmer
