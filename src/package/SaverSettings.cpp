/*
 * Merges a package's own settings with the values stored in the registry, writes them back, and
 * converts between stored numbers and the choices of the settings window. VisitSettings names each
 * value once and is run with either a Loader or a Storer, so both directions use the same names
 * and types. Defaults come from the trailer, and stored values then replace them one by one. The
 * remaining functions map effect strings to check lists, and the stretch and order numbers to
 * buttons and back.
 */
#include "package/SaverSettings.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "package/Windows1252.h"

namespace glimmer {
namespace {

// The 14 values in reading order; loading and storing both walk this list.
template <class V, class S>
void VisitSettings(V& v, S& s) {
  v.Int("Seconds", s.Seconds);
  v.Int("Stretch", s.Stretch);
  v.Int("DisplayOrder", s.DisplayOrder);
  v.Bool("DesktopStart", s.DesktopStart);
  v.Bool("Loop", s.Loop);
  v.Bool("Mute", s.Mute);
  v.Bool("ShuffleMelody", s.ShuffleMelody);
  v.String("Effect", s.Effect);
  v.Int("EffectSpeed", s.EffectSpeed);
  v.Bool("PlayOneRandom", s.PlayOneRandom);
  v.Bool("ExitMouseMove", s.ExitMouseMove);
  v.Bool("ExitMouseButton", s.ExitMouseButton);
  v.Bool("ExitKeyboard", s.ExitKeyboard);
  v.Bool("ExitESC", s.ExitESC);
}

// Reads each existing value over the one already there; a value of the
// other type counts as missing.
struct Loader {
  // Both members are references, so a Loader must not outlive the store and key it was made with.
  RegistryStore& store;
  const std::string& key;
  template <class T, class Read>
  static std::optional<T> Typed(Read read) {
    // Only a type mismatch is swallowed here. Other registry errors pass through to LoadSettings,
    // which then gives up the whole load.
    try {
      return read();
    } catch (const RegistryTypeError&) {
      return std::nullopt;
    }
  }
  void Int(const char* name, int32_t& value) {
    // The DWORD is cast back to signed, undoing Storer's cast: -1 is stored as 0xFFFFFFFF and
    // loads as -1. No range is checked.
    if (auto v = Typed<uint32_t>([&] { return store.ReadInteger(key, name); })) value = static_cast<int32_t>(*v);
  }
  void Bool(const char* name, bool& value) {
    if (auto v = Typed<uint32_t>([&] { return store.ReadInteger(key, name); })) value = *v != 0;
  }
  void String(const char* name, std::string& value) {
    if (auto v = Typed<std::string>([&] { return store.ReadString(key, name); })) value = std::move(*v);
  }
};

// Collects every value for one write; Booleans as 1 and 0.
struct Storer {
  RegistryValues values;
  void Int(const char* name, int32_t value) {
    values.emplace_back(name, RegistryValue::OfDWord(static_cast<uint32_t>(value)));
  }
  void Bool(const char* name, bool value) { values.emplace_back(name, RegistryValue::OfDWord(value ? 1u : 0u)); }
  void String(const char* name, const std::string& value) {
    values.emplace_back(name, RegistryValue::OfString(value));
  }
};

}  // namespace

SaverSettings DefaultSettings(const PackageTrailer& t, const std::string& effect) {
  SaverSettings s;
  s.Seconds = t.Seconds;
  s.Stretch = t.Stretch;
  s.DisplayOrder = t.DisplayOrder;
  s.DesktopStart = t.DesktopStart != 0;
  s.Loop = t.Loop != 0;
  s.Mute = t.Mute != 0;
  s.ShuffleMelody = t.ShuffleMelody != 0;
  s.Effect = effect;
  s.EffectSpeed = t.EffectSpeed;
  s.PlayOneRandom = t.PlayOneRandom != 0;
  s.ExitMouseMove = t.ExitMouseMove != 0;
  s.ExitMouseButton = t.ExitMouseButton != 0;
  s.ExitKeyboard = t.ExitKeyboard != 0;
  s.ExitESC = t.ExitESC != 0;
  return s;
}

std::string SettingsKey(const std::string& title) {
  // The title is in Windows-1252 and the key in UTF-8. The title is part of the path, so savers
  // with the same title share their settings.
  return "\\Software\\Lumenforge\\" + Windows1252ToUtf8(title);
}

SaverSettings LoadSettings(RegistryStore& store, const std::string& key, const SaverSettings& defaults,
                           std::string* failure) {
  SaverSettings s = defaults;
  if (failure != nullptr) failure->clear();
  try {
    // A missing key is the normal first run: the defaults are returned and failure stays empty.
    if (!store.KeyExists(key)) return s;
    Loader loader{store, key};
    VisitSettings(loader, s);
  } catch (const RegistryError& e) {
    std::fprintf(stderr, "%s: %s; running on the saver's own settings\n", program_invocation_short_name, e.what());
    if (failure != nullptr) *failure = e.what();
    // Returns defaults and not s, which may already hold some stored values, so a failed load
    // never gives a mixture.
    return defaults;
  }
  return s;
}

void StoreSettings(RegistryStore& store, const std::string& key, const SaverSettings& s) {
  Storer storer;
  VisitSettings(storer, s);
  // One write for the whole list, after every value has been collected.
  store.Write(key, storer.values);
}

std::string AllEffects() {
  std::string s;
  // An effect selection is a string with one character per effect, whose code is the effect's
  // number from 1; the numbers are not digits.
  for (int e = 1; e <= kEffectCount; ++e) s += static_cast<char>(e);
  return s;
}

std::string EffectListToString(const CheckListModel& list) {
  std::string s;
  for (int i = 0; i < list.Count(); ++i) {
    // List rows count from 0 and effects from 1: rows 0 and 2 checked give the bytes 1 and 3.
    if (list.Checked(i)) s += static_cast<char>(static_cast<uint8_t>(i + 1));
  }
  return s;
}

void EffectStringToList(const std::string& selection, CheckListModel& list) {
  // Cleared first, so the list ends up showing exactly the selection and no earlier checks.
  for (int i = 0; i < list.Count(); ++i) list.SetChecked(i, false);
  for (char c : selection) {
    // The cast through uint8_t keeps bytes above 127 positive where char is signed: byte 200
    // becomes row 199, not a negative index. Byte 0 gives -1 and is skipped, as are rows past the
    // end; a repeated byte just checks its row again.
    const int index = static_cast<int>(static_cast<uint8_t>(c)) - 1;
    if (index >= 0 && index < list.Count()) list.SetChecked(index, true);
  }
}

// Splits the stretch number into a size and a position choice. 0 and 1 set no position, and an
// unknown number leaves both members at their initial values.
StretchButtons ButtonsForStretch(int32_t stretch) {
  StretchButtons b;
  switch (stretch) {
    case 0: b.Size = SizeButton::Resize; break;
    case 1: b.Size = SizeButton::Stretch; break;
    case 2: b.Size = SizeButton::None; b.Position = PositionButton::Center; break;
    case 3: b.Size = SizeButton::None; b.Position = PositionButton::Random; break;
    case 4: b.Size = SizeButton::ResizeBig; b.Position = PositionButton::Center; break;
    case 5: b.Size = SizeButton::ResizeBig; b.Position = PositionButton::Random; break;
    default: break;
  }
  return b;
}

int SizeTag(SizeButton b) {
  switch (b) {
    case SizeButton::Resize: return 0;
    case SizeButton::Stretch: return 1;
    // 2 and 4 leave a gap after each, so that adding the position tag 0 or 1 gives 2 to 5 without
    // a clash.
    case SizeButton::None: return 2;
    case SizeButton::ResizeBig: return 4;
  }
  return 0;
}

int PositionTag(PositionButton b) { return b == PositionButton::Random ? 1 : 0; }

bool PositionGroupEnabled(SizeButton b) { return b == SizeButton::None || b == SizeButton::ResizeBig; }

int32_t StretchFromTags(int sizeTag, int positionTag) {
  // The inverse of ButtonsForStretch: ResizeBig with Random is 4 + 1 = 5, which splits back into
  // the same pair. For sizes 0 and 1 the position tag is ignored; adding it would turn 0 into 1, a
  // different size.
  return (sizeTag == 2 || sizeTag == 4) ? sizeTag + positionTag : sizeTag;
}

OrderButton ButtonForDisplayOrder(int32_t order) {
  if (order == 1) return OrderButton::Random;
  if (order == 2) return OrderButton::Mixed;
  // Sequential stands for 0 and also for any number not known here.
  return OrderButton::Sequential;
}

}  // namespace glimmer
