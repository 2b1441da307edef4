// glimmerbox settings: the user's stored settings of one saver, in the same
// store the player reads and its configuration dialog writes.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "Command.h"
#include "SaverFile.h"
#include "package/CacheBudget.h"
#include "package/PhotoSettings.h"
#include "package/SaverSettings.h"
#include "platform/SqliteRegistryStore.h"

namespace glimmer::tool {
namespace {

constexpr const char* kName = "settings";
// ScreenSaveUsePassword is kept under this key, which all savers share; the other keys go under
// the saver's own settings key.
constexpr const char* kDesktopKey = "Control Panel\\Desktop";

constexpr const char* kHelp =
    "Usage: glimmerbox settings SAVER [KEY [VALUE]]\n"
    "       glimmerbox settings SAVER --reset\n"
    "\n"
    "Without KEY: lists the saver's settings as the player reads them (the\n"
    "stored value, or the package's default where none is stored) and the\n"
    "desktop value the player reads. With KEY: prints that value. With KEY\n"
    "VALUE: checks VALUE and stores it (nothing is written when it is refused).\n"
    "--reset forgets every stored setting of the saver (the package's defaults\n"
    "apply again). Keys, in any case:\n"
    "  Seconds          display time of an item, 1..60\n"
    "  Stretch          0 resize to fit, 1 stretch, 2 original size centred,\n"
    "                   3 original size at random, 4 shrink if too big centred,\n"
    "                   5 shrink if too big at random\n"
    "  DisplayOrder     0 sequential, 1 random, 2 mixed\n"
    "  EffectSpeed      1..10\n"
    "  Effect           the effects to choose from: numbers and ranges 1..116\n"
    "                   (\"1,5,20-30\"), \"all\" or \"none\"\n"
    "  DesktopStart Loop Mute ShuffleMelody PlayOneRandom\n"
    "  ExitMouseMove ExitMouseButton ExitKeyboard ExitESC\n"
    "                   on/off (also 1/0, true/false, yes/no)\n"
    "  PictureCacheMB   megabytes the slideshow may keep of pictures ready to\n"
    "                   show, 1..1048576, or 0 / \"default\": a quarter of the\n"
    "                   machine's memory, at most 1024\n"
    "  PanZoom          slow pan and zoom while a picture is shown: 0 (off)\n"
    "                   to 100 (strongest)\n"
    "  FillBehind       bars beside a fitted picture show it blurred: on/off\n"
    "                   (these two are not in the package: off unless set here\n"
    "                   or by 'glimmerbox install --store' from the values the\n"
    "                   saver was built to suggest)\n"
    "  ScreenSaveUsePassword   (desktop, every saver) ask for the password\n"
    "                   before the full-screen saver (/s) ends: on/off\n"
    "The store is $XDG_CONFIG_HOME/glimmerbox/registry.sqlite (~/.config when\n"
    "unset); a saver's settings are kept under its title.\n"
    "\n"
    "Exit status: 0 done, 1 the store cannot be used, 2 SAVER is not a saver,\n"
    "64 usage error or a refused VALUE.\n";

// Selects how a key's text is parsed, which registry type holds it (String for Effects, DWord for
// the rest) and how it is printed.
enum class Kind { Integer, Boolean, Effects, CacheBudget };

// Low and High are inclusive and are checked for Integer and CacheBudget only; the other kinds
// leave them at 0.
struct Key {
  const char* Name;
  Kind Type;
  int Low = 0;
  int High = 0;
};

// In the store's reading order; the ranges are the configuration dialog's.
constexpr Key kKeys[] = {
    {"Seconds", Kind::Integer, 1, 60},       {"Stretch", Kind::Integer, 0, 5},
    {"DisplayOrder", Kind::Integer, 0, 2},   {"DesktopStart", Kind::Boolean},
    {"Loop", Kind::Boolean},                 {"Mute", Kind::Boolean},
    {"ShuffleMelody", Kind::Boolean},        {"Effect", Kind::Effects},
    {"EffectSpeed", Kind::Integer, 1, 10},   {"PlayOneRandom", Kind::Boolean},
    {"ExitMouseMove", Kind::Boolean},        {"ExitMouseButton", Kind::Boolean},
    {"ExitKeyboard", Kind::Boolean},         {"ExitESC", Kind::Boolean},
    {"PictureCacheMB", Kind::CacheBudget, 0, 1 << 20}, {"PanZoom", Kind::Integer, 0, kMaxPanZoom},
    {"FillBehind", Kind::Boolean},           {"ScreenSaveUsePassword", Kind::Boolean}};
constexpr const char* kPasswordName = "ScreenSaveUsePassword";

std::string Lower(std::string s) {
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
  // for which it is undefined.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Ignores case, so "exitesc" finds ExitESC. The pointer leads into the constant table and stays
// valid; nullptr means there is no such key.
const Key* FindKey(const std::string& name) {
  for (const Key& k : kKeys)
    if (Lower(k.Name) == Lower(name)) return &k;
  return nullptr;
}

// Goes through std::string because == on two char pointers would compare addresses, not text.
bool IsDesktop(const Key& k) { return std::string(k.Name) == kPasswordName; }
// These two have no package default, so CurrentValue reports them as off when nothing is stored.
bool IsPhotoSetting(const Key& k) { return std::string(k.Name) == kPanZoomName || std::string(k.Name) == kFillBehindName; }

// Accepts decimal digits with an optional minus in front; a plus, spaces or trailing text are
// refused. The limit of nine characters keeps stol from overflowing even where long has 32 bits,
// as the largest input is 999999999.
std::optional<long> ParseInteger(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (size_t j = i; j < text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
  return std::stol(text);
}

// "1,5,20-30", "all", "none" or "" to the EffectSelection bytes.
std::optional<std::string> ParseEffects(const std::string& text, std::string& error) {
  const std::string lower = Lower(text);
  if (lower == "all") return AllEffects();
  if (lower == "none" || lower.empty()) return std::string();
  // One check per effect, so repeats and overlaps such as "3,1-5" count each effect once.
  CheckList list(kEffectCount);
  std::stringstream parts(text);
  // An empty part, as in "1,,5", is refused as not being a number, but a comma at the very end
  // adds no part.
  for (std::string part; std::getline(parts, part, ',');) {
    // Searching from position 1 leaves a leading minus with its number: "-5" becomes -5 and fails
    // the range check, while "20-30" splits into 20 and 30.
    const size_t dash = part.find('-', 1);
    const std::optional<long> from = ParseInteger(part.substr(0, dash));
    const std::optional<long> to = dash == std::string::npos ? from : ParseInteger(part.substr(dash + 1));
    if (!from || !to || *from < 1 || *to > kEffectCount || *from > *to) {
      error = "'" + part + "' is not an effect number or range within 1.." + std::to_string(kEffectCount);
      return std::nullopt;
    }
    // Effect numbers start at 1 and list positions at 0, so 20-30 checks positions 19 to 29.
    for (long n = *from; n <= *to; ++n) list.SetChecked(static_cast<int>(n - 1), true);
  }
  return EffectListToString(list);
}

// Turns command-line text into the value to store, without touching the store itself. When the
// text is refused, error holds the message that Run hands to UsageError.
std::optional<RegistryValue> ParseValue(const Key& key, const std::string& text, std::string& error) {
  switch (key.Type) {
    case Kind::CacheBudget:
      // 0 is the stored form of the default, so this word and a typed 0 give the same value. Other
      // text falls through to the range check with this key's own Low and High.
      if (Lower(text) == "default") return RegistryValue::OfDWord(0);
      [[fallthrough]];
    case Kind::Integer: {
      const std::optional<long> v = ParseInteger(text);
      if (!v || *v < key.Low || *v > key.High) {
        error = std::string(key.Name) + " takes a whole number from " + std::to_string(key.Low) + " to " +
                std::to_string(key.High) + ", not '" + text + "'";
        return std::nullopt;
      }
      return RegistryValue::OfDWord(static_cast<uint32_t>(*v));
    }
    case Kind::Boolean: {
      const std::string t = Lower(text);
      if (t == "1" || t == "on" || t == "true" || t == "yes") return RegistryValue::OfDWord(1);
      if (t == "0" || t == "off" || t == "false" || t == "no") return RegistryValue::OfDWord(0);
      error = std::string(key.Name) + " is on or off (1/0, true/false, yes/no), not '" + text + "'";
      return std::nullopt;
    }
    case Kind::Effects: {
      std::optional<std::string> bytes = ParseEffects(text, error);
      // Only nullopt is a refusal; an empty string is a valid result and is how "none" gets
      // stored.
      if (!bytes) return std::nullopt;
      return RegistryValue::OfString(*bytes);
    }
  }
  return std::nullopt;
}

// Runs of three or more consecutive numbers as ranges ("1-116").
std::string EffectsText(const std::string& selection) {
  if (selection.empty()) return "none";
  std::string out;
  for (size_t i = 0; i < selection.size();) {
    // j moves on to the last entry of the run that starts at i. Bytes are compared as unsigned, so
    // a run does not break between 127 and 128 where char is signed.
    size_t j = i;
    while (j + 1 < selection.size() && static_cast<unsigned char>(selection[j + 1]) == static_cast<unsigned char>(selection[j]) + 1) ++j;
    const int first = static_cast<unsigned char>(selection[i]);
    out += out.empty() ? "" : ",";
    // Entries 1,2,3,5,6 print as "1-3,5,6": the first run reaches i + 2 and becomes a range, the
    // second is too short and its numbers are written one at a time.
    if (j >= i + 2) {
      out += std::to_string(first) + "-" + std::to_string(static_cast<unsigned char>(selection[j]));
      i = j + 1;
    } else {
      out += std::to_string(first);
      ++i;
    }
  }
  return out;
}

// Picks String or DWord by the key's kind, so the value must already have the matching type.
// ParseValue produces it that way, and CurrentValue replaces a stored value of another type.
std::string Shown(const Key& key, const RegistryValue& value) {
  if (key.Type == Kind::Effects) return EffectsText(value.String);
  if (key.Type == Kind::Boolean) return value.DWord != 0 ? "on" : "off";
  // Seen after the user stores 0; for printing and listing, CurrentValue has already put the
  // default's megabytes in place of a stored 0.
  if (key.Type == Kind::CacheBudget && value.DWord == 0) return "default";
  return std::to_string(value.DWord);
}

// The package's default of a saver setting, as the store would hold it.
RegistryValue DefaultOf(const Key& key, const SaverSettings& d) {
  const std::string name = key.Name;
  if (name == "Effect") return RegistryValue::OfString(d.Effect);
  // The shift turns bytes into megabytes: 536870912 >> 20 is 512.
  if (name == kCacheBudgetName) return RegistryValue::OfDWord(static_cast<uint32_t>(DefaultCacheBudget(PhysicalMemoryBytes()) >> 20));
  const std::pair<const char*, int32_t> values[] = {
      {"Seconds", d.Seconds}, {"Stretch", d.Stretch}, {"DisplayOrder", d.DisplayOrder},
      {"DesktopStart", d.DesktopStart}, {"Loop", d.Loop}, {"Mute", d.Mute}, {"ShuffleMelody", d.ShuffleMelody},
      {"EffectSpeed", d.EffectSpeed}, {"PlayOneRandom", d.PlayOneRandom}, {"ExitMouseMove", d.ExitMouseMove},
      {"ExitMouseButton", d.ExitMouseButton}, {"ExitKeyboard", d.ExitKeyboard}, {"ExitESC", d.ExitESC}};
  for (const auto& [n, v] : values)
    if (name == n) return RegistryValue::OfDWord(static_cast<uint32_t>(v));
  // PanZoom and FillBehind also end here when their stored value has the wrong type.
  return RegistryValue::OfDWord(0);  // the desktop's password flag: off when unset
}

struct Current {
  RegistryValue Value;
  std::string Source;  // "stored", "package default", ...
};

// Finds the value in effect and says where it came from. A stored value wins only if its type fits
// and, for the cache budget, it is not 0.
Current CurrentValue(RegistryStore& store, const std::string& settingsKey, const Key& key, const SaverSettings& defaults) {
  const std::string path = IsDesktop(key) ? std::string(kDesktopKey) : settingsKey;
  std::optional<RegistryValue> stored = store.Read(path, key.Name);
  const RegistryType wanted = key.Type == Kind::Effects ? RegistryType::String : RegistryType::DWord;
  // Has to come before the cache budget test below, since DWord means something only in a value of
  // that type.
  if (stored && stored->Type != wanted) {
    return {DefaultOf(key, defaults), "stored value has the wrong type; set it again"};
  }
  // The player reads a stored 0 as "use the default", and so does the list.
  if (key.Type == Kind::CacheBudget && (!stored || stored->DWord == 0)) {
    return {DefaultOf(key, defaults), "default: a quarter of memory, at most 1024"};
  }
  if (stored) return {*stored, IsDesktop(key) ? "desktop, stored" : "stored"};
  if (IsPhotoSetting(key)) return {RegistryValue::OfDWord(0), "default: off"};
  return {DefaultOf(key, defaults), IsDesktop(key) ? "desktop, not set" : "package default"};
}

// Checks all arguments before opening the saver, and reads the saver before opening the store, so
// a usage error or a broken package leaves the stored settings as they were. After that it does
// one thing: reset, store, print one value or list them all.
int Run(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool reset = false;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (a == "--reset") {
      reset = true;
    } else if (a.size() > 1 && a[0] == '-' && a.rfind("--", 0) == 0) {
      return UsageError(kName, "unknown option " + a);
    } else {
      // A value such as "-5" lands here, because only a double dash marks an option; for a numeric
      // key ParseValue then refuses it and names the range.
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 3) return UsageError(kName, "expected SAVER [KEY [VALUE]]");
  if (reset && positional.size() != 1) return UsageError(kName, "--reset takes only SAVER");
  const Key* key = nullptr;
  if (positional.size() >= 2) {
    key = FindKey(positional[1]);
    if (key == nullptr) return UsageError(kName, "unknown key '" + positional[1] + "'");
  }
  std::optional<RegistryValue> newValue;
  if (positional.size() == 3) {
    std::string error;
    // key cannot be null here: with three positionals, FindKey has already succeeded above.
    newValue = ParseValue(*key, positional[2], error);
    if (!newValue) return UsageError(kName, error);
  }

  int status = 0;
  const std::optional<Package> pkg = OpenSaver(kName, positional[0], status);
  if (!pkg) return status;
  const SaverSettings defaults = DefaultSettings(pkg->Trailer, pkg->Effect());
  // Built from the title as the package holds it, not from its UTF-8 form or the file name. Savers
  // with the same title therefore share their settings, and a renamed file keeps them.
  const std::string settingsKey = SettingsKey(pkg->Title());
  try {
    // Constructed inside the try, so that a RegistryError while opening the store also ends in
    // status 1.
    SqliteRegistryStore store;
    if (reset) {
      // The ScreenSaveUsePassword flag survives a reset, as it is kept under the desktop key and
      // applies to every saver.
      store.DeleteKey(settingsKey);
      std::cout << "forgot the stored settings of " << SaverTitle(*pkg, positional[0]) << "\n";
      return 0;
    }
    if (newValue) {
      // The name is written in the table's spelling, however the user typed it.
      store.Write(IsDesktop(*key) ? std::string(kDesktopKey) : settingsKey, {{key->Name, *newValue}});
      // Echoes the parsed value, not the typed text: "yes" comes back as "on".
      std::cout << key->Name << " = " << Shown(*key, *newValue) << "\n";
      return 0;
    }
    if (key != nullptr) {
      std::cout << Shown(*key, CurrentValue(store, settingsKey, *key, defaults).Value) << "\n";
      return 0;
    }
    std::cout << SaverTitle(*pkg, positional[0]) << "\n";
    for (const Key& k : kKeys) {
      const Current c = CurrentValue(store, settingsKey, k, defaults);
      const std::string name = k.Name;
      const std::string value = Shown(k, c.Value);
      // Pads names to 22 columns and values to 12, but with at least one space: Seconds is
      // followed by 15, a long effect list by one.
      std::cout << "  " << name << std::string(name.size() < 22 ? 22 - name.size() : 1, ' ') << value
                << std::string(value.size() < 12 ? 12 - value.size() : 1, ' ') << "(" << c.Source << ")\n";
    }
  } catch (const RegistryError& e) {
    std::cerr << "glimmerbox settings: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Constructed at program start, which is how main can find the command in its list without naming
// it.
const CommandRegistrar kRegistrar(kName, "show or change a saver's stored settings", Run);

}  // namespace
}  // namespace glimmer::tool
