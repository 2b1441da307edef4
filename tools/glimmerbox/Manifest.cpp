/*
 * Turns a JSON build manifest into a BuildPlan for the package writer, and holds the text and
 * extension helpers that go with it. LoadManifest reads the file and finds its real folder;
 * ParseManifest then checks the document through a Reader, which throws a ManifestError naming the
 * field at the first fault. Values are laid over those from NewSaverContent, so an absent field
 * keeps its starting value. Items are read before masks, so their mask indexes are checked once
 * both lists are complete. Media files are checked for existence and type here, not read for their
 * content.
 */
#include "Manifest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "PackageJson.h"
#include "package/SaverSettings.h"
#include "package/Windows1252.h"

namespace glimmer::tool {
namespace fs = std::filesystem;
using nlohmann::json;

// The ranges and defaults quoted here are plain text, not drawn from the field tables or from
// NewSaverContent, so a change to either has to be repeated here by hand.
const char* const kManifestHelp =
    "Manifest (JSON; every field optional unless noted, values shown are examples\n"
    "unless marked default, unset item fields are 0, file paths relative to the\n"
    "manifest's folder, names as in the package layout):\n"
    "  {\n"
    "    \"output\": \"show.scr\", \"stub\": \"path/to/glimmerbox-player\",\n"
    "    \"compress\": true,                  items, masks and music (default true)\n"
    "    \"texts\": { \"Title\": \"My Show\", \"AboutText\": \"...\", \"Website\": \"https://...\",\n"
    "               \"F1link\": \"...\", \"Exitlink\": \"...\", \"Bannerlink\": \"...\",\n"
    "               \"Reserved4\" ... \"Reserved15\": \"...\",\n"
    "               \"Effect\": \"all\" | [1, 5, 116] },   default all 116 effects\n"
    "    \"defaults\": { \"Seconds\": 1..1000000 (default 5), \"DisplayOrder\": 0|1|2 (default 0),\n"
    "                  \"Stretch\": 0..5 (default 0), \"EffectSpeed\": 1..10 (default 4),\n"
    "                  \"GradientStyle\": 1..8 (default 1),\n"
    "                  \"BackgroundPictureMode\": 0 tile|1 fit|2 centre (default 0),\n"
    "                  \"BackgroundColor1\": \"#RRGGBB\" | 0x00BBGGRR number, \"BackgroundColor2\": ...,\n"
    "                  \"RandomColors\", \"RandomGradient\", \"RenewBackground\", \"Loop\", \"Mute\",\n"
    "                  \"ShuffleMelody\", \"DesktopStart\", \"FirstItemOnce\", \"PlayOneRandom\",\n"
    "                  \"ExitMouseMove\", \"ExitMouseButton\", \"ExitKeyboard\", \"ExitESC\",\n"
    "                  \"HideGeneralTab\", \"HidePositionTab\", \"HideEffectsTab\", \"HideSoundTab\",\n"
    "                  \"HideBehaviorTab\": true|false\n"
    "                  (Loop and the four Exit flags default to true, the others to false) },\n"
    "    \"items\": [ { \"file\": \"a.jpg\" (required), \"Ext\": \".jpg\" (default from the file),\n"
    "                 \"Text\": \"caption\", \"TextFont\": \"DejaVu Sans\", \"TextSize\": 24,\n"
    "                 \"TextStyle\": bits 1 underline 2 bold 4 italic 8 strike-out,\n"
    "                 \"TextPosition\": 0..6, \"TextColor\": \"#FFFFFF\", \"TextBackColor\": \"#000000\",\n"
    "                 \"TextMargin\": 10, \"TextTransparent\": 1, \"TextMultiLine\": 0, \"TextShadow\": 1,\n"
    "                 \"Duration\": seconds up to 1000000, \"ItemStretch\": -1|0..5 (default -1),\n"
    "                 \"MaskIndex\": -1 or an index into masks (default -1),\n"
    "                 \"Filter\": 0 none|1 mirror|2 grey, \"compress\": true|false } ],\n"
    "    \"masks\": [ { \"file\": \"m.png\", \"Format\": 0 BMP|1 PNG|2 GIF (default from the file),\n"
    "                 \"compress\": ... } ],\n"
    "    \"music\": [ { \"file\": \"tune.wav\", \"Ext\": \".wav\", \"compress\": ... } ],\n"
    "    \"background\": \"bg.jpg\" | { \"file\": \"bg.jpg\", \"Ext\": \".jpg\" },\n"
    "    \"preview\": \"preview.bmp\", \"banner\": \"banner.bmp\", \"flashControl\": \"swflash.ocx\"\n"
    "  }\n"
    "What a manifest may point at: every path in it (items, masks, music,\n"
    "background, preview, banner, flashControl, output, stub) is taken relative to\n"
    "the manifest's folder and must stay inside that folder once symlinks are\n"
    "resolved; \"../x\", \"/home/u/x\" or a symlink leading out are refused, and a\n"
    "FIFO or device is not read. Items must be regular files. The manifest's\n"
    "\"output\" and \"stub\" are used only when -o or --stub does not give them.\n"
    "A stub, from the manifest or the command line, must be a Glimmerbox player:\n"
    "the tool checks the mark every glimmerbox-player carries, not the file's\n"
    "name. -o and --stub on the command line may point anywhere.\n";

namespace {

// Validates and converts single JSON values. The methods take the field's name as where, so that a
// fault deep in a list is still reported by its full path. None of them changes the Reader, so one
// instance serves the whole parse.
class Reader {
 public:
  // The folder has to be resolved already: IsInside compares it with resolved paths name by name,
  // and a folder still holding a symlink would make files within it look as if they were outside.
  Reader(std::string manifest, fs::path folder) : manifest_(std::move(manifest)), folder_(std::move(folder)) {}

  // Being noreturn is what lets Flag and Color end in a call to this without returning a value.
  [[noreturn]] void Fail(const std::string& where, const std::string& message) const {
    throw ManifestError(manifest_ + ": " + where + ": " + message);
  }

  // Refusing unknown names turns a misspelled field into an error rather than a setting that is
  // silently ignored. The object test comes first, so callers can look up fields afterwards
  // without testing the type again.
  void OnlyKeys(const json& obj, const std::string& where, const std::set<std::string>& allowed) const {
    if (!obj.is_object()) Fail(where, "expected an object");
    for (const auto& [key, value] : obj.items()) {
      if (!allowed.count(key)) Fail(Join(where, key), "unknown field");
    }
  }

  // Join("items[0]", "Ext") gives items[0].Ext; an empty where gives the bare key.
  static std::string Join(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
  }

  // A caller's own bounds must stay within those of int32_t, because the range test is what makes
  // the narrowing cast at the end lossless.
  int32_t Int(const json& v, const std::string& where, int64_t lo = std::numeric_limits<int32_t>::min(),
              int64_t hi = std::numeric_limits<int32_t>::max()) const {
    // A number written as 5.0 is refused as well, since the JSON library holds it as floating
    // point.
    if (!v.is_number_integer()) Fail(where, "expected an integer");
    // An unsigned number past int64 would wrap to a negative one.
    const bool huge = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
    // The clamped value lies above the upper bound of int32_t, so the range test below refuses it
    // like any other number that is too large.
    const int64_t n = huge ? INT64_MAX : v.get<int64_t>();
    if (n < lo || n > hi) Fail(where, "must be in " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int32_t>(n);
  }

  // The numbers 0 and 1 are taken as well as true and false; 2 or the string "true" fails.
  bool Flag(const json& v, const std::string& where) const {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) return v.get<int64_t>() == 1;
    Fail(where, "expected true or false");
  }

  // "#RRGGBB" or a number 0x00BBGGRR.
  ColorValue Color(const json& v, const std::string& where) const {
    if (v.is_number_integer()) {
      // An unsigned number past INT64_MAX turns negative in this conversion, so the test for n < 0
      // refuses it too.
      const int64_t n = v.get<int64_t>();
      if (n < 0 || n > 0xFFFFFFFFLL) Fail(where, "colour number out of range");
      return static_cast<ColorValue>(n);
    }
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      // The digits are checked before std::stoul sees them, because it would accept a sign or
      // leading spaces and would stop quietly at the first character that is not a digit. Six hex
      // digits always fit in 32 bits.
      if (s.size() == 7 && s[0] == '#' &&
          std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        const auto rgb = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
        // Swaps red and blue and leaves green in place: "#FF8000" is read as 0xFF8000 and becomes
        // 0x000080FF.
        return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
      }
    }
    Fail(where, "expected a colour \"#RRGGBB\" or a number 0x00BBGGRR");
  }

  // The length is measured after the conversion, so maxBytes counts Windows-1252 bytes, one for
  // each character: an e with an acute accent takes two bytes in the manifest but counts as one
  // here.
  std::string Text(const json& v, const std::string& where, size_t maxBytes) const {
    if (!v.is_string()) Fail(where, "expected a string");
    std::string t = PackageText(v.get<std::string>(), manifest_ + ": " + where);
    if (t.size() > maxBytes) Fail(where, "longer than " + std::to_string(maxBytes) + " characters");
    return t;
  }

  // Five characters include the dot, so ".jpeg" just fits.
  std::string Ext(const json& v, const std::string& where) const {
    std::string e = Text(v, where, 5);
    return e;
  }

  // A path of the manifest, resolved (symlinks too) and kept inside the
  // manifest's folder, so that a manifest from elsewhere can neither read
  // files outside it into the package nor write outside it.
  std::string PathOf(const json& v, const std::string& where) const {
    if (!v.is_string() || v.get<std::string>().empty()) Fail(where, "expected a file name");
    const std::string given = v.get<std::string>();
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist yet, which an output file
    // needs. An absolute path replaces folder_ in the join, so it passes only if it leads back
    // into the folder.
    const fs::path resolved = fs::weakly_canonical(folder_ / fs::path(given), ec);
    if (ec || !IsInside(resolved)) {
      Fail(where, "\"" + given + "\" is outside the manifest's folder " + folder_.string());
    }
    return resolved.string();
  }

  // A file to read: inside the folder and a regular file. Read only when
  // the package is written.
  std::string File(const json& v, const std::string& where) const {
    // PathOf has already followed the symlinks, so the stat below looks at the real target, and
    // the regular-file test keeps out folders, FIFOs and devices.
    const std::string path = PathOf(v, where);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Fail(where, "cannot open " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) Fail(where, path + " is not a regular file");
    return path;
  }

  // An explicit "Ext" wins over the file's own extension. Call this after File has accepted
  // obj["file"]: looking up a missing key in a const object is undefined, and a value that is not
  // a string would throw the library's exception instead of a ManifestError.
  std::string ExtFromFile(const json& obj, const std::string& where) const {
    if (obj.contains("Ext")) return Ext(obj["Ext"], Join(where, "Ext"));
    const std::string ext = ExtOfFile(obj["file"].get<std::string>());
    if (ext.size() > 5) Fail(Join(where, "file"), "extension '" + ext + "' is longer than 5 characters; give \"Ext\"");
    return PackageText(ext, manifest_ + ": " + Join(where, "file"));
  }

  const std::string& Manifest() const { return manifest_; }

 private:
  // Purely a comparison of names. With the folder /a/b, /a/b/c.jpg gives "c.jpg" and is inside,
  // /a/x.jpg gives "../x.jpg" and is outside, and the folder itself gives "." and is refused. An
  // empty result means that the two paths cannot be related.
  bool IsInside(const fs::path& resolved) const {
    const fs::path rel = resolved.lexically_relative(folder_);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
  }

  // The manifest's path as the caller gave it, used in messages and not for finding files.
  std::string manifest_;
  // The resolved folder that relative paths start from and that resolved paths must lie in.
  fs::path folder_;
};

// Overwrites the entries of c.ExtraData that the manifest names and leaves the others as they
// were. The accepted names come from ExtraDataName, so the check for unknown fields and the loop
// below cannot drift apart.
void ReadTexts(const Reader& r, const json& texts, PackageContent& c) {
  std::set<std::string> names;
  for (int i = 0; i < kExtraDataCount; ++i) names.insert(ExtraDataName(i));
  r.OnlyKeys(texts, "texts", names);
  for (int i = 0; i < kExtraDataCount; ++i) {
    const std::string name = ExtraDataName(i);
    if (!texts.contains(name)) continue;
    const json& v = texts[name];
    const std::string where = "texts." + name;
    if (i != kEffectText) {
      c.ExtraData[static_cast<size_t>(i)] = r.Text(v, where, kMaxExtraDataText);
      continue;
    }
    std::string effects;
    if (v.is_string() && v.get<std::string>() == "all") {
      effects = AllEffects();
    } else if (v.is_array()) {
      for (size_t k = 0; k < v.size(); ++k) {
        // The selection is stored as one byte per effect, in the manifest's order and with
        // duplicates kept: [1, 5, 116] becomes the bytes 01 05 74. The bounds keep 0 and numbers
        // above kEffectCount out. An empty array gives an empty selection.
        effects += static_cast<char>(r.Int(v[k], where + "[" + std::to_string(k) + "]", 1, kEffectCount));
      }
    } else {
      r.Fail(where, "expected \"all\" or an array of effect numbers 1..116");
    }
    c.ExtraData[kEffectText] = effects;
  }
}

// The three tables supply both the accepted names and the members to fill, so a new row in one of
// them is accepted and stored without a change here. Trailer fields that are not named in the
// manifest keep their values.
void ReadDefaults(const Reader& r, const json& d, PackageTrailer& t) {
  std::set<std::string> names;
  for (const auto& f : kTrailerDefaultInts) names.insert(f.Name);
  for (const auto& f : kTrailerColors) names.insert(f.Name);
  for (const auto& f : kTrailerFlags) names.insert(f.Name);
  r.OnlyKeys(d, "defaults", names);
  for (const auto& f : kTrailerDefaultInts) {
    if (d.contains(f.Name)) t.*f.Member = r.Int(d[f.Name], std::string("defaults.") + f.Name, f.Lo, f.Hi);
  }
  for (const auto& f : kTrailerColors) {
    if (d.contains(f.Name)) t.*f.Member = r.Color(d[f.Name], std::string("defaults.") + f.Name);
  }
  for (const auto& f : kTrailerFlags) {
    if (d.contains(f.Name)) t.*f.Member = r.Flag(d[f.Name], std::string("defaults.") + f.Name) ? 1 : 0;
  }
}

}  // namespace

// ParseManifest starts from this content, so these values are what a manifest gets for the fields
// it leaves out. They have to agree with the defaults stated in kManifestHelp.
PackageContent NewSaverContent() {
  PackageContent c;
  PackageTrailer& t = c.Trailer;
  t.Seconds = 5;
  t.EffectSpeed = 4;
  t.GradientStyle = 1;
  t.Loop = 1;
  t.ExitMouseMove = t.ExitMouseButton = t.ExitKeyboard = t.ExitESC = 1;
  c.ExtraData[kEffectText] = AllEffects();
  return c;
}

// Refuses the whole text when it cannot be converted, rather than dropping or replacing
// characters.
std::string PackageText(const std::string& utf8, const std::string& where) {
  auto t = Utf8ToWindows1252(utf8);
  if (!t) throw ManifestError(where + ": text has characters outside Windows-1252 (or is not UTF-8)");
  return *t;
}

// Takes the last extension only: "a.tar.gz" gives ".gz" and "a/b.JPG" gives ".JPG". A name that is
// nothing but ".jpg" counts as having none.
std::string ExtOfFile(const std::string& path) { return fs::path(path).extension().string(); }

// Compares in lower case because ExtOfFile keeps the case of the name. The cast to unsigned char
// is needed since std::tolower is undefined for negative values, which bytes above 0x7F can be.
int MaskFormatOfExt(const std::string& ext) {
  std::string e = ext;
  for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (e == ".bmp" || e == ".dib") return 0;
  if (e == ".png") return 1;
  if (e == ".gif") return 2;
  return -1;
}

BuildPlan LoadManifest(const std::string& path, const ManifestUse& use) {
  std::string text;
  try {
    // A failed read is rethrown as a ManifestError, so a caller meets the same exception type for
    // a manifest that cannot be read as for one with a wrong field.
    const auto bytes = ReadSourceFile(path);
    text.assign(bytes.begin(), bytes.end());
  } catch (const std::runtime_error& e) {
    throw ManifestError(path + ": cannot open the manifest: " + e.what());
  }
  std::error_code ec;
  // If the manifest is itself a symlink, its folder is the one that holds the real file, not the
  // one that holds the link. Messages go on using the path as given.
  const fs::path resolved = fs::canonical(path, ec);
  if (ec) throw ManifestError(path + ": cannot open the manifest: " + ec.message());
  return ParseManifest(text, path, resolved.parent_path(), use);
}

BuildPlan ParseManifest(std::string_view text, const std::string& path, const std::filesystem::path& folder,
                        const ManifestUse& use) {
  Reader r(path, folder);
  json m;
  try {
    m = json::parse(text);
  } catch (const json::exception& e) {  // parse_error, and out_of_range for numbers like 1e999
    throw ManifestError(path + ": not valid JSON: " + e.what());
  }
  r.OnlyKeys(m, "(top level)",
             {"output", "stub", "compress", "texts", "defaults", "items", "masks", "music", "background", "preview",
              "banner", "flashControl"});
  BuildPlan plan;
  // This has to come before the fields are read, since ReadTexts and ReadDefaults change only what
  // the manifest names.
  plan.Content = NewSaverContent();
  PackageContent& c = plan.Content;
  PackageTrailer& t = c.Trailer;

  // The command line's -o and --stub win; the manifest's are checked only
  // when they are used.
  if (m.contains("output") && !use.OutputGiven) plan.Output = r.PathOf(m["output"], "output");
  if (m.contains("stub") && !use.StubGiven) plan.Stub = r.PathOf(m["stub"], "stub");
  // The setting for items, masks and music tracks that have no "compress" of their own, so it is
  // read before the lists.
  const bool compress = m.contains("compress") ? r.Flag(m["compress"], "compress") : true;
  if (m.contains("texts")) ReadTexts(r, m["texts"], c);
  if (m.contains("defaults")) ReadDefaults(r, m["defaults"], t);

  // Gives the named array, or a shared empty one when the field is absent, so that the loops below
  // need no special case. A field that is present but null is an error, not an empty list.
  auto list = [&](const char* name) -> const json& {
    static const json empty = json::array();
    if (!m.contains(name)) return empty;
    if (!m[name].is_array()) r.Fail(name, "expected an array");
    return m[name];
  };
  // Makes sure that "file" exists before the loops use o["file"] on a const object, where a
  // missing key is undefined behaviour. The type of the value is left for Reader::File to check.
  auto needFile = [&](const json& obj, const std::string& where) {
    if (!obj.is_object()) r.Fail(where, "expected an object with \"file\"");
    if (!obj.contains("file")) r.Fail(where + ".file", "missing");
  };

  // The integer and colour names come from the same tables that the loop below reads with; the
  // names listed here are the ones it handles one by one.
  std::set<std::string> itemKeys = {"file", "Ext", "Text", "TextFont", "compress"};
  for (const auto& f : kItemInts) itemKeys.insert(f.Name);
  for (const auto& f : kItemColors) itemKeys.insert(f.Name);
  const json& items = list("items");
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string where = "items[" + std::to_string(i) + "]";
    const json& o = items[i];
    needFile(o, where);
    r.OnlyKeys(o, where, itemKeys);
    ImageItem item;
    item.File = r.File(o["file"], where + ".file");
    item.Entry.Ext.Set(r.ExtFromFile(o, where));
    for (const auto& f : kItemInts) {
      if (o.contains(f.Name)) item.Entry.*f.Member = r.Int(o[f.Name], where + "." + f.Name, f.Lo, f.Hi);
    }
    for (const auto& f : kItemColors) {
      if (o.contains(f.Name)) item.Entry.*f.Member = r.Color(o[f.Name], where + "." + f.Name);
    }
    if (o.contains("Text")) item.Entry.Text.Set(r.Text(o["Text"], where + ".Text", ShortString252::kMaxLength));
    if (o.contains("TextFont")) {
      item.Entry.TextFont.Set(r.Text(o["TextFont"], where + ".TextFont", ShortString252::kMaxLength));
    }
    item.Compress = o.contains("compress") ? r.Flag(o["compress"], where + ".compress") : compress;
    c.Images.push_back(std::move(item));
  }

  const json& masks = list("masks");
  for (size_t i = 0; i < masks.size(); ++i) {
    const std::string where = "masks[" + std::to_string(i) + "]";
    const json& o = masks[i];
    needFile(o, where);
    r.OnlyKeys(o, where, {"file", "Format", "compress"});
    MaskItem mask;
    mask.File = r.File(o["file"], where + ".file");
    if (o.contains("Format")) {
      // A given Format may be any byte value and is stored unchanged, without being compared with
      // the file's extension.
      mask.Entry.Format = static_cast<uint8_t>(r.Int(o["Format"], where + ".Format", 0, 255));
    } else {
      const int format = MaskFormatOfExt(ExtOfFile(o["file"].get<std::string>()));
      if (format < 0) r.Fail(where + ".file", "not a .bmp, .png or .gif file; give \"Format\"");
      mask.Entry.Format = static_cast<uint8_t>(format);
    }
    mask.Compress = o.contains("compress") ? r.Flag(o["compress"], where + ".compress") : compress;
    c.Masks.push_back(std::move(mask));
  }
  // Has to wait until the masks are read. With two masks, the indexes 0 and 1 pass and 2 is
  // refused; a negative index means no mask and is not looked up.
  for (size_t i = 0; i < c.Images.size(); ++i) {
    const int32_t mi = c.Images[i].Entry.MaskIndex;
    if (mi >= 0 && static_cast<size_t>(mi) >= c.Masks.size()) {
      r.Fail("items[" + std::to_string(i) + "].MaskIndex", "there is no mask " + std::to_string(mi));
    }
  }

  const json& music = list("music");
  for (size_t i = 0; i < music.size(); ++i) {
    const std::string where = "music[" + std::to_string(i) + "]";
    const json& o = music[i];
    needFile(o, where);
    r.OnlyKeys(o, where, {"file", "Ext", "compress"});
    MusicItem track;
    track.File = r.File(o["file"], where + ".file");
    track.Entry.Ext.Set(r.ExtFromFile(o, where));
    track.Compress = o.contains("compress") ? r.Flag(o["compress"], where + ".compress") : compress;
    c.Music.push_back(std::move(track));
  }

  if (m.contains("background")) {
    json o = m["background"];
    // The short form is wrapped into an object so that both forms take the same path below. This
    // is why o is a copy, and why a fault in the short form is reported under background.file too.
    if (o.is_string()) o = json{{"file", o}};
    needFile(o, "background");
    r.OnlyKeys(o, "background", {"file", "Ext"});
    c.BackgroundFile = r.File(o["file"], "background.file");
    t.BackgroundExt.Set(r.ExtFromFile(o, "background"));
  }
  if (m.contains("preview")) c.PreviewFile = r.File(m["preview"], "preview");
  if (m.contains("banner")) c.BannerFile = r.File(m["banner"], "banner");
  if (m.contains("flashControl")) c.FlashControlFile = r.File(m["flashControl"], "flashControl");
  return plan;
}

// Overrides both the manifest's general "compress" and the flags of single entries, so it has to
// run after ParseManifest has filled the lists.
void ForceStored(PackageContent& content) {
  for (auto& i : content.Images) i.Compress = false;
  for (auto& m : content.Masks) m.Compress = false;
  for (auto& s : content.Music) s.Compress = false;
}

}  // namespace glimmer::tool
