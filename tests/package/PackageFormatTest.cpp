/*
 * Pins the byte layout of the package records and the small text helpers that go with them. The
 * layout tests fill a record with distinct values, encode it, read raw bytes at literal offsets,
 * then decode the block and compare it with the original. The literal offsets catch an encoder and
 * a decoder that are wrong in the same way, which a round trip alone would let pass. The remaining
 * tests cover short text fields, extension kinds, text names and the conversion between
 * Windows-1252 and UTF-8.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Fixtures.h"
#include "gfx/ByteOrder.h"
#include "package/PackageFormat.h"
#include "package/Windows1252.h"

namespace glimmer {
namespace {

using test::Pattern;

TEST(PackageFormat, TrailerFieldsSitAtTheirOffsets) {
  PackageTrailer t;
  struct Int32Field {
    int32_t* field;
    size_t offset;
  };
  const Int32Field ints[] = {
      {&t.PackageSize, 0},        {&t.Reserved4, 4},         {&t.ImageCount, 8},
      {&t.MusicCount, 12},        {&t.MaskCount, 16},        {&t.Seconds, 20},
      {&t.DisplayOrder, 24},      {&t.ImageSectionSize, 28}, {&t.BackgroundCompressedSize, 32},
      {&t.BackgroundSize, 36},    {&t.MaskSectionSize, 40},  {&t.PreviewSize, 44},
      {&t.MusicSectionSize, 48},  {&t.Reserved52, 52},       {&t.BannerSize, 56},
      {&t.FlashControlSize, 60},  {&t.GradientStyle, 72},    {&t.BackgroundPictureMode, 76},
      {&t.Stretch, 84},           {&t.EffectSpeed, 104},
  };
  // The four bytes differ, so a wrong byte order shows, and counting up gives each field its own
  // number, so two swapped fields show too: PackageSize gets 0x01020304 and EffectSpeed, the
  // twentieth, 0x01020317.
  int32_t value = 0x01020304;
  for (const auto& f : ints) *f.field = value++;
  t.BackgroundColor1 = 0x00C0FFEE;
  t.BackgroundColor2 = 0x00BADF00;
  uint8_t* bytes[] = {&t.RandomColors,   &t.RandomGradient, &t.RenewBackground, &t.Reserved83,
                      &t.Loop,           &t.Mute,           &t.ShuffleMelody,   &t.DesktopStart,
                      &t.FirstItemOnce,  &t.PlayOneRandom,  &t.ExitMouseMove,   &t.ExitMouseButton,
                      &t.ExitKeyboard,   &t.ExitESC,        &t.HideGeneralTab,  &t.HidePositionTab,
                      &t.HideEffectsTab, &t.HideSoundTab,   &t.HideBehaviorTab, &t.Reserved103};
  // Runs parallel to bytes, so both lists must keep the same length and order. Loop has index 4:
  // it is set to 0xA4 and expected at offset 88.
  const size_t byteOffsets[] = {80, 81, 82, 83, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103};
  for (size_t i = 0; i < std::size(bytes); ++i) *bytes[i] = static_cast<uint8_t>(0xA0 + i);
  // Five characters fill the field with no terminating zero; the reserved block follows at once at
  // 113.
  t.BackgroundExt.Set(".jpeg");
  // Byte 113 + i holds i + 1, which is why offset 113 must read 1 and offset 163 must read 51.
  for (size_t i = 0; i < t.Reserved113.size(); ++i) t.Reserved113[i] = static_cast<uint8_t>(i + 1);

  const auto enc = EncodeTrailer(t);
  value = 0x01020304;
  for (const auto& f : ints) {
    EXPECT_EQ(le::I32(enc.data() + f.offset), value++) << "offset " << f.offset;
  }
  EXPECT_EQ(le::U32(enc.data() + 64), 0x00C0FFEEu);
  EXPECT_EQ(le::U32(enc.data() + 68), 0x00BADF00u);
  for (size_t i = 0; i < std::size(bytes); ++i) EXPECT_EQ(enc[byteOffsets[i]], 0xA0 + i) << byteOffsets[i];
  EXPECT_EQ(std::memcmp(enc.data() + 108, ".jpeg", 5), 0);
  EXPECT_EQ(enc[113], 1);
  EXPECT_EQ(enc[163], 51);
  EXPECT_EQ(DecodeTrailer(enc), t);
}

TEST(PackageFormat, ImageEntryFieldsSitAtTheirOffsets) {
  ImageEntry e;
  e.Start = 11;
  e.Size = 22;
  e.CompressedSize = 33;
  e.Ext.Set(".swf");
  // Non-zero padding proves that it is carried through rather than written as zeros.
  e.Padding17 = {7, 8, 9};
  e.TextPosition = 5;
  e.TextColor = 0x00FF0000;
  e.TextMargin = 12;
  e.TextBackColor = 0x000000FF;
  e.TextFont.Set("Verdana");
  e.TextStyle = 6;
  e.TextSize = 24;
  e.Text.Set("Hello");
  e.TextTransparent = 1;
  e.TextMultiLine = 2;
  e.TextShadow = 3;
  e.Duration = -2;
  e.ItemStretch = 4;
  e.MaskIndex = 9;
  e.Filter = 1;
  const auto b = EncodeImageEntry(e);
  EXPECT_EQ(le::I32(&b[0]), 11);
  EXPECT_EQ(le::I32(&b[4]), 22);
  EXPECT_EQ(le::I32(&b[8]), 33);
  // Five bytes are compared, so the zero that fills the field after a four-character extension
  // counts as well.
  EXPECT_EQ(std::memcmp(&b[12], ".swf\0", 5), 0);
  EXPECT_EQ(b[17], 7);
  EXPECT_EQ(b[19], 9);
  EXPECT_EQ(le::I32(&b[20]), 5);
  EXPECT_EQ(le::U32(&b[24]), 0x00FF0000u);
  EXPECT_EQ(le::I32(&b[28]), 12);
  EXPECT_EQ(le::U32(&b[32]), 0x000000FFu);
  // A length byte comes before the characters. With its 252 bytes the font field runs from 36 to
  // 287, which puts TextStyle at 288; in the same way the caption at 296 reaches up to 548.
  EXPECT_EQ(b[36], 7);
  EXPECT_EQ(std::memcmp(&b[37], "Verdana", 7), 0);
  EXPECT_EQ(le::I32(&b[288]), 6);
  EXPECT_EQ(le::I32(&b[292]), 24);
  EXPECT_EQ(b[296], 5);
  EXPECT_EQ(std::memcmp(&b[297], "Hello", 5), 0);
  EXPECT_EQ(le::I32(&b[548]), 1);
  EXPECT_EQ(le::I32(&b[552]), 2);
  EXPECT_EQ(le::I32(&b[556]), 3);
  EXPECT_EQ(le::I32(&b[560]), -2);
  EXPECT_EQ(le::I32(&b[564]), 4);
  EXPECT_EQ(le::I32(&b[568]), 9);
  EXPECT_EQ(le::I32(&b[572]), 1);
  EXPECT_EQ(DecodeImageEntry(b), e);
}

TEST(PackageFormat, MaskAndMusicEntryOffsets) {
  MaskEntry m;
  m.Start = 100;
  m.Size = 200;
  m.CompressedSize = 50;
  m.Format = 2;
  m.Padding13 = {1, 2, 3};
  const auto mb = EncodeMaskEntry(m);
  EXPECT_EQ(le::I32(&mb[0]), 100);
  EXPECT_EQ(le::I32(&mb[4]), 200);
  EXPECT_EQ(le::I32(&mb[8]), 50);
  EXPECT_EQ(mb[12], 2);
  EXPECT_EQ(mb[15], 3);
  EXPECT_EQ(DecodeMaskEntry(mb), m);

  MusicEntry s;
  s.Start = 0;
  s.Size = 70;
  s.CompressedSize = 0;
  s.Ext.Set(".mp3");
  // Index 558 of a block that begins at 17 lands at 17 + 558 = 575.
  s.Reserved17[558] = 0x5A;
  const auto sb = EncodeMusicEntry(s);
  EXPECT_EQ(le::I32(&sb[4]), 70);
  EXPECT_EQ(std::memcmp(&sb[12], ".mp3", 4), 0);
  EXPECT_EQ(sb[575], 0x5A);
  EXPECT_EQ(DecodeMusicEntry(sb), s);
}

// Any bytes, reserved and padding included, re-encode unchanged.
TEST(PackageFormat, DecodeEncodeIsTheIdentityOnArbitraryBytes) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    auto tb = Pattern(kTrailerSize, seed);
    auto ib = Pattern(kImageEntrySize, seed + 100);
    auto mb = Pattern(kMaskEntrySize, seed + 200);
    auto sb = Pattern(kMusicEntrySize, seed + 300);
    auto t = EncodeTrailer(DecodeTrailer(std::span<const uint8_t, kTrailerSize>(tb.data(), kTrailerSize)));
    auto i = EncodeImageEntry(DecodeImageEntry(std::span<const uint8_t, kImageEntrySize>(ib.data(), kImageEntrySize)));
    auto m = EncodeMaskEntry(DecodeMaskEntry(std::span<const uint8_t, kMaskEntrySize>(mb.data(), kMaskEntrySize)));
    auto s = EncodeMusicEntry(DecodeMusicEntry(std::span<const uint8_t, kMusicEntrySize>(sb.data(), kMusicEntrySize)));
    EXPECT_TRUE(std::equal(t.begin(), t.end(), tb.begin()));
    EXPECT_TRUE(std::equal(i.begin(), i.end(), ib.begin()));
    EXPECT_TRUE(std::equal(m.begin(), m.end(), mb.begin()));
    EXPECT_TRUE(std::equal(s.begin(), s.end(), sb.begin()));
  }
}

TEST(PackageFormat, ExtFieldReadsUpToTheFirstZeroOrAllFiveBytes) {
  ExtField f;
  f.Bytes = {'.', 'm', 'p', 'e', 'g'};
  EXPECT_EQ(f.Text(), ".mpeg");
  f.Bytes = {'.', 'j', 'p', 'g', 0};
  EXPECT_EQ(f.Text(), ".jpg");
  f.Bytes = {'.', 'g', 0, 'x', 'y'};
  EXPECT_EQ(f.Text(), ".g");
  EXPECT_THROW(f.Set(".jpeg2"), std::length_error);
  // The fifth byte was last assigned 'y'. Set has to clear it, or the text would read ".aviy".
  f.Set(".avi");
  EXPECT_EQ(f.Bytes[4], 0);
}

// One length byte leaves room for 251 characters in the 252 bytes. Setting a longer text throws,
// while a length byte that is too large, such as 255, is cut back to 251 on reading.
TEST(PackageFormat, ShortStringClampsItsLengthByte) {
  ShortString252 s;
  s.Set(std::string(251, 'x'));
  EXPECT_EQ(s.Text().size(), 251u);
  s.Bytes[0] = 255;
  EXPECT_EQ(s.Text().size(), 251u);
  EXPECT_THROW(s.Set(std::string(252, 'x')), std::length_error);
  s.Set("");
  EXPECT_EQ(s.Text(), "");
}

// Picture is the answer for anything not recognised, the empty extension included. The entries
// ".mp" and ".sw" make sure that the mere beginning of a known extension does not match.
TEST(PackageFormat, ItemKindFollowsTheExtensionWithoutRegardToCase) {
  const std::pair<const char*, ItemKind> cases[] = {
      {".swf", ItemKind::Flash},  {".FLA", ItemKind::Flash},   {".asf", ItemKind::Video},
      {".Wmv", ItemKind::Video},  {".AVI", ItemKind::Video},   {".mpeg", ItemKind::Video},
      {".mpg", ItemKind::Video},  {".MP4", ItemKind::Video},   {".m4v", ItemKind::Video},
      {".mov", ItemKind::Video},  {".mkv", ItemKind::Video},   {".WebM", ItemKind::Video},
      {".ogv", ItemKind::Video},  {".jpg", ItemKind::Picture}, {".ogg", ItemKind::Picture},
      {".mp", ItemKind::Picture}, {"", ItemKind::Picture},     {".sw", ItemKind::Picture},
  };
  for (const auto& [ext, kind] : cases) EXPECT_EQ(KindOfExt(ext), kind) << ext;
}

TEST(PackageFormat, ExtraDataNames) {
  EXPECT_EQ(ExtraDataName(0), "Title");
  EXPECT_EQ(ExtraDataName(10), "F1link");
  EXPECT_EQ(ExtraDataName(11), "Exitlink");
  EXPECT_EQ(ExtraDataName(12), "Bannerlink");
  EXPECT_EQ(ExtraDataName(15), "Effect");
  // Indexes count from 0 but the number in the name counts from 1, so index 3 gives Reserved4.
  EXPECT_EQ(ExtraDataName(3), "Reserved4");
}

TEST(Windows1252, ConvertsBothWays) {
  EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80 \x99"), "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x84\xA2");
  // Windows-1252 assigns no character to 0x81; it maps to U+0081, which is what lets all 256 byte
  // values make the round trip below.
  EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xC2\x81");
  EXPECT_EQ(Utf8ToWindows1252("Caf\xC3\xA9 \xE2\x82\xAC"), std::optional<std::string>("Caf\xE9 \x80"));
  EXPECT_FALSE(Utf8ToWindows1252("\xE4\xB8\xAD"));  // a CJK character
  EXPECT_FALSE(Utf8ToWindows1252("\xC3"));          // truncated
  EXPECT_FALSE(Utf8ToWindows1252("\xC0\xAF"));      // overlong
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), std::optional<std::string>(all));
}

}  // namespace
}  // namespace glimmer
