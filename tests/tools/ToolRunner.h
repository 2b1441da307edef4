// Runs the glimmerbox binary as a user would, capturing its output.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "package/Fixtures.h"

namespace glimmer::test {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A shell prefix that runs the tool with extra VAR=value settings.
inline std::string EnvPrefix(const std::vector<std::string>& env) {
  std::string prefix = "env";
  for (const auto& e : env) prefix += " " + Quote(e);
  return prefix + " ";
}

// shellPrefix runs before the tool in the same shell (limits, a timeout,
// EnvPrefix).
inline Result Tool(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& shellPrefix = "") {
  std::string cmd = shellPrefix + Quote(GLIMMERBOX_EXE);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote(dir.File("stdout")) + " 2>" + Quote(dir.File("stderr"));
  const int status = std::system(cmd.c_str());
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto out = ReadBytes(dir.File("stdout"));
  auto err = ReadBytes(dir.File("stderr"));
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  return r;
}

}  // namespace glimmer::test
