// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread, so that a
// saver ended by the screen-saver daemon closes as if by input and removes
// its temporary files. The signal handler only writes a byte to a socket;
// a QSocketNotifier reads it in the event loop.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace glimmer {

class TerminationSignals {
 public:
  // One instance at a time; onSignal runs on the main thread with the
  // signal's number. Needs a QCoreApplication.
  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  static const int kSignals[3];

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace glimmer
