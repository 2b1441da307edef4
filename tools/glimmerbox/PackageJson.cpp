#include "PackageJson.h"

#include <iterator>

#include "package/Windows1252.h"

namespace glimmer::tool {
namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

Json Section(int64_t start, int64_t size) { return {{"start", start}, {"size", size}}; }

}  // namespace

Json EffectNumbers(const std::string& selection) {
  Json a = Json::array();
  for (char c : selection) a.push_back(static_cast<int>(static_cast<uint8_t>(c)));
  return a;
}

std::string DisplayText(const std::string& text) { return Windows1252ToUtf8(text); }

Json PackageToJson(const Package& pkg) {
  const PackageTrailer& t = pkg.Trailer;
  Json j;
  j["FileSize"] = pkg.FileSize;
  j["PackageStart"] = pkg.PackageStart();

  // In layout order.
  Json trailer;
  trailer["PackageSize"] = t.PackageSize;
  trailer["Reserved4"] = t.Reserved4;
  trailer["ImageCount"] = t.ImageCount;
  trailer["MusicCount"] = t.MusicCount;
  trailer["MaskCount"] = t.MaskCount;
  trailer["Seconds"] = t.Seconds;
  trailer["DisplayOrder"] = t.DisplayOrder;
  trailer["ImageSectionSize"] = t.ImageSectionSize;
  trailer["BackgroundCompressedSize"] = t.BackgroundCompressedSize;
  trailer["BackgroundSize"] = t.BackgroundSize;
  trailer["MaskSectionSize"] = t.MaskSectionSize;
  trailer["PreviewSize"] = t.PreviewSize;
  trailer["MusicSectionSize"] = t.MusicSectionSize;
  trailer["Reserved52"] = t.Reserved52;
  trailer["BannerSize"] = t.BannerSize;
  trailer["FlashControlSize"] = t.FlashControlSize;
  trailer["BackgroundColor1"] = t.BackgroundColor1;
  trailer["BackgroundColor2"] = t.BackgroundColor2;
  trailer["GradientStyle"] = t.GradientStyle;
  trailer["BackgroundPictureMode"] = t.BackgroundPictureMode;
  trailer["RandomColors"] = t.RandomColors != 0;
  trailer["RandomGradient"] = t.RandomGradient != 0;
  trailer["RenewBackground"] = t.RenewBackground != 0;
  trailer["Reserved83"] = t.Reserved83;
  trailer["Stretch"] = t.Stretch;
  // kTrailerFlags from Loop (offset 88) on are in layout order.
  for (size_t i = 3; i < std::size(kTrailerFlags); ++i) {
    trailer[kTrailerFlags[i].Name] = (t.*kTrailerFlags[i].Member) != 0;
  }
  trailer["Reserved103"] = t.Reserved103;
  trailer["EffectSpeed"] = t.EffectSpeed;
  trailer["BackgroundExt"] = DisplayText(t.BackgroundExt.Text());
  trailer["Reserved113"] = Hex(t.Reserved113.data(), t.Reserved113.size());
  j["trailer"] = trailer;

  j["sections"] = {
      {"FlashControl", Section(pkg.FlashControlStart(), t.FlashControlSize)},
      {"Preview", Section(pkg.PreviewStart(), t.PreviewSize)},
      {"Banner", Section(pkg.BannerStart(), t.BannerSize)},
      {"ImageSection", Section(pkg.ImageSectionStart(), t.ImageSectionSize)},
      {"MaskSection", Section(pkg.MaskSectionStart(), t.MaskSectionSize)},
      {"Background", Section(pkg.BackgroundStart(), t.BackgroundCompressedSize)},
      {"MusicSection", Section(pkg.MusicSectionStart(), t.MusicSectionSize)},
      {"ExtraData", {{"start", pkg.ExtraDataStart()}}},
  };

  Json texts;
  for (int i = 0; i < kExtraDataCount; ++i) {
    texts[ExtraDataName(i)] = i == kEffectText ? EffectNumbers(pkg.ExtraData[i]) : Json(DisplayText(pkg.ExtraData[i]));
  }
  j["texts"] = texts;

  Json images = Json::array();
  for (const ImageEntry& e : pkg.Images) {
    Json item;
    item["Start"] = e.Start;
    item["Size"] = e.Size;
    item["CompressedSize"] = e.CompressedSize;
    item["Ext"] = DisplayText(e.Ext.Text());
    item["Kind"] = ItemKindName(KindOfExt(e.Ext.Text()));
    for (const auto& f : kItemInts) item[f.Name] = e.*f.Member;
    for (const auto& f : kItemColors) item[f.Name] = e.*f.Member;
    item["TextFont"] = DisplayText(e.TextFont.Text());
    item["Text"] = DisplayText(e.Text.Text());
    images.push_back(item);
  }
  j["images"] = images;

  Json masks = Json::array();
  for (const MaskEntry& e : pkg.Masks) {
    masks.push_back({{"Start", e.Start}, {"Size", e.Size}, {"CompressedSize", e.CompressedSize}, {"Format", e.Format}});
  }
  j["masks"] = masks;

  Json music = Json::array();
  for (const MusicEntry& e : pkg.Music) {
    music.push_back({{"Start", e.Start},
                     {"Size", e.Size},
                     {"CompressedSize", e.CompressedSize},
                     {"Ext", DisplayText(e.Ext.Text())}});
  }
  j["music"] = music;
  return j;
}

}  // namespace glimmer::tool
