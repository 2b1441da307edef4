/*
 * Checks small platform helpers: lowering a thread's priority, deciding which addresses may be
 * handed to the desktop, and counting cursor shows and hides. The last two tests check the fakes
 * themselves, a timer that fires by hand and a factory that fails on request, since tests built on
 * them depend on that behaviour.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/FakePlatform.h"
#include "platform/ThreadPriority.h"

namespace glimmer {
namespace {

// A background thread goes down to the background level, never back up
// from a lower one, and the rest of the process keeps its own priority.
TEST(ThreadPriority, LowersOnlyTheCallingThreadAndNeverRaisesIt) {
  const int mainBefore = ThisThreadNice();
  for (int extra : {0, 5}) {  // a thread at the process's level, and one already lower
    int start = 0, after = 0, again = 0;
    bool lowered = false;
    // Runs on a thread of its own because Linux keeps a nice value per thread, and an ordinary
    // user may not be able to raise a lowered one again.
    std::thread([&] {
      // A larger nice value means a lower priority. With 5 extra, the thread starts below the
      // background level and must stay where it is.
      const int wanted = std::max(ThisThreadNice(), kBackgroundNice) + extra;
      if (extra > 0) {
        // A failed ASSERT returns only from this lambda; lowered then stays false, and the check
        // after the join fails too.
        ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), wanted), 0);
      }
      start = ThisThreadNice();
      lowered = LowerThisThreadPriority();
      after = ThisThreadNice();
      // The second call shows that lowering goes to a fixed level and doesn't add up.
      LowerThisThreadPriority();
      again = ThisThreadNice();
    }).join();
    EXPECT_TRUE(lowered) << extra;
    EXPECT_EQ(after, std::max(start, kBackgroundNice)) << extra;
    EXPECT_EQ(again, after) << extra;
  }
  EXPECT_EQ(ThisThreadNice(), mainBefore);
}

// Schemes match in any case, but the rest must be there too: "http:example" lacks the slashes,
// "mailto:" has no recipient, and a line break rules an address out.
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

// Mail programs act on more than the message (attach= sends a file), so a
// mailto link from a package keeps only its recipients and message fields.
TEST(Shell, MailtoLinksKeepOnlyToCcSubjectAndBody) {
  // Field names are compared after percent-decoding and without regard to case, so "%61ttach" is
  // dropped as attach, while "Subject" is kept in its own spelling. Web addresses pass through
  // whole, even with an attach field.
  struct Case {
    const char* Address;
    const char* Opened;  // nullptr: not opened
  } cases[] = {
      {"mailto:a@b.c?subject=Hi&attach=/home/u/.ssh/id_rsa", "mailto:a@b.c?subject=Hi"},
      {"mailto:a@b.c?ATTACH=x&body=B", "mailto:a@b.c?body=B"},
      {"mailto:a@b.c?%61ttach=x", "mailto:a@b.c"},
      {"mailto:a@b.c?to=d@e.f&cc=g@h.i&bcc=j@k.l&Subject=S&body=B&attachment=y",
       "mailto:a@b.c?to=d@e.f&cc=g@h.i&Subject=S&body=B"},
      {"mailto:a@b.c?&&subject=x", "mailto:a@b.c?subject=x"},
      {"mailto:a@b.c#frag", "mailto:a@b.c"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"https://example.com/a?attach=1#x", "https://example.com/a?attach=1#x"},
      {"file:///etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    const auto opened = OpenableAddress(c.Address);
    if (c.Opened == nullptr) {
      EXPECT_FALSE(opened.has_value()) << c.Address;
    } else {
      EXPECT_EQ(opened.value_or("(not opened)"), c.Opened) << c.Address;
    }
  }
  // The fragment after # is cut off before the fields are split, so the last dropped field is
  // "bcc=y".
  const MailtoFields f = SplitMailtoQuery("mailto:a@b.c?subject=Hi&attach=/x&bcc=y#z");
  EXPECT_EQ(f.Recipients, "mailto:a@b.c");
  EXPECT_EQ(f.Kept, std::vector<std::string>{"subject=Hi"});
  EXPECT_EQ(f.Dropped, (std::vector<std::string>{"attach=/x", "bcc=y"}));
}

// Hides and shows add up: after two hides, one show brings the count from -2 to -1 and the cursor
// stays hidden until the second.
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
  // Starts goes from 1 to 2 here, but the journal gets no second "t.on", since the timer was
  // already enabled.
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
  // The failed attempt counts as well: one throw and one success make 2.
  EXPECT_EQ(f.Creations, 2);
}

}  // namespace
}  // namespace glimmer
