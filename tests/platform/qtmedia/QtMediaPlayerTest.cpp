// The Qt Multimedia player on GStreamer with a generated WAV tune and MJPEG
// clip. Machines without a sound device still play (the audio goes nowhere),
// which is how the tests run headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "media/EncodedMedia.h"
#include "media/MediaFiles.h"
#include "platform/qt/QtMediaPlayer.h"

namespace glimmer {
namespace {

int argc = 1;
char name[] = "platform_qtmedia_tests";
char* argv[] = {name, nullptr};

class QtMediaPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
  }
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qtmedia-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    player_ = std::make_unique<QtMediaPlayer>();
    player_->SetOnNotify([this](NotifyValue v) { reports_.push_back(v); });
  }
  void TearDown() override {
    player_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const std::string& file, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / file).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Runs the event loop until done() holds (or 20 s have passed).
  static void RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    poll.start(5);
    loop.exec();
  }
  // Runs the event loop until a report arrives.
  std::optional<NotifyValue> WaitForReport() {
    RunUntil([this] { return !reports_.empty(); });
    if (reports_.empty()) return std::nullopt;
    return reports_.front();
  }
  // Starts an open, checks that it reports later and never inside the
  // call, and returns its outcome (nullopt: none within the time).
  std::optional<bool> OpenAndWait() {
    std::optional<bool> outcome;
    player_->Open([&outcome](bool opened) { outcome = opened; });
    EXPECT_FALSE(outcome.has_value()) << "reported inside Open";
    EXPECT_TRUE(player_->Opening());
    RunUntil([&outcome] { return outcome.has_value(); });
    EXPECT_FALSE(player_->Opening());
    return outcome;
  }
  // Lets queued work run without waiting for anything in particular.
  static void Drain() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

  static std::vector<uint8_t> Tune(double seconds) {
    return EncodeWav(SynthesizeTune({{69, 1}, {72, 1}}, seconds / 2, 8000), 8000);
  }
  static std::vector<uint8_t> Clip(int frames) {
    std::vector<Bitmap32> pictures;
    for (int i = 0; i < frames; ++i) {
      Bitmap32 b(160, 120);
      b.Clear(0xFF000000u | static_cast<Pixel>(i * 20) << 16 | 0x00C040u);
      pictures.push_back(b);
    }
    return EncodeMjpegAvi(pictures, 10);
  }

  std::filesystem::path dir_;
  std::unique_ptr<QtMediaPlayer> player_;
  std::vector<NotifyValue> reports_;
};

TEST_F(QtMediaPlayerTest, ATunePlaysToItsEndAndReportsSuccess) {
  player_->SetFileName(Write("SSSND.wav", Tune(0.3)));
  ASSERT_EQ(OpenAndWait(), true);
  EXPECT_TRUE(player_->DisplayRect().IsEmpty());  // sound only
  player_->Play();
  player_->SetNotify(true);
  EXPECT_EQ(WaitForReport(), NotifyValue::Successful);
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(QtMediaPlayerTest, AClipHasItsFrameSizeAndIsPaintedIntoTheDisplay) {
  QWidget panel;
  panel.resize(320, 240);
  player_->SetFileName(Write("SSIMG.avi", Clip(5)));
  ASSERT_EQ(OpenAndWait(), true);
  EXPECT_EQ(player_->DisplayRect(), (Rect{0, 0, 160, 120}));
  player_->SetDisplay(&panel);
  player_->SetDisplayRect(Rect{0, 0, 320, 240});
  ASSERT_NE(player_->View(), nullptr);
  EXPECT_EQ(player_->View()->geometry(), QRect(0, 0, 320, 240));
  player_->Play();
  player_->SetNotify(true);
  EXPECT_EQ(WaitForReport(), NotifyValue::Successful);
  EXPECT_FALSE(player_->View()->Frame().isNull());
  player_->SetDisplay(nullptr);
  EXPECT_EQ(player_->View(), nullptr);
}

TEST_F(QtMediaPlayerTest, FilesThatCannotBeOpenedReportFailure) {
  std::vector<uint8_t> noise(4000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
  for (const std::string& path : {Write("SSIMG.avi", noise), (dir_ / "missing.wav").string()}) {
    player_->SetFileName(path);
    EXPECT_EQ(OpenAndWait(), false) << path;
    EXPECT_THROW(player_->Play(), MediaError) << path;
  }
  // A good file opens after the failures.
  player_->SetFileName(Write("SSSND.wav", Tune(0.2)));
  EXPECT_EQ(OpenAndWait(), true);
  Drain();
  EXPECT_TRUE(reports_.empty());
}

// A close, or a newer open, before the open has completed drops its report:
// only the open asked for last reports.
TEST_F(QtMediaPlayerTest, AnOpenSupersededBeforeItCompletesNeverReports) {
  std::vector<std::string> outcomes;
  player_->SetFileName(Write("SSIMG.avi", Clip(5)));
  player_->Open([&](bool opened) { outcomes.push_back(std::string("closed ") + (opened ? "1" : "0")); });
  player_->Close();
  EXPECT_FALSE(player_->Opening());
  player_->SetFileName(Write("SSSND.wav", Tune(0.2)));
  player_->Open([&](bool opened) { outcomes.push_back(std::string("first ") + (opened ? "1" : "0")); });
  player_->SetFileName(Write("SSIMG2.avi", Clip(5)));
  player_->Open([&](bool opened) { outcomes.push_back(std::string("second ") + (opened ? "1" : "0")); });
  RunUntil([&] { return !outcomes.empty(); });
  Drain();
  EXPECT_EQ(outcomes, std::vector<std::string>{"second 1"});
  EXPECT_EQ(player_->DisplayRect(), (Rect{0, 0, 160, 120}));
}

// A player told to wait for a window starts no backend before one is
// shown, however long the loop turns; the open then completes as usual.
TEST_F(QtMediaPlayerTest, AWaitingOpenStartsOnlyOnceAWindowIsShown) {
  player_->SetWaitForWindow(true, 60000);
  player_->SetFileName(Write("SSSND.wav", Tune(0.2)));
  std::optional<bool> outcome;
  player_->Open([&outcome](bool opened) { outcome = opened; });
  for (int i = 0; i < 5; ++i) Drain();
  EXPECT_TRUE(player_->Opening());
  EXPECT_FALSE(player_->Started());
  EXPECT_FALSE(outcome.has_value());
  QWidget window;
  window.resize(64, 48);
  window.show();
  RunUntil([&outcome] { return outcome.has_value(); });
  EXPECT_TRUE(player_->Started());
  EXPECT_EQ(outcome, true);
  player_->Play();
  player_->SetNotify(true);
  EXPECT_EQ(WaitForReport(), NotifyValue::Successful);
}

// Without any window the wait ends by itself; a close while waiting drops
// the open, and nothing but the open asked for last reports.
TEST_F(QtMediaPlayerTest, AWaitingOpenWithoutAWindowStartsAfterItsWait) {
  player_->SetWaitForWindow(true, 100);
  std::vector<std::string> outcomes;
  player_->SetFileName(Write("SSIMG.avi", Clip(5)));
  player_->Open([&](bool opened) { outcomes.push_back(std::string("closed ") + (opened ? "1" : "0")); });
  player_->Close();
  EXPECT_FALSE(player_->Opening());
  EXPECT_THROW(player_->Play(), MediaError);
  player_->Stop();
  player_->SetFileName(Write("SSSND.wav", Tune(0.2)));
  player_->Open([&](bool opened) { outcomes.push_back(std::string("tune ") + (opened ? "1" : "0")); });
  RunUntil([&] { return !outcomes.empty(); });
  Drain();
  EXPECT_EQ(outcomes, std::vector<std::string>{"tune 1"});
  EXPECT_TRUE(player_->Started());
}

// A player that has opened nothing has started no backend.
TEST_F(QtMediaPlayerTest, NoBackendBeforeTheFirstOpen) {
  player_->SetSoundOutput(false);
  player_->Close();
  player_->Stop();
  EXPECT_FALSE(player_->Started());
  EXPECT_FALSE(player_->HasAudioOutput());
}

// Events keep flowing while an open is pending: a timer that fires
// meanwhile runs in the caller's loop, not inside Open.
TEST_F(QtMediaPlayerTest, OpenRunsNoEventLoopOfItsOwn) {
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(0);
  player_->SetFileName(Write("SSIMG.avi", Clip(5)));
  player_->Open([](bool) {});
  EXPECT_EQ(ticks, 0);
  tick.stop();
}

TEST_F(QtMediaPlayerTest, ACloseDuringPlayIsReportedAsAborted) {
  player_->SetFileName(Write("SSSND.wav", Tune(5)));
  ASSERT_EQ(OpenAndWait(), true);
  player_->Play();
  player_->SetNotify(true);
  player_->Close();
  EXPECT_EQ(WaitForReport(), NotifyValue::Aborted);
  Drain();
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(QtMediaPlayerTest, NoReportWithNotificationOff) {
  player_->SetFileName(Write("SSSND.wav", Tune(0.2)));
  ASSERT_EQ(OpenAndWait(), true);
  player_->Play();
  // A second file opened after the first has ended: the first ending was
  // not asked for, the second is.
  player_->SetFileName(Write("SSSND2.wav", Tune(0.2)));
  ASSERT_EQ(OpenAndWait(), true);
  player_->Play();
  player_->SetNotify(true);
  EXPECT_EQ(WaitForReport(), NotifyValue::Successful);
  EXPECT_EQ(reports_.size(), 1u);
}

// The formats of phones, cameras and the web, one file of each container
// family encoded by GStreamer: each opens (a video with its frame size) and
// plays to its end, sound or no sound device.
TEST_F(QtMediaPlayerTest, EachContainerFamilyPlaysToItsEnd) {
  if (!test::CanEncodeMedia()) GTEST_SKIP() << "gst-launch-1.0 is not installed (scripts/setup installs it)";
  using test::MediaFormat;
  for (MediaFormat format : {MediaFormat::H264AacMp4, MediaFormat::Vp9OpusWebm, MediaFormat::VorbisOgg,
                             MediaFormat::OpusOgg, MediaFormat::Flac, MediaFormat::Mp3}) {
    const std::string path = (dir_ / ("SSIMG" + test::ExtensionOf(format))).string();
    SCOPED_TRACE(path);
    test::EncodeMedia(path, format, 1.0);
    player_->SetFileName(path);
    ASSERT_EQ(OpenAndWait(), true);
    EXPECT_EQ(player_->DisplayRect(), test::IsVideoFormat(format) ? (Rect{0, 0, 320, 180}) : Rect{});
    EXPECT_TRUE(player_->HasAudioOutput());
    reports_.clear();
    player_->Play();
    player_->SetNotify(true);
    EXPECT_EQ(WaitForReport(), NotifyValue::Successful);
  }
}

// A copy without the session's sound opens media without an audio output:
// a video with a sound track still plays to its end.
TEST_F(QtMediaPlayerTest, WithTheSoundOutputOffAVideoPlaysWithoutAnAudioOutput) {
  if (!test::CanEncodeMedia()) GTEST_SKIP() << "gst-launch-1.0 is not installed (scripts/setup installs it)";
  const std::string path = (dir_ / "SSIMG.mp4").string();
  test::EncodeMedia(path, test::MediaFormat::H264AacMp4, 1.0);
  player_->SetSoundOutput(false);
  player_->SetFileName(path);
  ASSERT_EQ(OpenAndWait(), true);
  EXPECT_FALSE(player_->HasAudioOutput());
  player_->Play();
  player_->SetNotify(true);
  EXPECT_EQ(WaitForReport(), NotifyValue::Successful);
  player_->SetSoundOutput(true);
  player_->SetFileName(Write("SSSND.wav", Tune(0.2)));
  ASSERT_EQ(OpenAndWait(), true);
  EXPECT_TRUE(player_->HasAudioOutput());
}

}  // namespace
}  // namespace glimmer
