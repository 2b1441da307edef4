// The first slide composed on the main thread starts from the background the
// window has already painted, where that is the plan's own paint.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "AppFixture.h"
#include "app/SlidePictures.h"
#include "package/PackageReader.h"
#include "slides/Background.h"
#include "slides/Fitting.h"

namespace glimmer::testing {
namespace {

class FirstSlide : public ::testing::Test {
 protected:
  static constexpr int W = 64;
  static constexpr int H = 48;

  void SetUp() override {
    PackageContent content = PicturePackage(1);
    content.Trailer.GradientStyle = 3;
    content.Trailer.BackgroundColor2 = 0x0020C0F0;
    path_ = WritePackageFile(content);
    pkg_ = ReadPackage(path_);
  }
  SlidePlan Plan() const {
    SlidePlan plan;
    plan.Index = 0;
    plan.FrameWidth = W;
    plan.FrameHeight = H;
    plan.Background.GradientCode = GradientStyleTable(3);
    plan.Background.Color1 = 0x00402010;
    plan.Background.Color2 = 0x0020C0F0;
    plan.Target = Rect{10, 8, 30, 24};  // background all round the picture
    return plan;
  }
  Bitmap32 Compose(const SlidePlan& plan, const Bitmap32* painted) {
    SlidePictures pictures(false);
    pictures.Reset(path_, pkg_, uint64_t{1} << 26, W, H, nullptr);
    return pictures.ComposeNow(plan, pictures.Get(0, plan.Stretch), painted).Frame;
  }

  std::string path_;
  Package pkg_;
};

TEST_F(FirstSlide, SeededFromThePaintedBackgroundItEqualsTheSlidePaintedAfresh) {
  const SlidePlan plan = Plan();
  Bitmap32 painted(W, H);
  PaintBackground(painted, plan.Background);
  const Bitmap32 fresh = Compose(plan, nullptr);
  EXPECT_NE(fresh.At(0, 0), fresh.At(W - 1, H - 1)) << "a gradient, not a flat fill";
  EXPECT_EQ(Compose(plan, &painted), fresh);
}

TEST_F(FirstSlide, ThePaintedBackgroundIsTakenOnlyWhereItIsThePlansPaint) {
  const Pixel marker = 0xFF123456u;
  struct Case {
    const char* what;
    bool renew;
    int width;
    bool taken;
  } cases[] = {{"same size, kept colours", false, W, true},
               {"renewed colours", true, W, false},
               {"another size", false, W + 2, false}};
  for (const Case& c : cases) {
    SlidePlan plan = Plan();
    plan.RenewBackground = c.renew;
    Bitmap32 painted(c.width, H);
    painted.Clear(marker);
    const Bitmap32 frame = Compose(plan, &painted);
    EXPECT_EQ(frame.At(0, 0) == marker, c.taken) << c.what;
  }
}

// The next slide's picture, prepared after the cache made room for it, is
// scaled into the memory of the picture it evicted.
TEST(SlidePictureMemory, APicturePreparedAfterAnEvictionTakesTheEvictedPicturesMemory) {
  constexpr int kW = 1024, kH = 1112;  // fitted pictures of mapped size
  const std::string path = WritePackageFile(PicturePackage(2));
  const Package pkg = ReadPackage(path);
  SlidePictures pictures(false);
  pictures.Reset(path, pkg, static_cast<uint64_t>(kW) * kH * 4, kW, kH, nullptr);
  const Pixel* first = pictures.Get(0, kFitStretch)->Picture().Bits();
  ASSERT_TRUE(pictures.Cached(0));
  SlidePlan plan;
  plan.Index = 1;
  plan.Stretch = kFitStretch;
  plan.FrameWidth = kW;
  plan.FrameHeight = kH;
  const size_t keptBefore = KeptPixelBytes();
  pictures.PrepareSlide(plan);
  EXPECT_FALSE(pictures.Cached(0)) << "room made before the preparation";
  EXPECT_EQ(KeptPixelBytes(), keptBefore + static_cast<size_t>(kW) * kH * 4) << "its memory kept for reuse";
  const std::optional<PreparedSlide> slide = pictures.TakeSlide(1, kFitStretch);
  ASSERT_TRUE(slide.has_value());
  ASSERT_TRUE(slide->Picture->Picture().HasSize(kW, kH));
  EXPECT_EQ(slide->Picture->Picture().Bits(), first);
}

// At start-up the background may be painted on a worker while the first
// picture is prepared: the first slide on screen is the same as when it is
// painted on the main thread.
TEST(StartRoutine, TheFirstSlideIsTheSameWithTheBackgroundPaintedOnAWorker) {
  PackageContent content = PicturePackage(2);
  content.Trailer.GradientStyle = 3;
  content.Trailer.BackgroundColor2 = 0x0020C0F0;
  for (ImageItem& item : content.Images) item.Entry.ItemStretch = kFitNone;  // background all round
  const std::string path = WritePackageFile(content);
  std::vector<Bitmap32> screens;
  for (const bool threaded : {false, true}) {
    SaverUnderTest s({"/s"}, path, 800, 600, {}, threaded);
    s.Window->Create();
    screens.push_back(s.Form.Image32().Screen());
  }
  ASSERT_EQ(screens[0].Width(), 800);
  EXPECT_NE(screens[0].At(0, 0), screens[0].At(799, 599)) << "a gradient round the picture";
  EXPECT_EQ(screens[0].At(400, 300), Palette(0));
  EXPECT_EQ(screens[1], screens[0]);
}

// Polls held() until it is true or a generous deadline has passed.
bool Eventually(const std::function<bool()>& held) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!held()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The start routine's own frames are faulted in ahead at once; those of the
// first transition only once the start is done, since the kept blocks are
// bounded and the start would take them too. A run that ends before that
// never faults them in, and does not wait for it.
TEST(SlidePictureMemory, TheFirstTransitionsFramesAreFaultedInOnlyOnceTheStartIsDone) {
  constexpr int kW = 1031, kH = 1021;  // of mapped size, kept by no other test
  const size_t bytes = static_cast<size_t>(kW) * kH * 4;
  const size_t keptBefore = KeptPixelBytes();
  {
    SlidePictures pictures(true);
    pictures.PrefaultFrames(kW, kH, 1, 2);
    ASSERT_TRUE(Eventually([&] { return KeptPixelBytes() >= keptBefore + bytes; }));
    EXPECT_EQ(KeptPixelBytes(), keptBefore + bytes);
    pictures.StartDone();
    EXPECT_TRUE(Eventually([&] { return KeptPixelBytes() == keptBefore + 3 * bytes; }));
  }
  const size_t keptAfterRun = KeptPixelBytes();
  {
    SlidePictures pictures(true);
    pictures.PrefaultFrames(kW, kH, 0, 2);
  }
  EXPECT_EQ(KeptPixelBytes(), keptAfterRun);
}

}  // namespace
}  // namespace glimmer::testing
