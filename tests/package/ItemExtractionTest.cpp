#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Fixtures.h"
#include "package/ItemExtraction.h"
#include "package/Trace.h"

namespace glimmer {
namespace {

using test::Pattern;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

namespace fs = std::filesystem;

// Records the trace while alive.
class TraceRecorder {
 public:
  TraceRecorder() {
    previous_ = SetTraceHook([this](std::string_view t) { texts.emplace_back(t); });
  }
  ~TraceRecorder() { SetTraceHook(std::move(previous_)); }
  std::vector<std::string> texts;

 private:
  TraceHook previous_;
};

TEST(ItemExtraction, StoredCopyIsMadeOf512KiBBlocks) {
  EXPECT_EQ(StoredCopyBlocks(1048577), (std::vector<int64_t>{524288, 524288, 1}));
  EXPECT_EQ(StoredCopyBlocks(524288), (std::vector<int64_t>{524288}));
  EXPECT_EQ(StoredCopyBlocks(1), (std::vector<int64_t>{1}));
  EXPECT_TRUE(StoredCopyBlocks(0).empty());
}

TEST(ItemExtraction, CopiesAStoredItemOfThreeBlocks) {
  ScratchDir dir;
  const auto data = Pattern(1048577, 9);
  std::vector<uint8_t> file = Pattern(1000, 1);
  file.insert(file.end(), data.begin(), data.end());
  file.resize(file.size() + 50, 0xEE);
  WriteBytes(dir.File("saver"), file);
  TraceRecorder trace;
  EXPECT_TRUE(ExtractItem(dir.File("saver"), dir.File("out"), false, 1048577, 0, 1000));
  EXPECT_EQ(ReadBytes(dir.File("out")), data);
  EXPECT_EQ(trace.texts, std::vector<std::string>{"Loading from file, Position=1000, Size=1048577"});
}

TEST(ItemExtraction, AStoredCopyCutShortKeepsTheWholeBlocksCopied) {
  ScratchDir dir;
  const auto data = Pattern(1048576, 3);
  WriteBytes(dir.File("saver"), data);
  EXPECT_FALSE(ExtractItem(dir.File("saver"), dir.File("out"), false, 1048577, 0, 0));
  EXPECT_EQ(ReadBytes(dir.File("out")).size(), 1048576u);
  // Past the end: the destination is created but stays empty.
  EXPECT_FALSE(ExtractItem(dir.File("saver"), dir.File("out2"), false, 10, 0, 2000000));
  EXPECT_TRUE(fs::exists(dir.File("out2")));
  EXPECT_EQ(fs::file_size(dir.File("out2")), 0u);
  // A source that cannot be opened creates nothing.
  EXPECT_FALSE(ExtractItem(dir.File("missing"), dir.File("out3"), false, 10, 0, 0));
  EXPECT_FALSE(fs::exists(dir.File("out3")));
}

struct Inflation {
  const char* name;
  size_t produced;  // bytes the stream inflates to
  int64_t size;     // the Size asked for
  size_t expected;
};

TEST(ItemExtraction, InflationStopsAtSizeOrAtTheStreamEnd) {
  const Inflation cases[] = {
      {"shorter than Size", 1000, 5000, 1000},
      {"longer than Size", 300000, 70000, 70000},
      {"exactly Size", 4096, 4096, 4096},
      {"Size 0", 100, 0, 0},
      {"large stream", 3000000, 3000000, 3000000},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto raw = Pattern(c.produced, 5);
    const auto packed = DeflateBytes(raw);
    std::vector<uint8_t> file(77, 'x');
    file.insert(file.end(), packed.begin(), packed.end());
    WriteBytes(dir.File("saver"), file);
    TraceRecorder trace;
    EXPECT_TRUE(ExtractItem(dir.File("saver"), dir.File("out"), true, c.size,
                            static_cast<int64_t>(packed.size()), 77))
        << c.name;
    const auto out = ReadBytes(dir.File("out"));
    ASSERT_EQ(out.size(), c.expected) << c.name;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), raw.begin())) << c.name;
    EXPECT_EQ(trace.texts, std::vector<std::string>{"Loading from compressed stream, Position=77, Size=" +
                                                    std::to_string(packed.size()) +
                                                    ", UncompressedSize=" + std::to_string(c.size)})
        << c.name;
  }
}

TEST(ItemExtraction, DamagedStreamsLeaveNoNewFile) {
  const auto raw = Pattern(20000, 8);
  const auto good = DeflateBytes(raw);
  struct Damage {
    const char* name;
    std::vector<uint8_t> stream;
    int64_t compressedSize;
  };
  auto flipped = good;
  for (size_t i = 10; i < 30; ++i) flipped[i] ^= 0x5A;
  auto badHeader = good;
  badHeader[0] = 0x12;
  auto badCheck = good;
  badCheck.back() ^= 1;  // Adler-32 of the whole stream
  std::vector<uint8_t> half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  const Damage cases[] = {
      {"flipped bytes", flipped, static_cast<int64_t>(flipped.size())},
      {"bad header", badHeader, static_cast<int64_t>(badHeader.size())},
      {"bad Adler-32", badCheck, static_cast<int64_t>(badCheck.size())},
      {"truncated", half, static_cast<int64_t>(half.size())},
      {"CompressedSize past the end", good, static_cast<int64_t>(good.size()) + 1},
      {"CompressedSize 2^31-1", good, 0x7FFFFFFF},
      {"negative CompressedSize", good, -1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteBytes(dir.File("saver"), c.stream);
    TraceRecorder trace;
    EXPECT_FALSE(ExtractItem(dir.File("saver"), dir.File("new"), true, 20000, c.compressedSize, 0)) << c.name;
    EXPECT_FALSE(fs::exists(dir.File("new"))) << c.name;
    ASSERT_EQ(trace.texts.size(), 2u) << c.name;
    EXPECT_EQ(trace.texts[1], "Baga :(") << c.name;
    // An older file of the same name stays as it was.
    WriteBytes(dir.File("old"), {1, 2, 3});
    ExtractItem(dir.File("saver"), dir.File("old"), true, 20000, c.compressedSize, 0);
    EXPECT_EQ(ReadBytes(dir.File("old")), (std::vector<uint8_t>{1, 2, 3})) << c.name;
  }
}

TEST(ItemExtraction, InflationMemoryFollowsTheOutputNotTheClaimedSize) {
  const auto raw = Pattern(10, 1);
  const auto packed = DeflateBytes(raw);
  auto out = InflateCapped(packed, 0x7FFFFFFF);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, raw);
  EXPECT_LE(out->capacity(), 64u * 1024u);
  EXPECT_FALSE(InflateCapped(packed, -1));
}

TEST(ItemExtraction, FixedNamesAndRefusedExtensions) {
  EXPECT_EQ(MaskTempName(0), "SSMASK.bmp");
  EXPECT_EQ(MaskTempName(1), "SSMASK.png");
  EXPECT_EQ(MaskTempName(2), "SSMASK.gif");
  EXPECT_EQ(MaskTempName(255), "SSMASK.gif");
  for (const char* bad : {"/x", ".a\\b", "..", "./..", ".a/"}) {
    EXPECT_FALSE(IsSafeExt(bad)) << bad;
    EXPECT_FALSE(TempFilePath(kItemPrefix, bad)) << bad;
  }
  for (const char* good : {"", ".jpg", ".mpeg", ".a.b", "."}) EXPECT_TRUE(IsSafeExt(good)) << good;
  EXPECT_EQ(*TempFilePath(kItemPrefix, ".mpeg"), TempFolder() + "SSIMG.mpeg");
}

TEST(ItemExtraction, TempFolderIsPrivateAndRemovable) {
  const std::string folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(TempFolder(), folder);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(folder.find("/glimmerbox-"), std::string::npos);
  WriteBytes(folder + "SSDATA.DAT", {1});
  RemoveTempFolder();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_NE(TempFolder(), folder);  // a new one on the next use
}

TEST(ItemExtraction, WindowsFolderFollowsXdgDataHome) {
  ScratchDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(WindowsFolder(), dir.File("glimmerbox"));
  EXPECT_TRUE(fs::is_directory(dir.File("glimmerbox")));
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

class SaverExtraction : public ::testing::Test {
 protected:
  void SetUp() override {
    content = test::SampleContent();
    test::WriteSaverFile(dir.File("saver.scr"), content);
    pkg = ReadPackage(dir.File("saver.scr"));
  }
  std::string Saver() const { return dir.File("saver.scr"); }
  ScratchDir dir;
  PackageContent content;
  Package pkg;
};

TEST_F(SaverExtraction, EachCallerGetsItsFixedNameAndItsBytes) {
  auto a = ExtractImageItem(Saver(), pkg, 0);
  auto b = ExtractImageItem(Saver(), pkg, 1);
  auto v = ExtractImageItem(Saver(), pkg, 2);
  auto w = ExtractImageItem(Saver(), pkg, 0, kWallpaperPrefix);
  ASSERT_TRUE(a && b && v && w);
  EXPECT_EQ(*a, TempFolder() + "SSIMG.jpg");
  EXPECT_EQ(*b, TempFolder() + "SSIMG.PNG");
  EXPECT_EQ(*v, TempFolder() + "SSIMG.mpeg");  // five characters, in full
  EXPECT_EQ(*w, TempFolder() + "SSWIMG.jpg");
  EXPECT_EQ(ReadBytes(*a), content.Images[0].Data);
  EXPECT_EQ(ReadBytes(*b), content.Images[1].Data);
  EXPECT_EQ(ReadBytes(*v), content.Images[2].Data);
  auto m = ExtractMask(Saver(), pkg, 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, TempFolder() + "SSMASK.png");
  EXPECT_EQ(ReadBytes(*m), content.Masks[0].Data);
  for (int i = 0; i < 2; ++i) {
    auto s = ExtractMusic(Saver(), pkg, i);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, TempFolder() + "SSSND" + content.Music[static_cast<size_t>(i)].Entry.Ext.Text());
    EXPECT_EQ(ReadBytes(*s), content.Music[static_cast<size_t>(i)].Data);
  }
  auto bg = ExtractBackgroundPicture(Saver(), pkg);
  ASSERT_TRUE(bg);
  EXPECT_EQ(*bg, TempFolder() + "SSBG.png");
  EXPECT_EQ(ReadBytes(*bg), content.Background);
  Package fresh;
  auto preview = ExtractPreviewPicture(Saver(), fresh);
  ASSERT_TRUE(preview);
  EXPECT_EQ(*preview, TempFolder() + "SSIMG.BMP");
  EXPECT_EQ(ReadBytes(*preview), content.Preview);
  EXPECT_EQ(fresh.Trailer, pkg.Trailer);
  auto banner = ExtractBannerPicture(Saver(), pkg);
  ASSERT_TRUE(banner);
  EXPECT_EQ(*banner, TempFolder() + "SSIMGkk.BMP");
  EXPECT_EQ(ReadBytes(*banner), content.Banner);
  EXPECT_FALSE(ExtractImageItem(Saver(), pkg, 3));
  EXPECT_FALSE(ExtractImageItem(Saver(), pkg, -1));
  EXPECT_FALSE(ExtractMusic(Saver(), pkg, 2));
}

TEST_F(SaverExtraction, MusicStartZeroIsTheMusicTable) {
  pkg.Music[0].Start = 0;
  pkg.Music[0].CompressedSize = 0;
  pkg.Music[0].Size = 576;
  auto s = ExtractMusic(Saver(), pkg, 0);
  ASSERT_TRUE(s);
  const auto bytes = ReadBytes(*s);
  ASSERT_EQ(bytes.size(), 576u);
  MusicEntry first = DecodeMusicEntry(std::span<const uint8_t, kMusicEntrySize>(bytes.data(), kMusicEntrySize));
  EXPECT_EQ(first.Ext.Text(), ".wav");
}

TEST_F(SaverExtraction, RefusedExtensionsAreNotExtracted) {
  pkg.Images[0].Ext.Bytes = {'/', '.', '.', '/', 'x'};
  EXPECT_FALSE(ExtractImageItem(Saver(), pkg, 0));
  pkg.Music[0].Ext.Bytes = {'.', '.', 0, 0, 0};
  EXPECT_FALSE(ExtractMusic(Saver(), pkg, 0));
  pkg.Trailer.BackgroundExt.Bytes = {'\\', 'a', 0, 0, 0};
  EXPECT_THROW(ExtractBackgroundPicture(Saver(), pkg), BrokenPackage);
}

TEST_F(SaverExtraction, BackgroundThatCannotBeExtractedFailsThePackage) {
  pkg.Trailer.BackgroundCompressedSize = 3;  // cuts the stream short
  EXPECT_THROW(ExtractBackgroundPicture(Saver(), pkg), BrokenPackage);
  pkg.Trailer.BackgroundCompressedSize = 0;
  EXPECT_FALSE(ExtractBackgroundPicture(Saver(), pkg));
}

TEST_F(SaverExtraction, PreviewAndBannerNeedAMarkAndASection) {
  WriteBytes(dir.File("bare"), Pattern(500, 1));
  Package p;
  EXPECT_FALSE(ExtractPreviewPicture(dir.File("bare"), p));
  WriteBytes(dir.File("tiny"), {1, 2, 3});
  EXPECT_THROW(ExtractPreviewPicture(dir.File("tiny"), p), BrokenPackage);
  PackageContent none;
  test::WriteSaverFile(dir.File("none.scr"), none);
  Package q;
  EXPECT_FALSE(ExtractPreviewPicture(dir.File("none.scr"), q));
  EXPECT_FALSE(ExtractBannerPicture(dir.File("none.scr"), q));
  EXPECT_FALSE(ExtractBannerPicture(dir.File("missing"), pkg));
}

}  // namespace
}  // namespace glimmer
