/*
 * Carries a signal's number out of the handler through a socket pair in file-level state, which
 * the handler can reach without an object. The constructor opens the pair before installing the
 * handlers, and the destructor restores the default actions before closing it, because the handler
 * writes to it at any moment in between.
 */
#include "platform/qt/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace glimmer {

namespace {

// [0] is read by the notifier, [1] written by the handler.
int signalSockets[2] = {-1, -1};

extern "C" void WriteSignalByte(int signal) {
  // write may change errno, which the interrupted code may be about to read.
  const int savedErrno = errno;
  const char byte = static_cast<char>(signal);
  ssize_t written = ::write(signalSockets[1], &byte, 1);
  (void)written;  // a full socket already holds an unread end request
  errno = savedErrno;
}

}  // namespace

const int TerminationSignals::kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (signalSockets[0] != -1) throw std::logic_error("termination signals already watched");
  // Non-blocking, so a full socket cannot stall the handler and Drain's loop ends once the socket
  // is empty.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
    throw std::runtime_error("cannot create the signal socket pair");
  notifier_ = std::make_unique<QSocketNotifier>(signalSockets[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
  struct sigaction action = {};
  action.sa_handler = WriteSignalByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
  notifier_.reset();
  ::close(signalSockets[0]);
  ::close(signalSockets[1]);
  signalSockets[0] = signalSockets[1] = -1;
}

// Signals that arrive together give one call with the latest: bytes 15 and 2 report 2.
void TerminationSignals::Drain() {
  char bytes[16];
  ssize_t n;
  int last = 0;
  while ((n = ::read(signalSockets[0], bytes, sizeof bytes)) > 0) last = static_cast<unsigned char>(bytes[n - 1]);
  if (last != 0 && onSignal_) onSignal_(last);
}

}  // namespace glimmer
