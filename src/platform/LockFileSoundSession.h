// LockFileSoundSession: the session's sound as an advisory lock (flock) on a
// file in the user's private runtime folder. The holder keeps it until it
// ends (the system drops the lock with the process, however it ends); the
// others ask again and one of them takes it over.
#pragma once

#include <string>

#include "platform/SoundSession.h"

namespace glimmer {

class LockFileSoundSession final : public SoundSession {
 public:
  // path: the lock file; empty when no safe place is known, and then every
  // copy holds the sound (as if alone).
  explicit LockFileSoundSession(std::string path);
  ~LockFileSoundSession() override;
  LockFileSoundSession(const LockFileSoundSession&) = delete;
  LockFileSoundSession& operator=(const LockFileSoundSession&) = delete;

  bool Hold() override;

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
};

// The lock file of this user's session: in $XDG_RUNTIME_DIR, else in
// /run/user/UID (a daemon may run the saver in a reduced environment
// without the variable), else in the user's cache folder. A folder counts
// only when it is this user's and not writable by others. Empty when none
// is found.
std::string SoundLockPath();

}  // namespace glimmer
