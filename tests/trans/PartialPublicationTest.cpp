// Region effects tell the target which part of the work buffer changed since
// its last whole publication. A target that copies only that part must show,
// after every publication, exactly what whole copies show.
#include <gtest/gtest.h>

#include <vector>

#include "trans/Catalogue.h"
#include "trans/FamilyHarness.h"

namespace glimmer::testing {
namespace {

// Copies only the pixels that changed, span by span, as the window's image
// does.
class PartialTarget final : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void PublishChanged(MainThreadInvoker& invoker, const Bitmap32& frame, const Region& changed) override {
    ++partial_;
    for (const Span& s : changed.Spans()) {
      const Rect span{s.X0, s.Y, s.X1, s.Y + 1};
      Publish(invoker, span, frame, span);
    }
  }
  int Partial() const { return partial_; }

 private:
  int partial_ = 0;
};

class ScreenAfterEachPublication final : public TransObserver {
 public:
  explicit ScreenAfterEachPublication(const RecordingTarget& target) : target_(target) {}
  void OnPublished() override { screens.push_back(target_.Screen()); }
  std::vector<Bitmap32> screens;

 private:
  const RecordingTarget& target_;
};

std::vector<Bitmap32> ScreensOf(RecordingTarget& target, int effect, int w, int h, int steps) {
  target.Show(TestPicture(w, h, 3));
  InlineInvoker invoker;
  VirtualClock clock(7000);
  StdRandom rng(5);
  ScreenAfterEachPublication screens(target);
  Trans().SkipFinalFrame = false;
  RunTransition(TransEnv{&target, &invoker, &clock, &rng, &screens}, TestPicture(w, h, 8), effect, 9, steps, true);
  JoinTransitionWorker();
  return screens.screens;
}

TEST(PartialPublication, OnlyTheChangedPartGivesTheSameScreens) {
  struct Size {
    int w, h, steps;
  };
  for (const Size s : {Size{53, 41, 6}, Size{37, 29, 32}, Size{120, 67, 16}}) {
    for (const EffectInfo& e : EffectCatalogue()) {
      SCOPED_TRACE(::testing::Message() << "effect " << e.Number << " " << s.w << "x" << s.h << " n " << s.steps);
      RecordingTarget whole(s.w, s.h);
      PartialTarget partial(s.w, s.h);
      const std::vector<Bitmap32> expected = ScreensOf(whole, e.Number, s.w, s.h, s.steps);
      const std::vector<Bitmap32> shown = ScreensOf(partial, e.Number, s.w, s.h, s.steps);
      ASSERT_EQ(shown.size(), expected.size());
      for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], expected[i]) << "publication " << i;
      // Every frame after the first of the region families goes in part.
      const bool region = e.Number >= 70 && e.Number <= 100;
      if (region && shown.size() > 3) {
        EXPECT_GE(partial.Partial(), static_cast<int>(shown.size()) - 2);
      } else if (!region) {
        EXPECT_EQ(partial.Partial(), 0);
      }
    }
  }
}

}  // namespace
}  // namespace glimmer::testing
