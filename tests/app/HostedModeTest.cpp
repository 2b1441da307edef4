// The choice of hosted mode from the command line and XSCREENSAVER_WINDOW,
// and the refusal of unusable window ids.
#include <gtest/gtest.h>

#include "app/HostedMode.h"

namespace glimmer {
namespace {

TEST(HostedModeDecision, ArgumentsAndTheDaemonsVariable) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    bool hosted;
    uint64_t window;
    bool error;
  };
  const Case cases[] = {
      {{}, nullptr, false, 0, false},
      {{}, "0x1234", true, 0x1234, false},  // a daemon starting the saver bare
      {{}, "nonsense", false, 0, false},
      {{"-root"}, nullptr, true, 0, false},
      {{"--root"}, "0x1234", true, 0x1234, false},  // the variable wins over -root
      {{"-root"}, "4660", true, 4660, false},
      {{"-root"}, "junk", true, 0, false},
      {{"-window-id", "0x2A"}, nullptr, true, 42, false},
      {{"--window-id", "42"}, "0x99", true, 42, false},
      {{"-window-id"}, nullptr, true, 0, true},
      {{"-window-id", "zz"}, nullptr, true, 0, true},
      {{"-window-id", "0"}, nullptr, true, 0, true},
      {{"/s"}, "0x1234", false, 0, false},  // the Windows switches stay what they are
      {{"/p", "5"}, "0x1234", false, 0, false},
      {{"/c"}, nullptr, false, 0, false},
      {{"-r"}, nullptr, false, 0, false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    label += c.env != nullptr ? std::string("XSCREENSAVER_WINDOW=") + c.env : std::string("(unset)");
    const HostedDecision d = DecideHostedMode(c.args, c.env);
    EXPECT_EQ(d.Target.Hosted, c.hosted) << label;
    EXPECT_EQ(d.Target.Window, c.window) << label;
    EXPECT_EQ(!d.Error.empty(), c.error) << label;
  }
}

TEST(HostedModeDecision, PreviewAndHostedNeedAUsableWindow) {
  auto problem = [](std::vector<std::string> args, const char* env = nullptr) {
    return HostWindowProblem(args, DecideHostedMode(args, env));
  };
  EXPECT_TRUE(problem({"/p"}));
  EXPECT_TRUE(problem({"/p", "zz"}));
  EXPECT_TRUE(problem({"-p", "0"}));
  EXPECT_TRUE(problem({"-window-id"}));
  EXPECT_TRUE(problem({"-root"})) << "the root window is resolved before the check; 0 means no X display";
  // Without an X display a window cannot be looked at, so a well-formed id passes.
  EXPECT_FALSE(problem({"/p", "123"}));
  EXPECT_FALSE(problem({"/s"}));
  EXPECT_FALSE(problem({}));
}

}  // namespace
}  // namespace glimmer
