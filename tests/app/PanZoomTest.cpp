// Pan and zoom while a picture is shown, and the blurred fill behind a
// fitted one: both off unless the saver's settings ask, and neither changes
// what the slideshow draws from its random generator.
#include <gtest/gtest.h>

#include <cstdlib>

#include <optional>

#include "AppFixture.h"
#include "package/PhotoSettings.h"
#include "package/SaverSettings.h"
#include "slides/PanZoom.h"

namespace glimmer::testing {
namespace {

// A picture with something to see move: four quarters of palette colours.
std::vector<uint8_t> QuartersBmp(int w, int h, int first) {
  Bitmap32 b(w, h);
  for (int q = 0; q < 4; ++q)
    b.FillRect(Rect{q % 2 * w / 2, q / 2 * h / 2, (q % 2 + 1) * w / 2, (q / 2 + 1) * h / 2}, Palette(first + q));
  return EncodeBmp(b, 24);
}

std::unique_ptr<SaverUnderTest> StartSaver(const PackageContent& c, const PhotoSettings& photos) {
  auto s = std::make_unique<SaverUnderTest>(std::vector<std::string>{"/s"}, WritePackageFile(c));
  StorePhotoSettings(s->S.Registry, SettingsKey("Fixture Saver"), photos);
  s->Window->Create();
  return s;
}

// A copy of the screen taken under the image's lock: the drift's worker
// hands whole frames over to the screen while the test looks.
Bitmap32 ScreenNow(SaverUnderTest& s) {
  TImage32& image = s.Form.Image32();
  Bitmap32 copy;
  image.Snapshot(copy, image.ViewWidth(), image.ViewHeight());
  return copy;
}

// The drift has reached the end of its path: the screen is the end crop of
// the slide the image control holds.
bool ShowsEndOfDrift(SaverUnderTest& s, const PanZoomPath& path) {
  const Bitmap32& slide = s.Form.Image32().Bitmap;
  Bitmap32 expected(slide.Width(), slide.Height());
  DrawCrop(expected, slide, path.End);
  const Bitmap32 screen = ScreenNow(s);
  for (int y = 0; y < screen.Height(); y += 7)
    for (int x = 0; x < screen.Width(); x += 7)
      if ((screen.At(x, y) & 0xFFFFFF) != (expected.At(x, y) & 0xFFFFFF)) return false;
  return true;
}

bool Near(Pixel a, Pixel b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 16) return false;
  return true;
}

uint64_t Hash(const Bitmap32& b) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) h = (h ^ (b.At(x, y) & 0xFFFFFF)) * 1099511628211ull;
  return h;
}

TEST(PanZoom, TheShownPictureDriftsToTheEndOfItsPathAndTheNextTransitionStartsThere) {
  ResetTransitionFlags();
  PackageContent p = PicturePackage(2);
  p.Images[0].Data = QuartersBmp(80, 60, 0);
  p.Images[1].Data = QuartersBmp(80, 60, 2);
  p.Trailer.EffectSpeed = 1;  // 800 steps: a frame or two read late still shows the old picture
  auto s = StartSaver(p, {100, false});
  // The first picture, shown directly, is the first shown: seed 1.
  const PanZoomPath first = MakePanZoomPath(100, 800, 600, PanZoomSeed(1));
  ASSERT_NE(first.End, first.Start);
  ASSERT_TRUE(s->Invoker.PumpUntil([&] { return ShowsEndOfDrift(*s, first); }));
  const Bitmap32 drifted = ScreenNow(*s);
  const Bitmap32 composed = s->Form.Image32().Bitmap;
  // A place where the drift shows another quarter than the picture had there.
  Point place{-1, -1};
  for (int y = 10; y < 600 && place.X < 0; y += 10)
    for (int x = 10; x < 800 && place.X < 0; x += 10)
      if (!Near(drifted.At(x, y), composed.At(x, y))) place = {x, y};
  ASSERT_GE(place.X, 0);

  // The next slide's fade starts from the drifted frame: its first frame is
  // nearly the drifted screen.
  std::optional<Pixel> firstFrame;
  s->Form.Image32().OnPresent = [&](const Rect&) {
    if (!firstFrame) firstFrame = ScreenNow(*s).At(place.X, place.Y);
  };
  ASSERT_TRUE(s->ItemTimer().Fire());
  ASSERT_TRUE(s->Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
  ASSERT_TRUE(firstFrame.has_value());
  EXPECT_TRUE(Near(*firstFrame, drifted.At(place.X, place.Y)))
      << std::hex << *firstFrame << " drifted " << drifted.At(place.X, place.Y) << " composed "
      << composed.At(place.X, place.Y) << " at " << std::dec << place.X << "," << place.Y;
  // And the second picture drifts along its own path.
  const PanZoomPath second = MakePanZoomPath(100, 800, 600, PanZoomSeed(2));
  ASSERT_TRUE(s->Invoker.PumpUntil([&] { return ShowsEndOfDrift(*s, second); }));
  s->Form.Close();
}

// The caption stays where it was put while the picture moves under it.
TEST(PanZoom, TheCaptionHoldsStillOverTheDriftingPicture) {
  ResetTransitionFlags();
  PackageContent p = PicturePackage(2);
  p.Images[0].Data = QuartersBmp(80, 60, 0);
  ImageEntry& e = p.Images[0].Entry;
  e.Text.Set("Harbour 2024");
  e.TextSize = 28;
  e.TextColor = 0x00FFFFFF;  // white: no quarter of the picture is
  e.TextTransparent = 1;
  e.TextPosition = 4;
  auto s = StartSaver(p, {100, false});
  const PanZoomPath path = MakePanZoomPath(100, 800, 600, PanZoomSeed(1));
  const Bitmap32 composed = s->Form.Image32().Bitmap;
  std::vector<Point> text;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if ((composed.At(x, y) & 0xFFFFFF) == 0xFFFFFF) text.push_back({x, y});
  ASSERT_GT(text.size(), 50u);
  // At the end of the drift: the top half, far from the caption, is the end crop.
  Bitmap32 end(800, 600);
  DrawCrop(end, composed, path.End);
  ASSERT_TRUE(s->Invoker.PumpUntil([&] {
    const Bitmap32 screen = ScreenNow(*s);
    for (int y = 0; y < 300; y += 7)
      for (int x = 0; x < 800; x += 7)
        if ((screen.At(x, y) & 0xFFFFFF) != (end.At(x, y) & 0xFFFFFF)) return false;
    return true;
  }));
  const Bitmap32 screen = ScreenNow(*s);
  size_t kept = 0;
  for (const Point& t : text) kept += (screen.At(t.X, t.Y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_EQ(kept, text.size());
  s->Form.Close();
}

TEST(PanZoom, DrawsNothingFromTheSlideshowsRandom) {
  std::vector<std::vector<uint64_t>> slides;
  std::vector<int> after;
  for (int strength : {0, 70}) {
    ResetTransitionFlags();
    PackageContent p = PicturePackage(5);
    p.Trailer.DisplayOrder = 1;  // random order: every tick draws
    p.Trailer.RandomColors = 1;
    p.Trailer.RenewBackground = 1;
    p.Trailer.Stretch = 3;  // random placement draws too
    p.ExtraData[kEffectText] = std::string("\x01\x05\x73\x74", 4);  // none draws on the worker
    auto s = StartSaver(p, {strength, false});
    std::vector<uint64_t> composed;
    for (int tick = 0; tick < 6; ++tick) {
      ASSERT_TRUE(s->ItemTimer().Fire()) << tick;
      // Until the transition's end has restarted the timer.
      ASSERT_TRUE(s->Invoker.PumpUntil([&] { return !Trans().TransitionBusy.load() && s->ItemTimer().Enabled(); }));
      // The slide as composed (the drift changes only the screen).
      composed.push_back(Hash(s->Form.Image32().Bitmap));
    }
    s->Form.Close();
    slides.push_back(composed);
    after.push_back(s->S.Rng.Next(1 << 30));
  }
  EXPECT_EQ(slides[0], slides[1]);
  EXPECT_EQ(after[0], after[1]);
}

}  // namespace
}  // namespace glimmer::testing
