#include <gtest/gtest.h>

#include "platform/FakePlatform.h"

namespace glimmer {
namespace {

TEST(Shell, OnlyWebAndMailAddressesAreOpenable) {
  struct Case {
    const char* Address;
    bool Openable;
  } cases[] = {{"http://example.com", true},     {"HTTPS://example.com/x?y=1", true}, {"mailto:a@b.c", true},
               {"file:///etc/passwd", false},    {"/usr/bin/xterm", false},           {"javascript:alert(1)", false},
               {"http:example", false},          {"", false},                         {"https://a\nb", false},
               {"ftp://example.com", false},     {"mailto:", false}};
  for (const Case& c : cases) EXPECT_EQ(IsOpenableAddress(c.Address), c.Openable) << c.Address;
}

TEST(CursorCounter, VisibleWhileTheCountIsZeroOrMore) {
  CursorCounter c;
  EXPECT_TRUE(c.Visible());
  EXPECT_EQ(c.Apply(false), -1);
  EXPECT_FALSE(c.Visible());
  EXPECT_EQ(c.Apply(false), -2);
  EXPECT_EQ(c.Apply(true), -1);
  EXPECT_FALSE(c.Visible());
  EXPECT_EQ(c.Apply(true), 0);
  EXPECT_TRUE(c.Visible());
}

TEST(FakeTimer, FiresOnlyWhenEnabledAndCountsRestarts) {
  FakeJournal j;
  FakeTimer t(j, "t");
  int ticks = 0;
  t.SetOnTimer([&] { ++ticks; });
  EXPECT_FALSE(t.Fire());
  t.SetEnabled(true);
  EXPECT_TRUE(t.Fire());
  t.SetEnabled(true);  // no change, no restart
  t.SetInterval(250);  // restarts an enabled timer
  EXPECT_EQ(t.Starts, 2);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(j.Entries, (std::vector<std::string>{"t.on"}));
}

TEST(FakeFlashControlFactory, FailsAsManyTimesAsAsked) {
  FakeJournal j;
  FakeFlashControlFactory f(j);
  f.FailuresLeft = 1;
  EXPECT_THROW(f.CreateFlashControl(nullptr), OleSysError);
  EXPECT_NE(f.CreateFlashControl(nullptr), nullptr);
  EXPECT_EQ(f.Creations, 2);
}

}  // namespace
}  // namespace glimmer
