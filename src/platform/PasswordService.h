// PasswordService: the system's screen-saver password prompt and password
// change. Either may be absent; the callers then behave as if the user had
// no password.
#pragma once

#include <cstdint>

namespace glimmer {

class PasswordService {
 public:
  virtual ~PasswordService() = default;
  // False when the system offers no password check.
  virtual bool HasVerifier() = 0;
  // Prompts for the user's password; true when it was given correctly.
  virtual bool VerifyScreenSavePwd() = 0;
  // False when the system offers no password-change dialog.
  virtual bool HasPasswordChange() = 0;
  virtual void PwdChangePassword(uint64_t parentWindow) = 0;
};

}  // namespace glimmer
