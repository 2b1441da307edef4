/*
 * Runs savers built in memory through the package reader and through ReadData, which works on top
 * of it. The usual path is SaverBytes, then a MemoryByteSource over those bytes, then ReadPackage
 * or ReadData; damaged input comes from changing the bytes in between, often with TrailerOf and
 * PutTrailer. ScriptedRandom lets a test dictate the draws and see which were asked for, and
 * MemoryRegistryStore supplies the stored settings. Hooks show how much of the data is loaded at
 * each stage.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Fixtures.h"
#include "gfx/ByteOrder.h"
#include "package/MemoryByteSource.h"
#include "package/PackageReader.h"
#include "package/ReadData.h"
#include "platform/MemoryRegistryStore.h"

namespace glimmer {
namespace {

using test::Bytes;
using test::FakeStub;
using test::SampleContent;
using test::ScriptedRandom;

// Appends the package to the stub, so its first byte lies at FakeStub().size(); the trailer stays
// at a fixed distance from the end whatever the stub's length.
std::vector<uint8_t> SaverBytes(const PackageContent& c) {
  std::vector<uint8_t> file = FakeStub();
  auto pkg = WritePackage(c);
  file.insert(file.end(), pkg.begin(), pkg.end());
  return file;
}

// Decodes the trailer, which begins kTailSize bytes before the end. The file must be at least that
// long for the pointer to stay inside it.
PackageTrailer TrailerOf(const std::vector<uint8_t>& file) {
  return DecodeTrailer(std::span<const uint8_t, kTrailerSize>(file.data() + file.size() - kTailSize, kTrailerSize));
}

// Overwrites the trailer in place; the file keeps its length and the bytes behind the trailer.
void PutTrailer(std::vector<uint8_t>& file, const PackageTrailer& t) {
  auto enc = EncodeTrailer(t);
  std::copy(enc.begin(), enc.end(), file.end() - kTailSize);
}

Package Read(const std::vector<uint8_t>& file) {
  MemoryByteSource src(file);
  return ReadPackage(src);
}

TEST(PackageReader, ReadsBackWhatTheWriterWrote) {
  const PackageContent c = SampleContent();
  const auto file = SaverBytes(c);
  const Package p = Read(file);
  EXPECT_EQ(p.FileSize, static_cast<int64_t>(file.size()));
  EXPECT_EQ(p.PackageStart(), static_cast<int64_t>(FakeStub().size()));
  EXPECT_EQ(p.ExtraData, c.ExtraData);
  EXPECT_EQ(p.Title(), "Sample Saver");
  EXPECT_EQ(p.Effect(), std::string("\x01\x05\x74", 3));
  const PackageTrailer& t = p.Trailer;
  EXPECT_EQ(t.ImageCount, 3);
  EXPECT_EQ(t.MaskCount, 1);
  EXPECT_EQ(t.MusicCount, 2);
  EXPECT_EQ(t.Seconds, 7);
  EXPECT_EQ(t.Stretch, 3);
  EXPECT_EQ(t.BackgroundExt.Text(), ".png");
  EXPECT_EQ(t.FlashControlSize, static_cast<int32_t>(c.FlashControl.size()));
  EXPECT_EQ(t.BackgroundSize, 900);
  EXPECT_EQ(t.PackageSize, static_cast<int32_t>(file.size() - FakeStub().size()));
  ASSERT_EQ(p.Images.size(), 3u);
  ASSERT_EQ(p.Masks.size(), 1u);
  ASSERT_EQ(p.Music.size(), 2u);
  // Start, Size and CompressedSize are filled in by the writer, so they are copied from what was
  // read; comparing whole entries then covers the other fields.
  for (size_t i = 0; i < 3; ++i) {
    ImageEntry expected = c.Images[i].Entry;
    expected.Start = p.Images[i].Start;
    expected.Size = p.Images[i].Size;
    expected.CompressedSize = p.Images[i].CompressedSize;
    EXPECT_EQ(p.Images[i], expected);
    EXPECT_EQ(p.Images[i].Size, static_cast<int32_t>(c.Images[i].Data.size()));
    EXPECT_EQ(p.Images[i].Compressed(), c.Images[i].Compress);
  }
  EXPECT_EQ(p.Images[0].Text.Text(), "First caption");
  EXPECT_EQ(p.Images[2].Ext.Text(), ".mpeg");
  EXPECT_EQ(KindOfExt(p.Images[2].Ext.Text()), ItemKind::Video);
  EXPECT_EQ(p.Masks[0].Format, 1);
  EXPECT_EQ(p.Music[1].Ext.Text(), ".mid");
  // Stored item data lies where its entry says.
  const int64_t pos = p.PositionOf(p.Images[1]);
  EXPECT_TRUE(std::equal(c.Images[1].Data.begin(), c.Images[1].Data.end(), file.begin() + pos));
  const int64_t mpos = p.PositionOf(p.Music[1]);
  EXPECT_TRUE(std::equal(c.Music[1].Data.begin(), c.Music[1].Data.end(), file.begin() + mpos));
  // Each text takes two length bytes plus its characters, 14 for "Sample Saver". The sum has to
  // end exactly where the tail begins, so no gap may remain between them.
  int64_t textBytes = 0;
  for (const auto& text : c.ExtraData) textBytes += 2 + static_cast<int64_t>(text.size());
  EXPECT_EQ(p.ExtraDataStart() + textBytes, static_cast<int64_t>(file.size() - kTailSize));
}

TEST(PackageReader, ZeroLengthTextsAreEmptyAndTheNextFollowsDirectly) {
  PackageContent c;
  // Filling only the second and the last text leaves fourteen empty ones, so a reader that stopped
  // at a zero length or skipped it wrongly would lose or shift the later values.
  c.ExtraData[1] = "About";
  c.ExtraData[15] = "\x03";
  const auto file = SaverBytes(c);
  const Package p = Read(file);
  for (int i = 0; i < kExtraDataCount; ++i) {
    EXPECT_EQ(p.ExtraData[i], c.ExtraData[i]) << i;
  }
  // Title: 00 00; AboutText: 05 00 "About"; then fourteen texts.
  const auto start = static_cast<size_t>(p.ExtraDataStart());
  EXPECT_EQ(le::U16(&file[start]), 0);
  EXPECT_EQ(le::U16(&file[start + 2]), 5);
  EXPECT_EQ(std::string(file.begin() + start + 4, file.begin() + start + 9), "About");
}

TEST(PackageReader, EmptyPackageReadsWithEmptyTables) {
  const Package p = Read(SaverBytes(PackageContent{}));
  EXPECT_TRUE(p.Images.empty());
  EXPECT_TRUE(p.Masks.empty());
  EXPECT_TRUE(p.Music.empty());
  // Sixteen empty texts cost two length bytes each, 32 in all, and PackageSize counts the tail
  // too.
  EXPECT_EQ(p.Trailer.PackageSize, static_cast<int32_t>(kTailSize + 32));
}

TEST(PackageReader, MusicStartCountsFromTheMusicSectionImagesFromThePackage) {
  auto file = SaverBytes(SampleContent());
  Package p = Read(file);
  // Music entry 0 with Start 0 points at the music table itself.
  EXPECT_EQ(p.PositionOf(MusicEntry{}), p.MusicSectionStart());
  EXPECT_EQ(le::I32(&file[static_cast<size_t>(p.MusicSectionStart())]), p.Music[0].Start);
  // An image entry with Start 0 points at the first byte of the package.
  EXPECT_EQ(p.PositionOf(ImageEntry{}), p.PackageStart());
  EXPECT_EQ(file[static_cast<size_t>(p.PackageStart())], 'M');
  // The music section lies behind all the sections added up here. The background adds its
  // compressed size, not BackgroundSize, since the compressed bytes are what takes up room in the
  // file.
  EXPECT_EQ(p.MusicSectionStart(),
            p.PackageStart() + p.Trailer.FlashControlSize + p.Trailer.PreviewSize + p.Trailer.BannerSize +
                p.Trailer.ImageSectionSize + p.Trailer.MaskSectionSize + p.Trailer.BackgroundCompressedSize);
}

struct BrokenCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
};

TEST(PackageReader, BrokenPackagesThrowTheOneMessage) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  // Turns a change to a decoded trailer into damage to a whole file: decode, change, write back.
  // The returned lambda captures change by value because it outlives this call.
  auto trailer = [](auto change) {
    return [change](std::vector<uint8_t>& f) {
      PackageTrailer t = TrailerOf(f);
      change(t);
      PutTrailer(f, t);
    };
  };
  // The counts of 2^31-1 matter because multiplying them by an entry size leaves the 32-bit range:
  // even 16 bytes per mask gives almost 2^35. Negative sizes matter because one could cancel out
  // another section in a sum.
  const BrokenCase cases[] = {
      {"empty file", [](auto& f) { f.clear(); }},
      {"173 bytes", [](auto& f) { f.erase(f.begin(), f.end() - 173); }},
      {"bare player", [](auto& f) { f = FakeStub(); f.resize(400, 'x'); }},
      {"mark in lower case", [](auto& f) { f[f.size() - 10] = 'g'; }},
      {"last byte cut", [](auto& f) { f.pop_back(); }},
      {"negative PackageSize", trailer([](PackageTrailer& t) { t.PackageSize = -1; })},
      {"PackageSize past the file start", trailer([](PackageTrailer& t) { t.PackageSize += 1000; })},
      {"PackageSize maximal", trailer([=](PackageTrailer& t) { t.PackageSize = kMax; })},
      {"negative ImageCount", trailer([](PackageTrailer& t) { t.ImageCount = -1; })},
      {"minimal ImageCount", trailer([=](PackageTrailer& t) { t.ImageCount = kMin; })},
      {"ImageCount 2^31-1", trailer([=](PackageTrailer& t) { t.ImageCount = kMax; })},
      {"ImageCount one too many", trailer([](PackageTrailer& t) { t.ImageCount = 200; })},
      {"MaskCount 2^31-1", trailer([=](PackageTrailer& t) { t.MaskCount = kMax; })},
      {"negative MusicCount", trailer([](PackageTrailer& t) { t.MusicCount = -5; })},
      {"MusicCount 2^31-1", trailer([=](PackageTrailer& t) { t.MusicCount = kMax; })},
      {"negative FlashControlSize", trailer([](PackageTrailer& t) { t.FlashControlSize = -16; })},
      {"negative PreviewSize", trailer([](PackageTrailer& t) { t.PreviewSize = -1; })},
      {"negative BannerSize", trailer([](PackageTrailer& t) { t.BannerSize = kMin; })},
      {"negative ImageSectionSize", trailer([](PackageTrailer& t) { t.ImageSectionSize = -576; })},
      {"negative MaskSectionSize", trailer([](PackageTrailer& t) { t.MaskSectionSize = -1; })},
      {"negative BackgroundCompressedSize", trailer([](PackageTrailer& t) { t.BackgroundCompressedSize = -1; })},
      {"negative MusicSectionSize", trailer([](PackageTrailer& t) { t.MusicSectionSize = -1; })},
      {"ImageSectionSize past the end", trailer([=](PackageTrailer& t) { t.ImageSectionSize = kMax; })},
      {"MusicSectionSize past the end", trailer([](PackageTrailer& t) { t.MusicSectionSize += 100000; })},
      {"text runs past the end",
       [](auto& f) {
         // The last text's length, just before the trailer, made huge.
         const Package p = Read(f);
         // Each step skips two length bytes and the text behind them; after fifteen steps pos is
         // at the length of text 15, the last one. Setting it to 65535 asks for more than the file
         // has left.
         size_t pos = static_cast<size_t>(p.ExtraDataStart());
         for (int i = 0; i < 15; ++i) pos += 2 + le::U16(&f[pos]);
         le::PutU16(&f[pos], 0xFFFF);
       }},
  };
  for (const auto& c : cases) {
    auto file = SaverBytes(SampleContent());
    c.damage(file);
    // EXPECT_THROW would check just the type; the catch also compares the message, the same for
    // each case, and makes sure Detail is filled. Another exception type would escape and fail the
    // test.
    try {
      Read(file);
      ADD_FAILURE() << c.name << ": read without error";
    } catch (const BrokenPackage& e) {
      EXPECT_STREQ(e.what(),
                   "The screen saver can not run because of one of the following reasons:\r\n\r\n"
                   "* The file is corrupted\r\n* Your computer is out of resources\r\n* Windows error")
          << c.name;
      EXPECT_FALSE(e.Detail().empty()) << c.name;
    }
  }
}

TEST(PackageReader, FileOpenFailureIsNotABrokenPackage) {
  EXPECT_THROW(ReadPackage("/nonexistent/saver.scr"), PackageOpenError);
}

TEST(PackageReader, RandomBackgroundDrawsBlueGreenRedThenGradient) {
  Package p;
  p.Trailer.BackgroundColor1 = 0x123456;
  p.Trailer.GradientStyle = 2;
  // With both flags at zero nothing is drawn and the colour comes back as it was.
  ScriptedRandom none;
  EXPECT_EQ(ApplyRandomBackground(p, none), 0x123456u);
  EXPECT_TRUE(none.asked.empty());

  p.Trailer.RandomColors = 1;
  p.Trailer.RandomGradient = 7;  // any non-zero byte is true
  // 10, 20 and 30 become 0x0A, 0x14 and 0x1E from the high colour byte to the low one, so blue
  // sits highest and the colour is 0x000A141E. The last draw, 5, gives style 6: one is added, so
  // the styles drawn run from 1 to 8.
  ScriptedRandom r({10, 20, 30, 40, 50, 60, 5});
  EXPECT_EQ(ApplyRandomBackground(p, r), 0x000A141Eu);
  EXPECT_EQ(p.Trailer.BackgroundColor1, 0x000A141Eu);
  EXPECT_EQ(p.Trailer.BackgroundColor2, 0x0028323Cu);
  EXPECT_EQ(p.Trailer.GradientStyle, 6);
  EXPECT_EQ(r.asked, (std::vector<int>{256, 256, 256, 256, 256, 256, 8}));
}

// Start works as a label here: track i gets i * 100, so a test can tell which track was kept.
Package WithMusic(int n) {
  Package p;
  for (int i = 0; i < n; ++i) {
    MusicEntry e;
    e.Start = i * 100;
    e.Ext.Set(".wav");
    p.Music.push_back(e);
  }
  p.Trailer.MusicCount = n;
  return p;
}

TEST(PackageReader, PlayOneRandomKeepsOneDrawnTrack) {
  {
    // A single track leaves nothing to choose, so no number is drawn.
    Package p = WithMusic(1);
    ScriptedRandom r;
    ApplyPlayOneRandom(p, true, r);
    EXPECT_EQ(p.Music.size(), 1u);
    EXPECT_TRUE(r.asked.empty());
  }
  {
    Package p = WithMusic(3);
    ScriptedRandom r;
    ApplyPlayOneRandom(p, false, r);
    EXPECT_EQ(p.Music.size(), 3u);
  }
  {
    Package p = WithMusic(3);
    // Drawing 2 out of 3 keeps the track at index 2, whose Start is 200. MusicCount must drop to 1
    // with the list, so that both still agree.
    ScriptedRandom r({2});
    ApplyPlayOneRandom(p, true, r);
    ASSERT_EQ(p.Music.size(), 1u);
    EXPECT_EQ(p.Music[0].Start, 200);
    EXPECT_EQ(p.Trailer.MusicCount, 1);
    EXPECT_EQ(r.asked, std::vector<int>{3});
  }
  // Each of three tracks with probability one third.
  StdRandom random(42);
  int counts[3] = {};
  for (int i = 0; i < 3000; ++i) {
    Package p = WithMusic(3);
    ApplyPlayOneRandom(p, true, random);
    counts[p.Music[0].Start / 100]++;
  }
  // The expected count is 1000 with a standard deviation of about 26, so 120 is wide enough for
  // chance but not for a clearly biased choice; the fixed seed makes the outcome repeatable.
  for (int c : counts) EXPECT_NEAR(c, 1000, 120);
}

// Shows the stages through the hooks: settings are applied before any image is read, and the
// background is painted after the masks but before the music. The banner hook must not run in this
// mode.
TEST(ReadData, SaverModeReadsEverythingInOrder) {
  const auto file = SaverBytes(SampleContent());
  MemoryByteSource src(file);
  MemoryRegistryStore store;
  ScriptedRandom random;
  SaverData data;
  std::vector<std::string> calls;
  ReadDataHooks hooks;
  hooks.LoadBanner = [&](const Package&) { calls.push_back("banner"); };
  hooks.ApplySettings = [&](const SaverData& d) {
    calls.push_back("settings");
    EXPECT_TRUE(d.Pkg.Images.empty());
  };
  hooks.PaintBackground = [&](SaverData& d) {
    calls.push_back("background");
    EXPECT_EQ(d.Pkg.Masks.size(), 1u);
    EXPECT_TRUE(d.Pkg.Music.empty());
  };
  ReadData(src, false, store, random, data, hooks);
  EXPECT_EQ(calls, (std::vector<std::string>{"settings", "background"}));
  EXPECT_TRUE(data.TitleKnown);
  EXPECT_EQ(data.Pkg.Images.size(), 3u);
  EXPECT_EQ(data.Pkg.Music.size(), 2u);
  EXPECT_EQ(data.WindowColor, 0x00112233u);
  EXPECT_EQ(data.Settings.Seconds, 7);
  EXPECT_EQ(data.Settings.Effect, std::string("\x01\x05\x74", 3));
  EXPECT_EQ(store.WriteCount(), 0);  // reading never writes
}

// Passing true selects configuration mode, which reads no images and draws no random numbers, but
// does call the banner hook.
TEST(ReadData, ConfigModeReadsTextsAndSettingsOnly) {
  const auto file = SaverBytes(SampleContent());
  MemoryByteSource src(file);
  MemoryRegistryStore store;
  ScriptedRandom random;
  SaverData data;
  int banners = 0;
  ReadDataHooks hooks;
  hooks.LoadBanner = [&](const Package&) {
    ++banners;
    // A failing banner must not stop the read, unlike a failing PaintBackground further down.
    throw std::runtime_error("ignored");
  };
  ReadData(src, true, store, random, data, hooks);
  EXPECT_EQ(banners, 1);
  EXPECT_EQ(data.Pkg.Title(), "Sample Saver");
  EXPECT_TRUE(data.Pkg.Images.empty());
  EXPECT_TRUE(random.asked.empty());
}

TEST(ReadData, PlayOneRandomSettingFromTheStoreApplies) {
  const auto file = SaverBytes(SampleContent());
  MemoryByteSource src(file);
  MemoryRegistryStore store;
  // The key path ends in the title read from the package, so it has to match "Sample Saver".
  store.WriteInteger("\\Software\\Lumenforge\\Sample Saver", "PlayOneRandom", 1);
  // The package has two tracks; drawing 1 keeps the second, the ".mid" one.
  ScriptedRandom random({1});
  SaverData data;
  ReadData(src, false, store, random, data);
  ASSERT_EQ(data.Pkg.Music.size(), 1u);
  EXPECT_EQ(data.Pkg.Music[0].Ext.Text(), ".mid");
}

TEST(ReadData, WrongValueTypeInTheStoreFallsBackToTheDefault) {
  const auto file = SaverBytes(SampleContent());
  // The integer settings get a string, and Effect, a string, gets an integer. A new store each
  // time keeps it at one wrong value.
  for (const char* name : {"Seconds", "Loop", "ExitESC", "Effect"}) {
    MemoryRegistryStore store;
    if (std::string(name) == "Effect") {
      store.WriteInteger("\\Software\\Lumenforge\\Sample Saver", name, 3);
    } else {
      store.WriteString("\\Software\\Lumenforge\\Sample Saver", name, "5");
    }
    MemoryByteSource src(file);
    ScriptedRandom random;
    SaverData data;
    ReadData(src, false, store, random, data);
    EXPECT_TRUE(data.TitleKnown) << name;
    EXPECT_EQ(data.Settings, DefaultSettings(data.Pkg.Trailer, data.Pkg.Effect())) << name;
  }
}

TEST(ReadData, HookFailuresAndBrokenTablesAreBrokenPackages) {
  auto file = SaverBytes(SampleContent());
  {
    MemoryByteSource src(file);
    MemoryRegistryStore store;
    ScriptedRandom random;
    SaverData data;
    ReadDataHooks hooks;
    // The hook's own exception type is replaced by BrokenPackage. What was read before it stays in
    // data, as the title flag and the three images show.
    hooks.PaintBackground = [](SaverData&) { throw std::runtime_error("cannot decode"); };
    EXPECT_THROW(ReadData(src, false, store, random, data, hooks), BrokenPackage);
    EXPECT_TRUE(data.TitleKnown);
    EXPECT_EQ(data.Pkg.Images.size(), 3u);
  }
  PackageTrailer t = TrailerOf(file);
  t.MusicCount = std::numeric_limits<int32_t>::max();
  PutTrailer(file, t);
  MemoryByteSource src(file);
  MemoryRegistryStore store;
  ScriptedRandom random;
  SaverData data;
  EXPECT_THROW(ReadData(src, false, store, random, data), BrokenPackage);
  // Configuration mode does not read the tables.
  MemoryByteSource again(file);
  EXPECT_NO_THROW(ReadData(again, true, store, random, data));
}

}  // namespace
}  // namespace glimmer
