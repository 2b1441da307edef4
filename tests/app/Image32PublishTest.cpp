// The window's image as the transition worker's target: the worker copies
// into the screen and only the showing runs on the main thread, while the
// worker already computes the next frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <future>
#include <set>
#include <vector>

#include "AppFixture.h"
#include "trans/Image32.h"
#include "app/QtSaverForm.h"
#include "platform/qt/QtMainThreadInvoker.h"
#include "trans/RecordingTarget.h"
#include "trans/TransThread.h"

namespace glimmer::testing {
namespace {

Bitmap32 Pattern(int w, int h, uint32_t seed) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xFF000000u | ((x * 7 + y * 13 + seed * 101) * 2654435761u >> 8));
  return b;
}

// The screen after every copy, in order.
class ScreenHistory final : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) override {
    RecordingTarget::CopyRect(dstRect, src, srcRect);
    Screens.push_back(Screen());
  }
  std::vector<Bitmap32> Screens;
};

// An image of the given size showing picture, and what its presentations
// showed: each rectangle and the screen as the paint read it.
struct ShowingImage {
  ShowingImage(int w, int h, const Bitmap32& picture) {
    image.SetViewSize(w, h);
    image.Bitmap = picture;
    image.Repaint();
    image.OnPresent = [this](const Rect& r) {
      shownRects.push_back(r);
      image.ReadScreen(r, [this](const Bitmap32& screen) { shown.push_back(screen); });
    };
  }
  TImage32 image;
  std::vector<Rect> shownRects;
  std::vector<Bitmap32> shown;
};

constexpr int kW = 96, kH = 64, kSteps = 16;

void RunOn(TransTarget& target, PumpInvoker& invoker, int effect) {
  VirtualClock clock;
  StdRandom rng(7);
  TransEnv env{&target, &invoker, &clock, &rng, nullptr};
  RunTransition(env, Pattern(kW, kH, 2), effect, 9, kSteps, false);
  ASSERT_TRUE(invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); }));
  JoinTransitionWorker();
  invoker.ProcessPending();
}

// The smallest rectangle holding every pixel in which a and b differ.
Rect Difference(const Bitmap32& a, const Bitmap32& b) {
  Rect d;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.At(x, y) != b.At(x, y)) d = Union(d, Rect{x, y, x + 1, y + 1});
  return d;
}

// Every publication reaches the window in order, and what is shown for it
// is the screen exactly as it was published: the worker, running ahead,
// never overwrites a frame before it has been painted. Effects with full
// frames, stretched pieces, many rectangles per frame and old-picture
// pieces. A region effect's whole work buffer, after its first frame, is
// copied and shown only where it changed: the rectangle shown lies within
// the one published and holds every pixel that changed.
TEST(Image32Publish, EveryPublicationIsShownAsPublishedAndInOrder) {
  for (int effect : {1, 20, 43, 61, 98, 115, 116}) {
    SCOPED_TRACE(effect);
    ResetTransitionFlags();
    const Bitmap32 old = Pattern(kW, kH, 1);
    PumpInvoker invoker;
    ScreenHistory reference(kW, kH);
    reference.Show(old);
    RunOn(reference, invoker, effect);
    ASSERT_GT(reference.Screens.size(), 2u);

    ShowingImage showing(kW, kH, old);
    TImage32& image = showing.image;
    const std::vector<Rect>& shownRects = showing.shownRects;
    const std::vector<Bitmap32>& shown = showing.shown;
    RunOn(image, invoker, effect);

    std::vector<Rect> published;
    for (const RecordingTarget::Copy& c : reference.Copies())
      if (!Intersect(c.Dst, SizeRect(kW, kH)).IsEmpty()) published.push_back(Intersect(c.Dst, SizeRect(kW, kH)));
    const bool inPart = effect == 98;
    if (!inPart) {
      EXPECT_EQ(shownRects, published);
    }
    ASSERT_EQ(shown.size(), published.size());
    size_t k = 0;
    size_t smaller = 0;
    for (size_t i = 0; i < reference.Screens.size(); ++i) {
      if (Intersect(reference.Copies()[i].Dst, SizeRect(kW, kH)).IsEmpty()) continue;
      ASSERT_EQ(shown[k], reference.Screens[i]) << "publication " << i;
      if (inPart) {
        const Bitmap32& before = k == 0 ? old : shown[k - 1];
        EXPECT_EQ(Intersect(shownRects[k], published[k]), shownRects[k]) << "publication " << i;
        const Rect changed = Difference(before, shown[k]);
        EXPECT_EQ(Union(changed, shownRects[k]), shownRects[k]) << "publication " << i;
        if (shownRects[k] != published[k]) ++smaller;
      }
      ++k;
    }
    if (inPart) {
      EXPECT_GT(smaller, shown.size() / 2);
    }
    EXPECT_EQ(image.Screen(), reference.Screen());
  }
  ResetTransitionFlags();
}

// Runs the posted work only when told; can drop it instead.
class HoldingInvoker final : public MainThreadInvoker {
 public:
  void Invoke(const std::function<void()>& fn) override { fn(); }
  void Post(std::function<void()> fn) override { held.push_back(std::move(fn)); }
  void ProcessPending() override {
    auto work = std::move(held);
    held.clear();
    for (auto& fn : work) fn();
  }
  std::vector<std::function<void()>> held;
};

// A presentation that its queue drops (the window is going) releases the
// worker, and one that outlives its image does nothing when it runs.
TEST(Image32Publish, ADroppedOrOrphanedPresentationNeitherBlocksNorCrashes) {
  HoldingInvoker invoker;
  const Bitmap32 a = Pattern(8, 8, 1), b = Pattern(8, 8, 2);
  int presents = 0;
  {
    TImage32 image;
    image.SetViewSize(8, 8);
    image.OnPresent = [&](const Rect&) { ++presents; };
    image.Publish(invoker, SizeRect(8, 8), a, SizeRect(8, 8));
    ASSERT_EQ(invoker.held.size(), 1u);
    invoker.held.clear();  // dropped unrun
    auto second = std::async(std::launch::async, [&] { image.Publish(invoker, SizeRect(8, 8), b, SizeRect(8, 8)); });
    ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the worker stays blocked";
    EXPECT_EQ(image.Screen(), b);
    ASSERT_EQ(invoker.held.size(), 1u);
  }
  invoker.ProcessPending();  // its image is gone
  EXPECT_EQ(presents, 0);
}

// Whole frames change places with the screen instead of being copied: a
// frame the worker redraws becomes the screen and gets the former screen's
// buffer back, and whole-screen copies go to two buffers in turn.
TEST(Image32Publish, WholeFramesChangePlacesWithTheScreen) {
  HoldingInvoker invoker;
  TImage32 image;
  image.SetViewSize(8, 8);
  image.Bitmap = Pattern(8, 8, 1);
  image.Repaint();
  const Pixel* former = image.Screen().Bits();
  Bitmap32 frame = Pattern(8, 8, 2);
  const Bitmap32 drawnFrame = frame;
  const Pixel* drawn = frame.Bits();
  image.PublishFrame(invoker, frame);
  EXPECT_EQ(image.Screen(), drawnFrame);
  EXPECT_EQ(image.Screen().Bits(), drawn);
  EXPECT_EQ(frame.Bits(), former);
  invoker.ProcessPending();

  std::set<const Pixel*> buffers;
  for (uint32_t seed = 3; seed < 9; ++seed) {
    const Bitmap32 next = Pattern(8, 8, seed);
    image.Publish(invoker, SizeRect(8, 8), next, SizeRect(8, 8));
    EXPECT_EQ(image.Screen(), next);
    buffers.insert(image.Screen().Bits());
    invoker.ProcessPending();
  }
  EXPECT_EQ(buffers.size(), 2u);

  // The window shrank before the frame came: copied where it fits.
  image.SetViewSize(6, 6);
  Bitmap32 larger = Pattern(8, 8, 9);
  image.PublishFrame(invoker, larger);
  EXPECT_TRUE(image.Screen().HasSize(6, 6));
  EXPECT_EQ(image.Screen().At(5, 5), Pattern(8, 8, 9).At(5, 5));
  EXPECT_EQ(larger, Pattern(8, 8, 9));
  invoker.ProcessPending();
}

// Publications of frames a late transition does not show change the screen
// unseen; the next shown publication shows their rectangles with its own,
// and ShowHeld shows what is left when no publication follows.
TEST(Image32Publish, HeldPublicationsAreShownWithTheNextOne) {
  HoldingInvoker invoker;
  ShowingImage showing(16, 16, Pattern(16, 16, 1));
  TImage32& image = showing.image;
  const std::vector<Rect>& shownRects = showing.shownRects;
  const std::vector<Bitmap32>& shown = showing.shown;
  const Bitmap32 src = Pattern(16, 16, 2);
  image.HoldPresentation(true);
  image.Publish(invoker, Rect{1, 1, 3, 3}, src, Rect{1, 1, 3, 3});
  image.Publish(invoker, Rect{10, 2, 12, 4}, src, Rect{10, 2, 12, 4});
  EXPECT_TRUE(invoker.held.empty());
  EXPECT_EQ(image.Screen().At(11, 3), src.At(11, 3));
  image.HoldPresentation(false);
  image.Publish(invoker, Rect{4, 8, 6, 9}, src, Rect{4, 8, 6, 9});
  invoker.ProcessPending();
  ASSERT_EQ(shownRects, (std::vector<Rect>{Rect{1, 1, 12, 9}}));
  EXPECT_EQ(shown.back(), image.Screen());
  image.ShowHeld(invoker);  // nothing held
  EXPECT_TRUE(invoker.held.empty());

  // A whole frame held, then the transition's frames end.
  image.HoldPresentation(true);
  Bitmap32 frame = Pattern(16, 16, 3);
  image.PublishFrame(invoker, frame);
  image.HoldPresentation(false);
  image.ShowHeld(invoker);
  invoker.ProcessPending();
  ASSERT_EQ(shownRects.size(), 2u);
  EXPECT_EQ(shownRects.back(), SizeRect(16, 16));
  EXPECT_EQ(shown.back(), Pattern(16, 16, 3));
}

// While a shown publication is still on its way to the window, held ones
// neither wait for it nor touch the pixels it shows: they go to a copy of
// the screen, which the next shown publication brings to the window.
TEST(Image32Publish, HeldPublicationsDoNotWaitForAPresentationInFlight) {
  HoldingInvoker invoker;
  ShowingImage showing(16, 16, Pattern(16, 16, 1));
  TImage32& image = showing.image;
  const Bitmap32 a = Pattern(16, 16, 2), b = Pattern(16, 16, 3);
  image.Publish(invoker, Rect{0, 0, 8, 8}, a, Rect{0, 0, 8, 8});
  ASSERT_EQ(invoker.held.size(), 1u);  // in flight
  const Bitmap32 inFlight = image.Screen();
  image.HoldPresentation(true);
  auto held = std::async(std::launch::async, [&] {
    image.Publish(invoker, Rect{4, 4, 12, 12}, b, Rect{4, 4, 12, 12});
    Bitmap32 frame = Pattern(16, 16, 4);
    image.PublishFrame(invoker, frame);
    image.Publish(invoker, Rect{10, 0, 16, 3}, b, Rect{10, 0, 16, 3});
  });
  ASSERT_EQ(held.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a held publication waited";
  EXPECT_EQ(image.Screen(), inFlight);
  invoker.ProcessPending();
  ASSERT_EQ(showing.shown.size(), 1u);
  EXPECT_EQ(showing.shown.back(), inFlight);

  image.HoldPresentation(false);
  image.ShowHeld(invoker);
  invoker.ProcessPending();
  Bitmap32 expected = Pattern(16, 16, 4);
  CopyRect(expected, 10, 0, b, Rect{10, 0, 16, 3});
  ASSERT_EQ(showing.shown.size(), 2u);
  EXPECT_EQ(showing.shownRects.back(), SizeRect(16, 16));
  EXPECT_EQ(showing.shown.back(), expected);
  EXPECT_EQ(image.Screen(), expected);
}

// A frame that changed only in part since it was published whole is shown
// in that part alone, and the screen is the frame each time although the
// two screen buffers take turns, each brought up to date where it was
// behind (only in the changed pixels, which may be shapes apart from each
// other). Once anything else has changed the screen in between, the frame
// goes whole.
TEST(Image32Publish, AFrameChangedInPartIsShownInPart) {
  HoldingInvoker invoker;
  ShowingImage showing(16, 16, Pattern(16, 16, 1));
  TImage32& image = showing.image;
  Bitmap32 frame = Pattern(16, 16, 2);
  image.Publish(invoker, SizeRect(16, 16), frame, SizeRect(16, 16));
  invoker.ProcessPending();
  std::set<const Pixel*> buffers;
  const Region rim = Region::Ellipse(Rect{1, 1, 15, 13}).Subtract(Region::Ellipse(Rect{4, 4, 12, 10}));
  const Region parts[] = {Region::FromRect({3, 4, 9, 7}),
                          Region::FromRect({0, 0, 2, 16}),
                          rim.Union(Region::FromRect({12, 13, 16, 16})),
                          Region::FromRect({10, 10, 16, 16}),
                          Region::FromRect({3, 4, 9, 7}),
                          rim,
                          Region::FromRect({5, 1, 6, 2})};
  uint32_t seed = 3;
  for (const Region& part : parts) {
    CopyThroughRegion(frame, Pattern(16, 16, seed++), part);
    image.PublishChanged(invoker, frame, part);
    invoker.ProcessPending();
    EXPECT_EQ(image.Screen(), frame);
    EXPECT_EQ(showing.shownRects.back(), part.BoundingBox());
    EXPECT_EQ(showing.shown.back(), frame);
    buffers.insert(image.Screen().Bits());
  }
  EXPECT_EQ(buffers.size(), 2u);

  image.CopyRect(Rect{0, 0, 2, 2}, Pattern(16, 16, 9), Rect{0, 0, 2, 2});
  image.PublishChanged(invoker, frame, parts[0]);
  invoker.ProcessPending();
  EXPECT_EQ(image.Screen(), frame);
  EXPECT_EQ(showing.shownRects.back(), SizeRect(16, 16));
}

// The final frame of a transition, kept, is the next one's old picture
// without a copy, as long as nothing has changed the screen since.
TEST(Image32Publish, AKeptFinalFrameIsTheNextOldPictureUntilTheScreenChanges) {
  HoldingInvoker invoker;
  TImage32 image;
  image.SetViewSize(8, 8);
  const Bitmap32 a = Pattern(8, 8, 1);
  Bitmap32 final = a;
  image.Publish(invoker, SizeRect(8, 8), final, SizeRect(8, 8));
  invoker.ProcessPending();
  const Pixel* finalBuffer = final.Bits();
  image.KeepShownFrame(final);
  EXPECT_NE(final.Bits(), finalBuffer);  // taken over
  Bitmap32 old;
  image.ReserveSnapshot(old, 8, 8);
  EXPECT_EQ(old.Bits(), finalBuffer);
  EXPECT_EQ(old, a);
  image.TakeSnapshot(old, 8, 8);
  EXPECT_EQ(old.Bits(), finalBuffer);

  // Kept, then the screen changes: the snapshot is the screen, copied.
  final = a;
  image.Publish(invoker, SizeRect(8, 8), final, SizeRect(8, 8));
  invoker.ProcessPending();
  image.KeepShownFrame(final);
  image.Bitmap = Pattern(8, 8, 2);
  image.Repaint();
  Bitmap32 fresh;
  image.ReserveSnapshot(fresh, 8, 8);
  image.TakeSnapshot(fresh, 8, 8);
  EXPECT_EQ(fresh, image.Bitmap);

  // The screen changed between the publication and the keeping: not kept.
  Bitmap32 late = a;
  image.Publish(invoker, SizeRect(8, 8), late, SizeRect(8, 8));
  invoker.ProcessPending();
  image.CopyRect(Rect{0, 0, 2, 2}, Pattern(8, 8, 3), Rect{0, 0, 2, 2});
  const Pixel* lateBuffer = late.Bits();
  image.KeepShownFrame(late);
  EXPECT_EQ(late.Bits(), lateBuffer);
  Bitmap32 snapshot;
  image.ReserveSnapshot(snapshot, 8, 8);
  image.TakeSnapshot(snapshot, 8, 8);
  EXPECT_EQ(snapshot, image.Screen());
  EXPECT_NE(snapshot, a);
}

class HeldPresenter final : public FramePresenter {
 public:
  bool Present(const Bitmap32& frame, const Rect& area, std::function<void()> read) override {
    if (Refuse) return false;
    Shown.push_back(frame);
    Areas.push_back(area);
    Reads.push_back(std::move(read));
    return true;
  }
  bool Refuse = false;
  std::vector<Bitmap32> Shown;
  std::vector<Rect> Areas;
  std::vector<std::function<void()>> Reads;
};

// With a presenter the window system reads the screen itself: the worker
// changes nothing until it has, and a presenter that cannot show a frame
// leaves it to the repaint.
TEST(Image32Publish, APresenterHoldsTheWorkerUntilTheFrameHasBeenRead) {
  HoldingInvoker invoker;
  HeldPresenter presenter;
  TImage32 image;
  image.SetViewSize(8, 8);
  image.SetPresenter(&presenter);
  int repaints = 0;
  image.OnPresent = [&](const Rect&) { ++repaints; };
  const Bitmap32 a = Pattern(8, 8, 1), b = Pattern(8, 8, 2);
  image.Publish(invoker, Rect{0, 0, 4, 4}, a, Rect{0, 0, 4, 4});
  invoker.ProcessPending();
  ASSERT_EQ(presenter.Reads.size(), 1u);
  EXPECT_EQ(presenter.Areas[0], (Rect{0, 0, 4, 4}));
  EXPECT_EQ(presenter.Shown[0].At(3, 3), a.At(3, 3));
  auto second = std::async(std::launch::async, [&] { image.Publish(invoker, SizeRect(8, 8), b, SizeRect(8, 8)); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  EXPECT_TRUE(invoker.held.empty());
  presenter.Reads[0]();
  ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the worker stays blocked";
  invoker.ProcessPending();
  ASSERT_EQ(presenter.Shown.size(), 2u);
  EXPECT_EQ(presenter.Shown[1], b);
  EXPECT_EQ(repaints, 0);

  presenter.Reads[1]();
  presenter.Refuse = true;
  image.Publish(invoker, SizeRect(8, 8), a, SizeRect(8, 8));
  invoker.ProcessPending();
  EXPECT_EQ(repaints, 1);
  auto third = std::async(std::launch::async, [&] { image.Publish(invoker, SizeRect(8, 8), b, SizeRect(8, 8)); });
  ASSERT_EQ(third.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the worker stays blocked";
  invoker.ProcessPending();
  EXPECT_EQ(image.Screen(), b);
  image.SetPresenter(nullptr);
}

// A frame shown directly from the main thread becomes the screen without a
// copy and is presented; a frame of another size, or one shown while the
// window system may still read the screen, is copied and stays the caller's.
TEST(Image32Publish, AFrameShownDirectlyBecomesTheScreen) {
  HoldingInvoker invoker;
  HeldPresenter presenter;
  TImage32 image;
  std::vector<Rect> presented;
  image.OnPresent = [&](const Rect& r) { presented.push_back(r); };
  image.SetViewSize(8, 8);
  Bitmap32 frame = Pattern(8, 8, 1);
  const Pixel* drawn = frame.Bits();
  image.ShowFrame(frame);
  EXPECT_EQ(image.Screen().Bits(), drawn);
  EXPECT_EQ(image.Screen(), Pattern(8, 8, 1));
  EXPECT_EQ(frame.CapacityBytes(), 0u) << "no screen was there before";
  EXPECT_EQ(presented, (std::vector<Rect>{SizeRect(8, 8)}));

  Bitmap32 smaller = Pattern(6, 6, 2);
  image.ShowFrame(smaller);
  EXPECT_EQ(image.Screen().Bits(), drawn);
  EXPECT_EQ(image.Screen().At(5, 5), Pattern(6, 6, 2).At(5, 5));
  EXPECT_EQ(image.Screen().At(7, 7), Pattern(8, 8, 1).At(7, 7));
  EXPECT_EQ(smaller, Pattern(6, 6, 2));

  image.SetPresenter(&presenter);
  image.Publish(invoker, Rect{0, 0, 4, 4}, Pattern(8, 8, 3), Rect{0, 0, 4, 4});
  invoker.ProcessPending();
  ASSERT_EQ(presenter.Reads.size(), 1u);
  Bitmap32 whileRead = Pattern(8, 8, 4);
  const Pixel* other = whileRead.Bits();
  image.ShowFrame(whileRead);
  EXPECT_EQ(image.Screen().Bits(), drawn) << "the buffer being read stays the screen";
  EXPECT_EQ(image.Screen(), Pattern(8, 8, 4));
  EXPECT_EQ(whileRead.Bits(), other);
  presenter.Reads[0]();
  image.SetPresenter(nullptr);
}

int argc = 1;
char name[] = "app_tests";
char* argv[] = {name, nullptr};
void App() { static QApplication* app = new QApplication(argc, argv); (void)app; }

QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

Bitmap32 FromImage(const QImage& image) {
  Bitmap32 b(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) b.Set(x, y, image.pixel(x, y) | 0xFF000000u);
  return b;
}

// An image shown by its widget in a window of the image's size (not yet
// shown). The widget belongs to the window.
struct ImageInWindow {
  ImageInWindow() : View(new QtImageWidget(Image, &Top)) {
    Top.resize(kW, kH);
    View->setGeometry(0, 0, kW, kH);
    Image.SetViewSize(kW, kH);
  }
  TImage32 Image;
  QWidget Top;
  QtImageWidget* View;
};

// In the Qt window: a transition run through the real invoker ends with the
// new picture painted, and a repaint for an expose shows the current screen
// wherever it falls, also in the middle of a transition.
TEST(Image32Publish, TheWidgetPaintsTheCurrentScreen) {
  App();
  ResetTransitionFlags();
  ImageInWindow window;
  TImage32& image = window.Image;
  QWidget& top = window.Top;
  QtImageWidget* view = window.View;
  // An expose of the whole window just before each presentation must show
  // the screen. The worker may already be on a later frame (an earlier paint
  // released it), so the check counts only where the screen stood still
  // around the expose (an empty read releases nothing).
  int exposes = 0;
  int checked = 0;
  image.OnPresent = [&](const Rect& r) {
    Bitmap32 before, after;
    image.ReadScreen(Rect{}, [&](const Bitmap32& screen) { before = screen; });
    const Bitmap32 shown = FromImage(Grab(*view));
    image.ReadScreen(Rect{}, [&](const Bitmap32& screen) { after = screen; });
    if (before == after) {
      EXPECT_EQ(shown, before) << "expose " << exposes;
      ++checked;
    }
    ++exposes;
    view->repaint(r.Left, r.Top, r.Width(), r.Height());
  };
  top.show();
  image.Bitmap = Pattern(kW, kH, 1);
  image.Repaint();
  EXPECT_EQ(FromImage(Grab(*view)), image.Bitmap);

  QtMainThreadInvoker invoker;
  VirtualClock clock;
  StdRandom rng(3);
  TransEnv env{&image, &invoker, &clock, &rng, nullptr};
  const Bitmap32 next = Pattern(kW, kH, 5);
  RunTransition(env, next, 115, 9, kSteps, true);
  JoinTransitionWorker();
  QCoreApplication::processEvents();
  EXPECT_GT(exposes, 2);  // frames and the final one
  EXPECT_GT(checked, 0);
  EXPECT_EQ(FromImage(Grab(*view)), next);
  EXPECT_EQ(image.Screen(), next);
  image.OnPresent = nullptr;
  ResetTransitionFlags();
}

// The start waits for the first picture to be on screen before it faults
// in more memory: the widget tells once, when the window system has read a
// picture through the presenter, or after Qt has painted one.
TEST(Image32Publish, TheWidgetTellsOnceWhenAPictureHasBeenShown) {
  App();
  ImageInWindow window;
  TImage32& image = window.Image;
  QWidget& top = window.Top;
  QtImageWidget* view = window.View;
  image.Bitmap = Pattern(kW, kH, 1);
  image.Repaint();
  int told = 0;
  const auto processUntilTold = [&] {
    for (int i = 0; i < 1000 && told == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };

  HeldPresenter presenter;
  view->SetRepaintPresenter(&presenter);
  view->WhenShown([&] { ++told; });
  view->RepaintPixels(Rect{0, 0, kW, kH});
  ASSERT_EQ(presenter.Reads.size(), 1u);
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 0) << "told before the window system has read the picture";
  presenter.Reads[0]();
  EXPECT_EQ(told, 1);
  view->RepaintPixels(Rect{0, 0, kW, kH});
  ASSERT_EQ(presenter.Reads.size(), 2u);
  if (presenter.Reads[1]) presenter.Reads[1]();
  EXPECT_EQ(told, 1) << "told twice";

  // A presenter that cannot show the frame leaves it, and the telling, to Qt.
  told = 0;
  presenter.Refuse = true;
  view->WhenShown([&] { ++told; });
  top.show();
  view->RepaintPixels(Rect{0, 0, kW, kH});
  processUntilTold();
  EXPECT_EQ(told, 1);
  view->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 1) << "told twice";
  view->SetRepaintPresenter(nullptr);
}

}  // namespace
}  // namespace glimmer::testing
