// `build` opens each movie and music file with GStreamer and names the ones
// the player could never play: damaged, cut short, or not media at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "media/EncodedMedia.h"
#include "package/Fixtures.h"
#include "tools/ToolRunner.h"

namespace glimmer {
namespace {

using nlohmann::json;
using test::Pattern;
using test::ReadBytes;
using test::Result;
using test::ScratchDir;
using test::Tool;
using test::WriteBytes;
using test::WriteText;

// Counts matches that do not overlap, since the search resumes behind each hit. The text to find
// must not be empty, or the position would never advance.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(BuildMediaChecks, NamesEachMovieAndTuneGStreamerCannotPlay) {
  if (!test::CanEncodeMedia()) GTEST_SKIP() << "gst-launch-1.0 is not installed";
  ScratchDir dir;
  test::EncodeMedia(dir.File("good.mp4"), test::MediaFormat::H264AacMp4, 1.0);
  test::EncodeMedia(dir.File("tune.opus"), test::MediaFormat::OpusOgg, 1.0);
  // The index of an MP4 comes after its frames: the first half alone has none.
  auto clip = ReadBytes(dir.File("good.mp4"));
  // Cuts at half the size, which leaves a file that starts like a proper MP4 but cannot be played.
  clip.resize(clip.size() / 2);
  WriteBytes(dir.File("cut.mp4"), clip);
  WriteBytes(dir.File("garbage.mp4"), Pattern(5000, 3));
  WriteBytes(dir.File("noise.mp3"), Pattern(5000, 4));
  WriteBytes(dir.File("stub"), test::FakeStub());

  struct Case {
    std::string where;
    bool playable;
  };
  // The indexes repeat the order of the manifest below, so both have to change together. The
  // messages show full paths although the manifest gives bare names.
  const Case cases[] = {
      {"items[0] (" + dir.File("good.mp4") + ")", true},
      {"items[1] (" + dir.File("garbage.mp4") + ")", false},
      {"items[2] (" + dir.File("cut.mp4") + ")", false},
      {"music[0] (" + dir.File("tune.opus") + ")", true},
      {"music[1] (" + dir.File("noise.mp3") + ")", false},
  };
  // nlohmann::json turns a brace list of string-keyed pairs into an object, hence the extra braces
  // around each entry.
  const json m = {{"items", {{{"file", "good.mp4"}}, {{"file", "garbage.mp4"}}, {{"file", "cut.mp4"}}}},
                  {"music", {{{"file", "tune.opus"}}, {{"file", "noise.mp3"}}}}};
  WriteText(dir.File("show.json"), m.dump());

  const Result r = Tool(dir, {"build", dir.File("show.json"), "-o", dir.File("w.scr"), "--stub", dir.File("stub")});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const Case& c : cases) {
    // Exactly one warning for each bad file and none for a playable one.
    EXPECT_EQ(Count(r.err, "warning: " + c.where + ": the player cannot play this file"), c.playable ? 0u : 1u)
        << c.where << "\n" << r.err;
  }
  // The total rules out warnings of another kind or about another file. Without --strict they do
  // not stop the build.
  EXPECT_EQ(Count(r.err, "warning:"), 3u) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("w.scr")));

  // With --strict the same three findings become errors. A fresh output name keeps w.scr from the
  // first run out of the last check.
  const Result strict =
      Tool(dir, {"build", dir.File("show.json"), "-o", dir.File("s.scr"), "--stub", dir.File("stub"), "--strict"});
  EXPECT_EQ(strict.code, 1);
  EXPECT_EQ(Count(strict.err, "error: "), 3u) << strict.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("s.scr")));
}

}  // namespace
}  // namespace glimmer
