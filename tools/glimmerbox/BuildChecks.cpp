/*
 * Checks a saver's content before it is written and returns what the player could not show, play
 * or open as findings, each with a place and a message. PlainExtensions is the only check that
 * changes the content, so it belongs before the others, which then judge the extensions that will
 * be stored. The rest only read: links are compared with what the player would open, pictures are
 * decoded as a trial, and videos and music are probed. Problems become entries in a list, so one
 * bad item does not hide the next.
 */
#include "BuildChecks.h"

#include <algorithm>
#include <cctype>

#include "MediaProbe.h"
#include "PackageJson.h"
#include "gfx/ImageCodec.h"
#include "package/ItemExtraction.h"
#include "package/Windows1252.h"
#include "platform/Shell.h"

namespace glimmer::tool {
namespace {

// The package's texts are Windows-1252, so they are converted to UTF-8 before they are escaped and
// shown.
std::string Quoted(const std::string& windows1252) {
  return "\"" + EscapeForTerminal(Windows1252ToUtf8(windows1252)) + "\"";
}

// Names an item by its list, its index from 0 and its file if it has one, such as "items[2]
// (pics/a.jpg)". The file name is escaped here because the build command prints the place as it
// stands.
template <class Item>
std::string Label(const char* list, size_t i, const Item& item) {
  std::string where = std::string(list) + "[" + std::to_string(i) + "]";
  if (!item.File.empty()) where += " (" + EscapeForTerminal(item.File) + ")";
  return where;
}

std::string SectionLabel(const char* name, const std::string& file) {
  return file.empty() ? std::string(name) : std::string(name) + " (" + EscapeForTerminal(file) + ")";
}

void PlainOrBin(ExtField& ext, const std::string& where, std::vector<Finding>& out) {
  if (IsPlainExt(ext.Text())) return;
  out.push_back({where, "extension " + Quoted(ext.Text()) +
                            " has characters other than A-Z a-z 0-9 . _ - (or \"..\"); stored as .bin"});
  ext.Set(".bin");
}

// The website button puts "http://" in front of an address that does not
// begin with it.
std::string WebsiteAsOpened(const std::string& address) {
  std::string head = address.substr(0, 7);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head == "http://" ? address : "http://" + address;
}

void CheckLink(const std::string& name, const std::string& address, std::vector<Finding>& out) {
  if (address.empty()) return;
  const std::string where = "texts." + name;
  const auto opened = OpenableAddress(address);
  if (!opened) {
    out.push_back({where, Quoted(address) + " will never be opened: the player opens only http, https and mailto "
                                            "addresses"});
    return;
  }
  const MailtoFields mail = SplitMailtoQuery(address);
  // Both conditions are needed: an address the player opens unchanged loses nothing, and one that
  // changes without a dropped field needs no warning.
  if (*opened != address && !mail.Dropped.empty()) {
    std::string dropped;
    for (const auto& d : mail.Dropped) dropped += (dropped.empty() ? "" : ", ") + Quoted(d);
    out.push_back({where, "the player drops " + dropped +
                              " from this mailto link: it keeps only to, cc, subject and body"});
  }
}

void CheckPicture(const std::string& where, const std::vector<uint8_t>& data, const std::string& file,
                  const std::string& ext, std::vector<Finding>& out) {
  if (!IsSupportedPictureExt(ext)) {
    out.push_back({where, "the player cannot show pictures of type " + Quoted(ext)});
    return;
  }
  try {
    // The file is read inside the try, so an exception from reading is reported as a finding too,
    // just like one from decoding.
    const auto bytes = file.empty() ? data : ReadSourceFile(file);
    if (bytes.empty()) return;  // an empty section is no picture
    // The decoded picture is thrown away; only whether decoding throws matters.
    DecodePicture(bytes, ext);
  } catch (const std::exception& e) {
    out.push_back({where, "the player cannot decode this picture: " + EscapeForTerminal(e.what())});
  }
}

void CheckMedia(const std::string& where, const std::string& file, MediaNeed need, std::vector<Finding>& out) {
  // Items made in memory (the demo's) are written by our own encoders.
  if (file.empty()) return;
  // An empty result means that no reason was found, and nothing is added.
  if (auto why = WhyMediaCannotPlay(file, need)) out.push_back({where, "the player cannot play this file: " + *why});
}

}  // namespace

std::vector<Finding> PlainExtensions(PackageContent& c) {
  std::vector<Finding> out;
  for (size_t i = 0; i < c.Images.size(); ++i) PlainOrBin(c.Images[i].Entry.Ext, Label("items", i, c.Images[i]), out);
  for (size_t i = 0; i < c.Music.size(); ++i) PlainOrBin(c.Music[i].Entry.Ext, Label("music", i, c.Music[i]), out);
  if (!c.Background.empty() || !c.BackgroundFile.empty()) {
    PlainOrBin(c.Trailer.BackgroundExt, SectionLabel("background", c.BackgroundFile), out);
  }
  return out;
}

std::vector<Finding> LinkFindings(const PackageContent& c) {
  std::vector<Finding> out;
  const std::string& website = c.ExtraData[kWebsiteText];
  if (!website.empty()) CheckLink(ExtraDataName(kWebsiteText), WebsiteAsOpened(website), out);
  for (int i : {kF1linkText, kExitlinkText, kBannerlinkText}) CheckLink(ExtraDataName(i), c.ExtraData[i], out);
  return out;
}

std::vector<Finding> PictureFindings(const PackageContent& c) {
  std::vector<Finding> out;
  for (size_t i = 0; i < c.Images.size(); ++i) {
    const ImageItem& item = c.Images[i];
    // Other kinds are not decoded here; MediaFindings takes the videos.
    if (KindOfExt(item.Entry.Ext.Text()) != ItemKind::Picture) continue;
    CheckPicture(Label("items", i, item), item.Data, item.File, item.Entry.Ext.Text(), out);
  }
  for (size_t i = 0; i < c.Masks.size(); ++i) {
    CheckPicture(Label("masks", i, c.Masks[i]), c.Masks[i].Data, c.Masks[i].File, MaskExt(c.Masks[i].Entry.Format),
                 out);
  }
  // The background needs this test because CheckPicture looks at the extension before the bytes.
  // Without it, a saver with no background could be warned about its type. Preview and banner pass
  // a fixed ".bmp" and rely on the check for empty bytes instead.
  if (!c.Background.empty() || !c.BackgroundFile.empty()) {
    CheckPicture(SectionLabel("background", c.BackgroundFile), c.Background, c.BackgroundFile,
                 c.Trailer.BackgroundExt.Text(), out);
  }
  CheckPicture(SectionLabel("preview", c.PreviewFile), c.Preview, c.PreviewFile, ".bmp", out);
  CheckPicture(SectionLabel("banner", c.BannerFile), c.Banner, c.BannerFile, ".bmp", out);
  return out;
}

std::vector<Finding> MediaFindings(const PackageContent& c) {
  std::vector<Finding> out;
  for (size_t i = 0; i < c.Images.size(); ++i) {
    const ImageItem& item = c.Images[i];
    if (KindOfExt(item.Entry.Ext.Text()) == ItemKind::Video) {
      CheckMedia(Label("items", i, item), item.File, MediaNeed::Video, out);
    }
  }
  for (size_t i = 0; i < c.Music.size(); ++i) CheckMedia(Label("music", i, c.Music[i]), c.Music[i].File, MediaNeed::Music, out);
  return out;
}

}  // namespace glimmer::tool
