// Every effect's run pinned as one fingerprint: the trace lines, the clock's
// time and the screen after every copy, for all effects at a few sizes and
// step counts. The driver and the families may be reorganised freely; what
// they show must not change.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "trans/Catalogue.h"
#include "trans/FamilyHarness.h"

namespace glimmer::testing {
namespace {

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void Add(const std::string& s) { Add(s.data(), s.size() + 1); }
};

// Hashes what the screen shows inside every copy's destination, right after it.
class HashingTarget : public RecordingTarget {
 public:
  HashingTarget(int w, int h, Fnv& fnv) : RecordingTarget(w, h), fnv_(fnv) {}
  void CopyRect(const Rect& dst, const Bitmap32& src, const Rect& srcRect) override {
    RecordingTarget::CopyRect(dst, src, srcRect);
    const Bitmap32 screen = Screen();
    const Rect d = Intersect(dst, screen.BoundsRect());
    for (int y = d.Top; y < d.Bottom; ++y) fnv_.Add(screen.Row(y) + d.Left, static_cast<size_t>(d.Width()) * 4);
  }

 private:
  Fnv& fnv_;
};

uint64_t Fingerprint(int w, int h, int steps) {
  Fnv fnv;
  for (int effect = 0; effect <= kEffectCount; ++effect) {
    HashingTarget target(w, h, fnv);
    target.Show(TestPicture(w, h, 3));
    InlineInvoker invoker;
    VirtualClock clock(7000);
    StdRandom rng(5);
    TraceObserver trace;
    Trans().SkipFinalFrame = false;
    RunTransition(TransEnv{&target, &invoker, &clock, &rng, &trace}, TestPicture(w, h, 8), effect, 9, steps, true);
    JoinTransitionWorker();
    for (const std::string& line : trace.Lines()) fnv.Add(line);
    fnv.Add(trace.Summary());
    const uint32_t now = clock.TickCount();
    fnv.Add(&now, sizeof now);
  }
  return fnv.h;
}

TEST(EffectFingerprint, EveryEffectShowsWhatItAlwaysShowed) {
  struct Case {
    int w, h, steps;
    uint64_t expected;
  };
  const Case cases[] = {
      {53, 41, 6, 17835436754495621257ull},
      {37, 29, 32, 3723373712289424382ull},
      {2, 3, 5, 796293022942145321ull},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fingerprint(c.w, c.h, c.steps), c.expected) << c.w << "x" << c.h << " n " << c.steps;
}

}  // namespace
}  // namespace glimmer::testing
