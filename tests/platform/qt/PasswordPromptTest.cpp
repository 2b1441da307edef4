// The password prompt, driven by key events on the offscreen platform, with
// a check of its own in place of PAM.
#include "platform/qt/PasswordPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "QtTestApp.h"

namespace glimmer {
namespace {

void Press(QWidget* target, Qt::Key key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &release);
}

void Type(QWidget* target, const QString& text) {
  for (const QChar c : text) Press(target, Qt::Key_unknown, QString(c));
  Press(target, Qt::Key_Return);
}

// What the check saw, and on which threads.
struct Checks {
  std::mutex Mutex;
  std::vector<std::string> Words;
  std::vector<std::thread::id> Threads;
  std::function<bool(const std::string&)> Check(const std::string& right) {
    return [this, right](const std::string& word) {
      std::lock_guard lock(Mutex);
      Words.push_back(word);
      Threads.push_back(std::this_thread::get_id());
      return word == right;
    };
  }
};

// A refused password is said in the prompt, which asks again with an empty
// field; the accepted one ends it. PAM's check (slow on a refusal) runs off
// the window's thread.
TEST(PasswordPrompt, ARefusalIsSaidAndTheNextPasswordIsChecked) {
  App();
  Checks checks;
  PasswordPrompt prompt(checks.Check("right"));
  prompt.show();
  auto* edit = prompt.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  QString said;
  QString left;
  QTimer::singleShot(0, &prompt, [&] { Type(edit, "wrong"); });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &prompt, [&] {
    for (QLabel* label : prompt.findChildren<QLabel*>())
      if (label->text().contains("not correct")) said = label->text();
    if (said.isEmpty() || !edit->isEnabled()) return;
    poll.stop();
    left = edit->text();
    Type(edit, "right");
  });
  poll.start(5);
  QTimer::singleShot(20000, &prompt, [&] { prompt.Cancel(); });  // a hung check fails the test, not the suite
  EXPECT_TRUE(prompt.Exec());
  EXPECT_FALSE(said.isEmpty()) << "the refusal was not said";
  EXPECT_TRUE(left.isEmpty()) << "the refused password stayed in the field";
  EXPECT_EQ(checks.Words, (std::vector<std::string>{"wrong", "right"}));
  for (const std::thread::id id : checks.Threads) EXPECT_NE(id, std::this_thread::get_id());
}

// Escape and Cancel end the prompt with false and check nothing.
TEST(PasswordPrompt, EscapeAndCancelRefuseWithoutACheck) {
  App();
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "escape" : "cancel");
    Checks checks;
    PasswordPrompt prompt(checks.Check("right"));
    prompt.show();
    auto* edit = prompt.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTimer::singleShot(0, &prompt, [&] {
      for (const QChar c : QString("right")) Press(edit, Qt::Key_unknown, QString(c));
      if (escape) {
        Press(edit, Qt::Key_Escape);
      } else {
        prompt.Cancel();
      }
    });
    EXPECT_FALSE(prompt.Exec());
    EXPECT_TRUE(checks.Words.empty());
  }
}

// A cancel that comes while a password is checked (a dialog closed by the
// window manager) ends the prompt as the check decides: never with true on
// a refusal, and never left open out of sight.
TEST(PasswordPrompt, ACancelDuringACheckEndsItAsTheCheckDecides) {
  App();
  for (const bool accepted : {false, true}) {
    SCOPED_TRACE(accepted ? "accepted" : "refused");
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    PasswordPrompt prompt([released, accepted](const std::string&) {
      released.wait();
      return accepted;
    });
    prompt.show();
    auto* edit = prompt.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTimer::singleShot(0, &prompt, [&] {
      Type(edit, "word");
      prompt.Cancel();
      go.set_value();
    });
    bool hung = false;
    QTimer::singleShot(20000, &prompt, [&] {
      hung = true;
      prompt.Cancel();
    });
    EXPECT_EQ(prompt.Exec(), accepted);
    EXPECT_FALSE(hung) << "the prompt stayed open after the cancel";
  }
}

}  // namespace
}  // namespace glimmer
