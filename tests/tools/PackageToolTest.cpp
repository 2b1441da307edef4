// Runs `glimmerbox build`, `inspect` and `extract` as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "gfx/ByteOrder.h"
#include "package/PackageFormat.h"
#include "package/PackageReader.h"
#include "package/Fixtures.h"
#include "package/FlashProvisioning.h"
#include "package/PeExports.h"
#include "platform/SqliteRegistryStore.h"
#include "tools/ToolRunner.h"

namespace glimmer {
namespace {

using nlohmann::json;
using test::Pattern;
using test::ReadBytes;
using test::ScratchDir;
using test::Result;
using test::Tool;
using test::WriteBytes;
using test::WriteText;

// A manifest that sets every field to something other than its default.
json FullManifest(const ScratchDir& dir) {
  // The contents are filler, so what inspect reports about file types has to come from the
  // suffixes. The sizes all differ, which lets the test tell from a size alone that a section was
  // filled from the right file. A clip that cannot be played costs just a warning, as build is not
  // run with --strict on this manifest.
  WriteBytes(dir.File("a.jpg"), Pattern(3000, 1));
  WriteBytes(dir.File("b.png"), Pattern(2000, 2));
  WriteBytes(dir.File("c.mpeg"), Pattern(1500, 3));
  WriteBytes(dir.File("m.gif"), Pattern(300, 4));
  WriteBytes(dir.File("m2.bin"), Pattern(200, 5));
  WriteBytes(dir.File("t.wav"), Pattern(4000, 6));
  WriteBytes(dir.File("t2.mid"), Pattern(500, 7));
  WriteBytes(dir.File("bg.jpg"), Pattern(800, 8));
  WriteBytes(dir.File("p.bmp"), Pattern(100, 9));
  WriteBytes(dir.File("ban.bmp"), Pattern(120, 10));
  WriteBytes(dir.File("ctl.ocx"), Pattern(90, 11));
  WriteBytes(dir.File("stub"), test::FakeStub());
  // The accented letter and the euro sign are UTF-8 here and both exist in Windows-1252, so they
  // survive being stored and read back. The line break is CR LF and must stay so. Effect repeats 3
  // to show that order and duplicates are kept.
  json texts = {{"Title", "Caf\xC3\xA9 Show"},
                {"AboutText", "About\r\nline two \xE2\x82\xAC"},
                {"Website", "https://example.org/"},
                {"F1link", "https://example.org/f1"},
                {"Exitlink", "https://example.org/exit"},
                {"Bannerlink", "https://example.org/banner"},
                {"Reserved4", "r4"},
                {"Reserved15", ""},
                {"Effect", {3, 1, 116, 3}}};
  // The two colours use the two accepted spellings: a #RRGGBB string, which is reordered, and a
  // plain integer, which is taken as it is.
  json defaults = {{"Seconds", 17},          {"DisplayOrder", 2},       {"GradientStyle", 8},
                   {"BackgroundPictureMode", 1}, {"Stretch", 5},      {"EffectSpeed", 9},
                   {"BackgroundColor1", "#102030"}, {"BackgroundColor2", 0x00ABCDEF}};
  for (const char* flag : {"RandomColors", "RandomGradient", "RenewBackground", "Mute", "ShuffleMelody",
                           "DesktopStart", "FirstItemOnce", "PlayOneRandom", "HideGeneralTab", "HidePositionTab",
                           "HideEffectsTab", "HideSoundTab", "HideBehaviorTab"}) {
    defaults[flag] = true;
  }
  for (const char* flag : {"Loop", "ExitMouseMove", "ExitMouseButton", "ExitKeyboard", "ExitESC"}) defaults[flag] = false;
  json items = json::array();
  // Item 0 sets the caption fields and the display options. MaskIndex 1 needs the second mask
  // listed below; an index without a mask is a manifest error.
  items.push_back({{"file", "a.jpg"},
                   {"Text", "Caption \xC3\xA9"},
                   {"TextFont", "DejaVu Serif"},
                   {"TextPosition", 4},
                   {"TextColor", "#FF0000"},
                   {"TextMargin", 12},
                   {"TextBackColor", 255},
                   {"TextStyle", 6},
                   {"TextSize", 30},
                   {"TextTransparent", 1},
                   {"TextMultiLine", 1},
                   {"TextShadow", 1},
                   {"Duration", 9},
                   {"ItemStretch", 3},
                   {"MaskIndex", 1},
                   {"Filter", 2}});
  // Overrides the suffix taken from the file name and turns compression off. The negative duration
  // must come back unchanged. The third item gives nothing but its file, so its suffix is derived
  // from the name.
  items.push_back({{"file", "b.png"}, {"Ext", ".PNG"}, {"compress", false}, {"Duration", -2}});
  items.push_back({{"file", "c.mpeg"}});
  // stub and output are relative names, so a build from this manifest needs no further arguments
  // as long as it lies in the same scratch folder.
  return {{"stub", "stub"},
          {"output", "out.scr"},
          {"texts", texts},
          {"defaults", defaults},
          {"items", items},
          {"masks", {{{"file", "m.gif"}}, {{"file", "m2.bin"}, {"Format", 7}, {"compress", false}}}},
          {"music", {{{"file", "t.wav"}}, {{"file", "t2.mid"}, {"Ext", ".MID"}}}},
          {"background", "bg.jpg"},
          {"preview", "p.bmp"},
          {"banner", "ban.bmp"},
          {"flashControl", "ctl.ocx"}};
}

TEST(PackageTool, BuildThenInspectRoundTripsEveryField) {
  ScratchDir dir;
  const json m = FullManifest(dir);
  WriteText(dir.File("show.json"), m.dump(2));
  // Runs without -o and --stub, so the output path and the player come from the manifest.
  const Result build = Tool(dir, {"build", dir.File("show.json")});
  ASSERT_EQ(build.code, 0) << build.err;
  const Result inspect = Tool(dir, {"inspect", dir.File("out.scr"), "--json"});
  ASSERT_EQ(inspect.code, 0) << inspect.err;
  const json j = json::parse(inspect.out);

  // Walks the manifest's own keys, so a text added to FullManifest is checked here without another
  // line.
  for (const auto& [name, value] : m["texts"].items()) EXPECT_EQ(j["texts"][name], value) << name;
  // Reserved5 is not in the manifest; a text left out reads back as empty, not as missing.
  EXPECT_EQ(j["texts"]["Reserved5"], "");
  const json& t = j["trailer"];
  for (const auto& [name, value] : m["defaults"].items()) {
    if (name == "BackgroundColor1") {
      // For #102030 red is 10, green 20 and blue 30 in hex, which gives 0x00302010.
      EXPECT_EQ(t[name], 0x00302010) << name;  // #RRGGBB becomes 0x00BBGGRR
    } else {
      EXPECT_EQ(t[name], value) << name;
    }
  }
  EXPECT_EQ(t["BackgroundExt"], ".jpg");
  EXPECT_EQ(t["ImageCount"], 3);
  EXPECT_EQ(t["MaskCount"], 2);
  EXPECT_EQ(t["MusicCount"], 2);
  EXPECT_EQ(t["BackgroundSize"], 800);
  EXPECT_EQ(t["PreviewSize"], 100);
  EXPECT_EQ(t["BannerSize"], 120);
  EXPECT_EQ(t["FlashControlSize"], 90);
  // The package is everything behind the player, so its size is the whole file less the stub.
  EXPECT_EQ(t["PackageSize"], j["FileSize"].get<int64_t>() - static_cast<int64_t>(test::FakeStub().size()));

  ASSERT_EQ(j["images"].size(), 3u);
  for (const auto& [name, value] : m["items"][0].items()) {
    if (name == "file") continue;
    if (name == "TextColor") {
      // Pure red, #FF0000, ends up in the lowest byte. TextBackColor was given as a number and
      // goes through the plain comparison below.
      EXPECT_EQ(j["images"][0][name], 0x000000FF);
    } else {
      EXPECT_EQ(j["images"][0][name], value) << name;
    }
  }
  EXPECT_EQ(j["images"][0]["Ext"], ".jpg");
  EXPECT_EQ(j["images"][0]["Kind"], "picture");
  EXPECT_EQ(j["images"][0]["Size"], 3000);
  // A positive CompressedSize means the data is compressed; 0 marks data stored as it is, as for
  // item 1 with compress set to false.
  EXPECT_GT(j["images"][0]["CompressedSize"], 0);
  EXPECT_EQ(j["images"][1]["Ext"], ".PNG");
  EXPECT_EQ(j["images"][1]["CompressedSize"], 0);
  EXPECT_EQ(j["images"][1]["Duration"], -2);
  // -1 is what an item gets for ItemStretch and MaskIndex when the manifest leaves them out.
  EXPECT_EQ(j["images"][1]["ItemStretch"], -1);
  EXPECT_EQ(j["images"][1]["MaskIndex"], -1);
  EXPECT_EQ(j["images"][2]["Ext"], ".mpeg");
  EXPECT_EQ(j["images"][2]["Kind"], "video");
  // A mask without a Format gets 2 here, while the second one keeps the 7 from the manifest.
  EXPECT_EQ(j["masks"][0]["Format"], 2);
  EXPECT_EQ(j["masks"][1]["Format"], 7);
  EXPECT_EQ(j["masks"][1]["CompressedSize"], 0);
  EXPECT_EQ(j["music"][0]["Ext"], ".wav");
  EXPECT_EQ(j["music"][1]["Ext"], ".MID");
  EXPECT_EQ(j["music"][1]["Size"], 500);

  // extract gives back every input byte for byte.
  const Result extract = Tool(dir, {"extract", dir.File("out.scr"), dir.File("x")});
  ASSERT_EQ(extract.code, 0) << extract.err;
  // The output names come from what the package stores, not from the input names: the suffix case
  // of .PNG and .MID is kept, and the second mask becomes .gif although it was read from m2.bin.
  const std::pair<const char*, const char*> files[] = {
      {"item-000.jpg", "a.jpg"},   {"item-001.PNG", "b.png"},      {"item-002.mpeg", "c.mpeg"},
      {"mask-000.gif", "m.gif"},   {"mask-001.gif", "m2.bin"},     {"music-000.wav", "t.wav"},
      {"music-001.MID", "t2.mid"}, {"background.jpg", "bg.jpg"},   {"preview.bmp", "p.bmp"},
      {"banner.bmp", "ban.bmp"},   {"flash-control.ocx", "ctl.ocx"},
  };
  for (const auto& [out, in] : files) {
    EXPECT_EQ(ReadBytes(dir.File(std::string("x/") + out)), ReadBytes(dir.File(in))) << out;
  }
}

TEST(PackageTool, StoreLeavesEveryItemUncompressed) {
  ScratchDir dir;
  WriteText(dir.File("show.json"), FullManifest(dir).dump());
  // -o takes precedence over the output named in the manifest, so the saver is read from s.scr
  // below.
  ASSERT_EQ(Tool(dir, {"build", dir.File("show.json"), "--store", "-o", dir.File("s.scr")}).code, 0);
  const Package p = ReadPackage(dir.File("s.scr"));
  // The manifest turns compression off for two entries only, so zeros throughout show that --store
  // covers the rest.
  for (const auto& e : p.Images) EXPECT_EQ(e.CompressedSize, 0);
  for (const auto& e : p.Masks) EXPECT_EQ(e.CompressedSize, 0);
  for (const auto& e : p.Music) EXPECT_EQ(e.CompressedSize, 0);
  EXPECT_GT(p.Trailer.BackgroundCompressedSize, 0);  // always a zlib stream
}

TEST(PackageTool, BuildsFromAFolderWithFlags) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("pics"));
  // 2.png is written before 1.jpg, yet the items must come out in order of name. clip.swf counts
  // as an item, song.mp3 goes to the music, and notes.txt is left out.
  WriteBytes(dir.File("pics/2.png"), Pattern(100, 1));
  WriteBytes(dir.File("pics/1.jpg"), Pattern(100, 2));
  WriteBytes(dir.File("pics/clip.swf"), Pattern(100, 3));
  WriteBytes(dir.File("pics/notes.txt"), Pattern(100, 4));
  WriteBytes(dir.File("pics/song.mp3"), Pattern(100, 5));
  WriteBytes(dir.File("stub"), test::FakeStub());
  const Result r = Tool(dir, {"build", dir.File("pics"), "-o", dir.File("f.scr"), "--stub", dir.File("stub"),
                              "--title", "Folder Show", "--seconds", "12", "--order", "mixed", "--stretch", "4",
                              "--effects", "1,5,116"});
  ASSERT_EQ(r.code, 0) << r.err;
  const Package p = ReadPackage(dir.File("f.scr"));
  ASSERT_EQ(p.Images.size(), 3u);
  EXPECT_EQ(p.Images[0].Ext.Text(), ".jpg");
  EXPECT_EQ(p.Images[1].Ext.Text(), ".png");
  EXPECT_EQ(p.Images[2].Ext.Text(), ".swf");
  ASSERT_EQ(p.Music.size(), 1u);
  EXPECT_EQ(p.Title(), "Folder Show");
  EXPECT_EQ(p.Trailer.Seconds, 12);
  // "mixed" on the command line is stored as 2.
  EXPECT_EQ(p.Trailer.DisplayOrder, 2);
  EXPECT_EQ(p.Trailer.Stretch, 4);
  // Each effect number becomes one byte of the text: 1, 5 and 116, which is 74 in hex.
  EXPECT_EQ(p.Effect(), "\x01\x05\x74");
}

// What phones, cameras and the web make: their clips become video items and
// their tunes music items; a file the player has no use for is named in a
// warning, not dropped without a word.
TEST(PackageTool, AFolderTakesPhoneClipsAndTunesAndNamesWhatItSkips) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("phone"));
  // Some suffixes are in capitals because the kind of a file must not depend on the case of its
  // suffix.
  const std::vector<std::string> clips = {".mp4", ".m4v", ".MOV", ".mkv", ".webm", ".ogv"};
  const std::vector<std::string> tunes = {".flac", ".opus", ".m4a", ".AAC", ".oga"};
  for (size_t i = 0; i < clips.size(); ++i) WriteBytes(dir.File("phone/clip" + std::to_string(i) + clips[i]), Pattern(100, 1));
  for (size_t i = 0; i < tunes.size(); ++i) WriteBytes(dir.File("phone/tune" + std::to_string(i) + tunes[i]), Pattern(100, 2));
  WriteBytes(dir.File("phone/notes.txt"), Pattern(100, 3));
  WriteBytes(dir.File("phone/Thumbs.db"), Pattern(100, 4));
  WriteBytes(dir.File("stub"), test::FakeStub());
  const Result r = Tool(dir, {"build", dir.File("phone"), "-o", dir.File("f.scr"), "--stub", dir.File("stub")});
  ASSERT_EQ(r.code, 0) << r.err;
  const Package p = ReadPackage(dir.File("f.scr"));
  ASSERT_EQ(p.Images.size(), clips.size());
  // The suffix is read back from the package and classified again, so this also covers that the
  // stored suffix still marks a video.
  for (const ImageEntry& e : p.Images) EXPECT_EQ(KindOfExt(e.Ext.Text()), ItemKind::Video) << e.Ext.Text();
  EXPECT_EQ(p.Music.size(), tunes.size());
  for (const char* skipped : {"notes.txt", "Thumbs.db"}) {
    EXPECT_NE(r.err.find(std::string(skipped) + ": not a picture, movie, video or music file the player plays; skipped"),
              std::string::npos)
        << r.err;
  }
  // Six clips and five tunes; the two skipped files do not enter the counts.
  EXPECT_NE(r.out.find("6 items, 0 masks, 5 music items"), std::string::npos) << r.out;
  // With --strict a skipped file is an error: nothing is written.
  const Result strict =
      Tool(dir, {"build", dir.File("phone"), "-o", dir.File("g.scr"), "--stub", dir.File("stub"), "--strict"});
  EXPECT_EQ(strict.code, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("g.scr")));
}

TEST(PackageTool, DemoBuildsAndReads) {
  ScratchDir dir;
  WriteBytes(dir.File("stub"), test::FakeStub());
  // --demo takes the place of a manifest or folder, so only the output and the player are given.
  const Result r = Tool(dir, {"build", "--demo", "-o", dir.File("demo.scr"), "--stub", dir.File("stub")});
  ASSERT_EQ(r.code, 0) << r.err;
  const Package p = ReadPackage(dir.File("demo.scr"));
  EXPECT_GE(p.Images.size(), 4u);
  EXPECT_EQ(p.Masks.size(), 1u);
  EXPECT_EQ(p.Music.size(), 1u);
  EXPECT_GT(p.Trailer.PreviewSize, 0);
  EXPECT_FALSE(p.Title().empty());
  // A set, because the checks ask only which formats occur, not how often or in what order.
  std::set<std::string> exts;
  for (const auto& e : p.Images) exts.insert(e.Ext.Text());
  EXPECT_TRUE(exts.count(".jpg") && exts.count(".png") && exts.count(".gif") && exts.count(".bmp"));
  EXPECT_TRUE(exts.count(".avi")) << "the demo has a video clip";
}

// The tool says what is wrong (field and offset), not the player's dialog
// text, and keeps exit status 2.
#ifdef GLIMMER_PLAYER_EXE
// The player a saver is a copy of carries no debug data, whatever the build
// type, so a saver is its package plus the bare program. strip, as packaging
// tools run it, takes the package away; inspect and extract then say so.
TEST(PackageTool, SaversAreSmallAndAStrippedOneSaysItLostItsPackage) {
  ScratchDir dir;
  const std::string saver = dir.File("demo.scr");
  // Uses the real player as the stub, unlike the other tests, because strip needs a genuine
  // executable to work on.
  ASSERT_EQ(Tool(dir, {"build", "--demo", "-o", saver, "--stub", GLIMMER_PLAYER_EXE}).code, 0);
  const auto player = ReadBytes(GLIMMER_PLAYER_EXE);
#ifndef GLIMMER_SANITIZED_BUILD
  // 3u << 20 is 3 MiB. A sanitized build is far larger by nature, so the limit is not applied
  // there.
  EXPECT_LT(player.size(), 3u << 20) << "the player carries debug data";
#endif
  const auto bytes = ReadBytes(saver);
  ASSERT_GT(bytes.size(), player.size());
  // The saver has to begin with the player unchanged; the package is simply appended to it.
  EXPECT_TRUE(std::equal(player.begin(), player.end(), bytes.begin()));

  const std::string stripped = dir.File("stripped.scr");
  // strip edits its argument in place, so it gets a copy and the good saver stays as it was.
  WriteBytes(stripped, bytes);
  ASSERT_EQ(test::Run(dir, "strip", {stripped}).code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"inspect", stripped}, {"extract", stripped, dir.File("out")}}) {
    const Result r = Tool(dir, args);
    EXPECT_EQ(r.code, 2) << args[0];
    // The hint in brackets must come from both commands, as each of them opens the package on its
    // own.
    EXPECT_NE(r.err.find(": broken package: the package was cut off (stripped?)"), std::string::npos)
        << args[0] << ": " << r.err;
  }
  // A saver cut short elsewhere is still a broken package, with the reason.
  WriteBytes(stripped, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1000));
  // Here just the last 1000 bytes are missing, so the file is longer than the bare program and the
  // message must not blame strip.
  const Result cut = Tool(dir, {"inspect", stripped});
  EXPECT_EQ(cut.code, 2);
  EXPECT_EQ(cut.err.find("stripped?"), std::string::npos) << cut.err;
}
#endif

TEST(PackageTool, BrokenPackagesExitTwoNamingTheFieldAndOffset) {
  ScratchDir dir;
  WriteText(dir.File("show.json"), FullManifest(dir).dump());
  ASSERT_EQ(Tool(dir, {"build", dir.File("show.json"), "-o", dir.File("good.scr")}).code, 0);
  const auto good = ReadBytes(dir.File("good.scr"));
  // Errors give offsets from the start of the file, and the trailer begins kTailSize bytes before
  // its end. The package mark follows it and closes the file.
  const std::string trailerAt = "in the trailer at offset " + std::to_string(good.size() - kTailSize);
  // Builds a saver with one wrong field: copies the good file, decodes its trailer, lets the
  // caller change it and writes the encoding back to the same place. All other bytes, the mark
  // included, stay valid, so the error can only come from the changed field.
  auto withTrailer = [&](auto change) {
    auto f = good;
    PackageTrailer t =
        DecodeTrailer(std::span<const uint8_t, kTrailerSize>(f.data() + f.size() - kTailSize, kTrailerSize));
    change(t);
    auto enc = EncodeTrailer(t);
    std::copy(enc.begin(), enc.end(), f.end() - kTailSize);
    return f;
  };
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string detail;
  };
  // Each case breaks one thing, and its detail is the wording expected in the message. With the
  // head cut off, 200 bytes remain and the trailer starts at 26, because the tail takes 174; the
  // trailer is whole but claims more bytes than the file has. The largest count times 576 bytes is
  // 1236950580672, far beyond 32 bits, so the size check must not be computed in 32-bit numbers.
  const std::vector<Case> cases = {
      {"bare executable", test::FakeStub(), "file too short for a package"},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 100), "no package mark \"Glimmerbox\" at offset"},
      {"head cut off", std::vector<uint8_t>(good.begin() + static_cast<long>(good.size() - 200), good.end()),
       "PackageSize in the trailer at offset 26 is larger than the file (200 bytes)"},
      {"wrong mark",
       [&] {
         auto f = good;
         // The mark is the last thing in the file, so changing the final byte damages it and
         // nothing else.
         f.back() = 'X';
         return f;
       }(),
       "no package mark \"Glimmerbox\" at offset " + std::to_string(good.size() - kPackageMarkSize)},
      {"negative size", withTrailer([](PackageTrailer& t) { t.PreviewSize = -1; }),
       "PreviewSize " + trailerAt + " is negative: -1"},
      {"oversized size", withTrailer([&](PackageTrailer& t) { t.ImageSectionSize = kMax; }),
       "the section sizes " + trailerAt + " put ExtraData at offset"},
      {"negative PackageSize", withTrailer([](PackageTrailer& t) { t.PackageSize = -100; }),
       "PackageSize " + trailerAt + " is negative: -100"},
      {"oversized PackageSize", withTrailer([&](PackageTrailer& t) { t.PackageSize = kMax; }),
       "PackageSize " + trailerAt + " is larger than the file"},
      {"negative count", withTrailer([](PackageTrailer& t) { t.MaskCount = -1; }),
       "MaskCount " + trailerAt + " is negative: -1"},
      {"count 2^31-1", withTrailer([&](PackageTrailer& t) { t.ImageCount = kMax; }),
       "ImageCount " + trailerAt + " is 2147483647: 2147483647 records of 576 bytes at offset"},
      {"music count 2^31-1", withTrailer([&](PackageTrailer& t) { t.MusicCount = kMax; }),
       "MusicCount " + trailerAt + " is 2147483647"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File("bad.scr"), c.bytes);
    const Result r = Tool(dir, {"inspect", dir.File("bad.scr")});
    EXPECT_EQ(r.code, 2) << c.name;
    // rfind with position 0 asks that the message starts with this text, so nothing may be printed
    // before it.
    EXPECT_EQ(r.err.rfind("glimmerbox inspect: " + dir.File("bad.scr") + ": broken package: ", 0), 0u)
        << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.detail), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find_first_of("\r"), std::string::npos) << c.name;
    EXPECT_EQ(r.err.find("Windows error"), std::string::npos) << c.name;
    // Nothing may reach standard output before the package has been found valid, or a script would
    // read half a listing.
    EXPECT_TRUE(r.out.empty()) << c.name;
    EXPECT_EQ(Tool(dir, {"inspect", "--json", dir.File("bad.scr")}).code, 2) << c.name;
    const Result x = Tool(dir, {"extract", dir.File("bad.scr"), dir.File("bad-out")});
    EXPECT_EQ(x.code, 2) << c.name;
    // Stricter than for inspect above: here the detail must follow the prefix directly.
    EXPECT_NE(x.err.find("glimmerbox extract: " + dir.File("bad.scr") + ": broken package: " + c.detail),
              std::string::npos)
        << c.name << ": " << x.err;
  }
  // A file that cannot be opened gives status 1; status 2 is kept for files that were read and
  // found broken.
  const Result missing = Tool(dir, {"inspect", dir.File("nothing.scr")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("nothing.scr"), std::string::npos);
}

TEST(PackageTool, ManifestErrorsNameTheManifestAndTheField) {
  ScratchDir dir;
  WriteBytes(dir.File("stub"), test::FakeStub());
  WriteBytes(dir.File("a.jpg"), Pattern(10, 1));
  struct Case {
    const char* name;
    std::string manifest;
    std::string expected;  // part of stderr after "<manifest>: "
  };
  const Case cases[] = {
      {"missing file", R"({"items": [{"file": "a.jpg"}, {"file": "gone.jpg"}]})", "items[1].file: cannot open"},
      {"no file field", R"({"items": [{"Text": "x"}]})", "items[0].file: missing"},
      {"wrong type", R"({"items": [{"file": "a.jpg", "Duration": "long"}]})", "items[0].Duration: expected an integer"},
      {"unknown field", R"({"items": [{"file": "a.jpg", "Caption": "x"}]})", "items[0].Caption: unknown field"},
      {"bad colour", R"({"defaults": {"BackgroundColor1": "red"}})", "defaults.BackgroundColor1: expected a colour"},
      {"stretch out of range", R"({"defaults": {"Stretch": 9}})", "defaults.Stretch: must be in 0..5"},
      {"speed out of range", R"({"defaults": {"EffectSpeed": 0}})", "defaults.EffectSpeed: must be in 1..10"},
      {"filter out of range", R"({"items": [{"file": "a.jpg", "Filter": 3}]})", "items[0].Filter: must be in 0..2"},
      {"bad effect", R"({"texts": {"Effect": [1, 117]}})", "texts.Effect[1]: must be in 1..116"},
      {"no such mask", R"({"items": [{"file": "a.jpg", "MaskIndex": 0}]})", "items[0].MaskIndex: there is no mask 0"},
      {"text outside the code page", R"({"texts": {"Title": "\u4e2d"}})", "texts.Title: text has characters"},
      {"long caption", "{\"items\": [{\"file\": \"a.jpg\", \"Text\": \"" + std::string(252, 'x') + "\"}]}",
       "items[0].Text: longer than 251"},
      {"not JSON", "{items: }", "not valid JSON"},
      {"number past a double", R"({"defaults": {"Seconds": 8e9999}})", "not valid JSON"},
      {"number past int64", R"({"items": [{"file": "a.jpg", "Duration": 18446744073709551615}]})",
       "items[0].Duration: must be in"},
  };
  for (const auto& c : cases) {
    WriteText(dir.File("bad.json"), c.manifest);
    const Result r = Tool(dir, {"build", dir.File("bad.json"), "--stub", dir.File("stub")});
    EXPECT_EQ(r.code, 1) << c.name;
    // The path of the manifest comes directly before the field, so the user sees both the file and
    // the place in it.
    EXPECT_NE(r.err.find(dir.File("bad.json") + ": " + c.expected), std::string::npos) << c.name << ": " << r.err;
  }
  // A player that cannot be found is a failure with status 1, not a usage error, and the message
  // names the path.
  const Result noStub = Tool(dir, {"build", "--demo", "-o", dir.File("d.scr"), "--stub", dir.File("none")});
  EXPECT_EQ(noStub.code, 1);
  EXPECT_NE(noStub.err.find("none"), std::string::npos);
  const Result noManifest = Tool(dir, {"build", dir.File("absent.json")});
  EXPECT_EQ(noManifest.code, 1);
  EXPECT_NE(noManifest.err.find("absent.json"), std::string::npos);
}

TEST(PackageTool, EachCommandHasHelp) {
  ScratchDir dir;
  for (const char* cmd : {"build", "inspect", "extract"}) {
    const Result r = Tool(dir, {cmd, "--help"});
    EXPECT_EQ(r.code, 0) << cmd;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << cmd;
  }
  // What a manifest may and may not point at, and the new flags.
  const Result build = Tool(dir, {"build", "--help"});
  for (const char* text : {"must stay inside that folder", "-o and --stub on the command line may point anywhere",
                           "must be a Glimmerbox player", "--force", "--strict"}) {
    EXPECT_NE(build.out.find(text), std::string::npos) << text;
  }
  // Too few arguments give status 64, which tells a wrong call apart from a failed job (1) and a
  // broken package (2).
  EXPECT_EQ(Tool(dir, {"inspect"}).code, 64);
  EXPECT_EQ(Tool(dir, {"extract", "one"}).code, 64);
  EXPECT_EQ(Tool(dir, {"build"}).code, 64);
}

// A saver of the sample content with item 0 replaced (and its entry
// rewritten by hand when declaredSize is given).
std::vector<uint8_t> SaverWithItem(const std::string& path, std::vector<uint8_t> data, std::string ext = ".jpg",
                                   int64_t declaredSize = -1) {
  PackageContent c = test::SampleContent();
  c.Images[0].Data = std::move(data);
  c.Images[0].Entry.Ext = ExtField::Of(ext);
  std::vector<uint8_t> file = test::WriteSaverFile(path, c);
  // A negative declaredSize means that the entry stays as the writer made it.
  if (declaredSize >= 0) {
    // The entry is read back from the written file because the writer fills in fields such as the
    // sizes; the one in c would not match the bytes on disk.
    const Package p = ReadPackage(path);
    const auto entry = EncodeImageEntry(p.Images[0]);
    ImageEntry changed = p.Images[0];
    changed.Size = static_cast<int32_t>(declaredSize);
    const auto hostile = EncodeImageEntry(changed);
    // Finds the encoded entry in the file and overwrites it with one of the same length that
    // differs in Size only. The data behind it is untouched, so the entry now claims a size its
    // data does not have.
    auto at = std::search(file.begin(), file.end(), entry.begin(), entry.end());
    EXPECT_NE(at, file.end());
    std::copy(hostile.begin(), hostile.end(), at);
    // The changed bytes go back to disk as well, since the tool reads the file at path and not the
    // returned vector.
    WriteBytes(path, file);
  }
  return file;
}

size_t Entries(const std::string& folder) {
  // Counts hidden names too, so a temporary file left behind changes the result. It does not look
  // into subfolders.
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Entries planted in an existing DIR are never written through: nothing is
// written while one is in the way, --force replaces regular files only, and
// a new DIR is private.
TEST(PackageTool, ExtractNeverWritesThroughWhatIsInTheWay) {
  ScratchDir dir;
  SaverWithItem(dir.File("s.scr"), Pattern(5000, 1));
  // Neither new nor out exists yet, so extract has to create the parent folder as well.
  const Result fresh = Tool(dir, {"extract", dir.File("s.scr"), dir.File("new/out")});
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("new/out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::filesystem::create_directory(dir.File("out"));
  WriteBytes(dir.File("victim"), {7, 7});
  // The link carries the very name that item 0 will get, so a plain open for writing would go
  // through it and change victim.
  std::filesystem::create_symlink(dir.File("victim"), dir.File("out/item-000.jpg"));
  for (bool force : {false, true}) {
    std::vector<std::string> args = {"extract", dir.File("s.scr"), dir.File("out")};
    // Puts the option right behind the command name, in front of the two paths.
    if (force) args.insert(args.begin() + 1, "--force");
    const Result r = Tool(dir, args);
    EXPECT_EQ(r.code, 1) << force;
    EXPECT_NE(r.err.find("item-000.jpg"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("victim")), (std::vector<uint8_t>{7, 7}));
    // Only the planted link is there: the other items, whose names were free, were not written
    // either. So the names must be checked before the first write.
    EXPECT_EQ(Entries(dir.File("out")), 1u) << force;
  }
  std::filesystem::remove(dir.File("out/item-000.jpg"));
  // Now a regular file is in the way. It is kept without --force and replaced with it, while the
  // link above was refused in both cases.
  WriteBytes(dir.File("out/item-000.jpg"), {1});
  EXPECT_EQ(Tool(dir, {"extract", dir.File("s.scr"), dir.File("out")}).code, 1);
  EXPECT_EQ(ReadBytes(dir.File("out/item-000.jpg")), (std::vector<uint8_t>{1}));
  const Result forced = Tool(dir, {"extract", "--force", dir.File("s.scr"), dir.File("out")});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(ReadBytes(dir.File("out/item-000.jpg")), Pattern(5000, 1));
}

// Items that cannot be written completely leave no file, and the message
// says why: over --max-item-size (default 512 MiB), damaged data, no space.
TEST(PackageTool, ExtractLeavesNoPartialFileAndSaysWhy) {
  ScratchDir dir;
  const std::vector<uint8_t> zeros(4 << 20, 0);  // 4 MiB inflated from a few KiB
  SaverWithItem(dir.File("bomb.scr"), zeros);
  // The entry claims 0x7FFFFFFF bytes for 5000 bytes of data, so the refusal must rest on the
  // declared size alone.
  SaverWithItem(dir.File("claim.scr"), Pattern(5000, 2), ".jpg", 0x7FFFFFFF);
  // 200000 bytes do not fit under the file size limit of 128 << 10, or 131072, used below. The
  // write therefore fails partway, and the part already written has to be cleaned up.
  SaverWithItem(dir.File("big.scr"), Pattern(200000, 3));
  const struct {
    const char* name;
    std::string saver;
    std::vector<std::string> options;
    test::Limits limits;
    std::string reason;
  } cases[] = {
      {"over --max-item-size", dir.File("bomb.scr"), {"--max-item-size", "1M"}, {},
       "declared size of 4194304 bytes is over the limit of 1048576 bytes (--max-item-size)"},
      {"over the default limit", dir.File("claim.scr"), {}, {}, "over the limit of 536870912 bytes"},
      {"no space left", dir.File("big.scr"), {}, {.FileSize = 128 << 10}, "File too large"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = dir.File("out" + std::to_string(++n));
    std::vector<std::string> args = {"extract"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {c.saver, out});
    const Result r = Tool(dir, args, c.limits);
    // The status is 1 although other items were extracted, so a caller learns that the result is
    // not complete.
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_NE(r.err.find("item-000.jpg: not written: "), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/item-000.jpg")) << c.name;
    // One failed item does not stop the others: the next one must be there in full.
    EXPECT_EQ(ReadBytes(out + "/item-001.PNG"), test::SampleContent().Images[1].Data) << c.name;
    for (const auto& e : std::filesystem::directory_iterator(out)) {
      EXPECT_NE(e.path().filename().string()[0], '.') << c.name << ": " << e.path();  // no temporary left
    }
  }
  // The limit is inclusive: 4M is 4194304, exactly the size of the item. This also covers the form
  // of the option with an equals sign.
  const Result ok = Tool(dir, {"extract", "--max-item-size=4M", dir.File("bomb.scr"), dir.File("whole")});
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(std::filesystem::file_size(dir.File("whole/item-000.jpg")), zeros.size());
  // A size that is not a number is a usage error, found before anything is extracted.
  EXPECT_EQ(Tool(dir, {"extract", "--max-item-size", "lots", dir.File("bomb.scr"), dir.File("x")}).code, 64);
}

// Extensions with control bytes or anything outside [A-Za-z0-9._-] become
// .bin in the extracted names.
TEST(PackageTool, ExtractNamesOnlyPlainExtensions) {
  ScratchDir dir;
  // The first three hold an escape sequence, a line break and a blank. The last two show that
  // further dots, dashes, underscores and digits are allowed and are kept as they are.
  const struct {
    std::string ext;
    std::string name;
  } cases[] = {{"\x1b[2J", "item-000.bin"}, {".a\nb", "item-000.bin"}, {".j pg", "item-000.bin"},
               {".a.b", "item-000.a.b"}, {".t-_9", "item-000.t-_9"}};
  int n = 0;
  for (const auto& c : cases) {
    SaverWithItem(dir.File("s.scr"), Pattern(100, 4), c.ext);
    // A new folder for each round, because extract refuses to write over the files of the round
    // before.
    const std::string out = dir.File("e" + std::to_string(++n));
    const Result r = Tool(dir, {"extract", dir.File("s.scr"), out});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out + "/" + c.name)) << c.name;
    // The raw escape byte must not reach the terminal through a message either.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  }
}

// A FIFO (or any file that is not regular) is refused at once; opening it
// must not wait for a writer.
TEST(PackageTool, InspectAndExtractRefuseAFifoWithoutBlocking) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"inspect", dir.File("fifo")}, {"extract", dir.File("fifo"), dir.File("x")}}) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The
    // timeout ends such a run, so the test fails instead of hanging.
    const Result r = Tool(dir, args, {.TimeoutSeconds = 20});
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  }
}

// The registration tool of the Flash stand-in: reads the file, never runs it.
TEST(Regsvr32Tool, RegistersOnlyALibraryExportingTheEntryPoint) {
  ScratchDir dir;
  const std::string config = dir.File("config");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the text that getenv returned. Afterwards old
  // serves only to tell whether the variable was set at all.
  const std::string saved = old != nullptr ? old : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  WriteBytes(dir.File("SWFLASH.OCX"), BuildPeLibrary({"DllGetClassObject", "DllRegisterServer"}));
  // A well-formed library that lacks DllRegisterServer, so it gets past loading and fails at the
  // entry point.
  WriteBytes(dir.File("plain.ocx"), BuildPeLibrary({"DllGetClassObject"}));
  WriteBytes(dir.File("text.ocx"), test::Bytes("MZ but nothing more"));
  // Status 3 stands for a file that is missing or not a library, 4 for a library without the entry
  // point, and 64 for a call without a file or with an unknown option.
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {{{"regsvr32", "/s", dir.File("text.ocx")}, 3},
               {{"regsvr32", "/s", dir.File("missing.ocx")}, 3},
               {{"regsvr32", "/s", dir.File("plain.ocx")}, 4},
               {{"regsvr32", "/s"}, 64},
               {{"regsvr32", "/x", dir.File("SWFLASH.OCX")}, 64}};
  for (const Case& c : cases) EXPECT_EQ(Tool(dir, c.args).code, c.code) << c.args.back();
  // Runs before the first valid registration. && stops at a missing file, so the store is opened
  // only if an earlier run created it.
  EXPECT_FALSE(std::filesystem::exists(config + "/glimmerbox/registry.sqlite") &&
               SqliteRegistryStore(config + "/glimmerbox/registry.sqlite").ReadString(kFlashClassKey, ""));
  const Result silent = Tool(dir, {"regsvr32", "/s", dir.File("SWFLASH.OCX")});
  EXPECT_EQ(silent.code, 0) << silent.err;
  // /s suppresses the success message; the same call without it prints the line checked below.
  EXPECT_EQ(silent.out, "");
  const Result loud = Tool(dir, {"regsvr32", dir.File("SWFLASH.OCX")});
  EXPECT_EQ(loud.out, "DllRegisterServer in " + dir.File("SWFLASH.OCX") + " succeeded.\n");
  // The value stored under the class key is the path exactly as it was given on the command line.
  EXPECT_EQ(SqliteRegistryStore(config + "/glimmerbox/registry.sqlite").ReadString(kFlashClassKey, ""),
            dir.File("SWFLASH.OCX"));
  // Puts the variable back for the tests that run later in this process; unset and empty are
  // different states. The checks above are EXPECTs, which do not return early, so this point is
  // reached even when one of them fails.
  if (old != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace glimmer
