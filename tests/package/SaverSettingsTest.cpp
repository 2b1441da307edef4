/*
 * Checks how a saver's settings travel: defaults built from the package trailer and an effect
 * string are overlaid with values found under a per-title registry key, and a changed set is
 * stored back in one write. MemoryRegistryStore stands in for the real store, and its write count
 * shows whether a step wrote at all. The later tests cover the mappings the settings panel needs,
 * between effect codes and a check list and between the Stretch number and two groups of buttons.
 * Each mapping is run in both directions, so that opening and storing an untouched panel changes
 * nothing.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "package/SaverSettings.h"
#include "platform/MemoryRegistryStore.h"

namespace glimmer {
namespace {

const std::string kKey = "\\Software\\Lumenforge\\My Saver";

// Most numbers are picked to be recognisable when they come back. Mute is 2 rather than 1, so the
// test of the defaults also shows that a flag counts as true for a non-zero value other than 1.
PackageTrailer DefaultsTrailer() {
  PackageTrailer t;
  t.Seconds = 9;
  t.Stretch = 5;
  t.DisplayOrder = 1;
  t.DesktopStart = 1;
  t.Loop = 0;
  t.Mute = 2;
  t.ShuffleMelody = 1;
  t.EffectSpeed = 8;
  t.PlayOneRandom = 1;
  t.ExitMouseMove = 0;
  t.ExitMouseButton = 1;
  t.ExitKeyboard = 0;
  t.ExitESC = 1;
  return t;
}

TEST(SaverSettings, DefaultsComeFromTheTrailerAndTheEffectText) {
  const SaverSettings s = DefaultSettings(DefaultsTrailer(), "\x02\x03");
  EXPECT_EQ(s.Seconds, 9);
  EXPECT_EQ(s.Stretch, 5);
  EXPECT_EQ(s.DisplayOrder, 1);
  EXPECT_TRUE(s.DesktopStart);
  EXPECT_FALSE(s.Loop);
  EXPECT_TRUE(s.Mute);
  EXPECT_TRUE(s.ShuffleMelody);
  EXPECT_EQ(s.Effect, "\x02\x03");
  EXPECT_EQ(s.EffectSpeed, 8);
  EXPECT_TRUE(s.PlayOneRandom);
  EXPECT_FALSE(s.ExitMouseMove);
  EXPECT_TRUE(s.ExitMouseButton);
  EXPECT_FALSE(s.ExitKeyboard);
  EXPECT_TRUE(s.ExitESC);
}

TEST(SaverSettings, KeyIsPerTitle) {
  EXPECT_EQ(SettingsKey("My Saver"), kKey);
  // The title arrives with é as the single byte E9, and the key holds it as the two UTF-8 bytes C3
  // A9.
  EXPECT_EQ(SettingsKey("Caf\xE9"), "\\Software\\Lumenforge\\Caf\xC3\xA9");
  MemoryRegistryStore store;
  const SaverSettings d = DefaultSettings(DefaultsTrailer(), "");
  SaverSettings changed = d;
  // 30 differs from the default 9, so the loads below tell a stored value from a default: title
  // "One" gives 30, while "Two" has no key and gives 9.
  changed.Seconds = 30;
  StoreSettings(store, SettingsKey("One"), changed);
  EXPECT_EQ(LoadSettings(store, SettingsKey("One"), d).Seconds, 30);
  EXPECT_EQ(LoadSettings(store, SettingsKey("Two"), d).Seconds, 9);
}

TEST(SaverSettings, NoKeyKeepsEveryDefaultAndWritesNothing) {
  MemoryRegistryStore store;
  const SaverSettings d = DefaultSettings(DefaultsTrailer(), "\x01");
  EXPECT_EQ(LoadSettings(store, kKey, d), d);
  EXPECT_EQ(store.WriteCount(), 0);
}

TEST(SaverSettings, StoredValuesReadOverDefaultsOneByOne) {
  MemoryRegistryStore store;
  store.Write(kKey, {{"Seconds", RegistryValue::OfDWord(42)},
                     {"Loop", RegistryValue::OfDWord(7)},  // any non-zero is true
                     {"ExitESC", RegistryValue::OfDWord(0)},
                     {"DisplayOrder", RegistryValue::OfDWord(7)},
                     {"Effect", RegistryValue::OfString("")}});
  const SaverSettings d = DefaultSettings(DefaultsTrailer(), "\x01\x02");
  const SaverSettings s = LoadSettings(store, kKey, d);
  EXPECT_EQ(s.Seconds, 42);
  EXPECT_TRUE(s.Loop);
  EXPECT_FALSE(s.ExitESC);
  // The number is loaded as stored, without a range check; only the choice of button falls back,
  // so 7 shows as Sequential.
  EXPECT_EQ(s.DisplayOrder, 7);
  EXPECT_EQ(ButtonForDisplayOrder(s.DisplayOrder), OrderButton::Sequential);
  EXPECT_EQ(s.Effect, "");  // an empty value is the empty selection
  EXPECT_EQ(s.Stretch, d.Stretch);
  EXPECT_EQ(s.EffectSpeed, d.EffectSpeed);
}

// One value of the wrong type costs that value only: it reads as missing,
// and the other stored values still apply.
TEST(SaverSettings, ValueOfTheWrongTypeIsIgnoredLikeAMissingOne) {
  const SaverSettings d = DefaultSettings(DefaultsTrailer(), "\x01");
  // Each round stores a good Stretch and a good Effect, then overwrites one named setting with the
  // wrong type. For "Seconds" the result must be the default 9 together with the stored Stretch 2
  // and Effect 04.
  for (const char* name : kSettingNames) {
    MemoryRegistryStore store;
    store.WriteInteger(kKey, "Stretch", 2);
    store.WriteString(kKey, "Effect", "\x04");
    if (std::string(name) == "Effect") {
      // Effect is the one setting kept as a string, so an integer is its wrong type; for the
      // others a string is, even one that reads as a number.
      store.WriteInteger(kKey, name, 1);
    } else {
      store.WriteString(kKey, name, "1");
    }
    SaverSettings expected = d;
    // When the damaged setting is Stretch or Effect itself, its good value was overwritten above,
    // so the default stays expected for it.
    if (std::string(name) != "Stretch") expected.Stretch = 2;
    if (std::string(name) != "Effect") expected.Effect = "\x04";
    EXPECT_EQ(LoadSettings(store, kKey, d), expected) << name;
  }
}

// A store that fails as a whole (damaged, locked) leaves the saver on its
// own defaults; loading never throws.
TEST(SaverSettings, AFailingStoreGivesTheDefaults) {
  // Fails at one of two points: with failKey at the first question about the key, otherwise only
  // after the key was found and Seconds could be read.
  class FailingStore final : public RegistryStore {
   public:
    explicit FailingStore(bool failKey) : failKey_(failKey) {}
    bool KeyExists(std::string_view) override {
      if (failKey_) throw RegistryError("settings store: database disk image is malformed");
      return true;
    }
    std::optional<RegistryValue> Read(std::string_view, std::string_view name) override {
      // A good value handed out before the failure. The load must still end with Seconds 9, so it
      // can't leave 77 in its result once a later read throws.
      if (name == "Seconds") return RegistryValue::OfDWord(77);
      throw RegistryError("settings store: database is locked");
    }
    void Write(std::string_view, const RegistryValues&) override { throw RegistryError("unused"); }

   private:
    bool failKey_;
  };
  const SaverSettings d = DefaultSettings(DefaultsTrailer(), "\x01");
  for (bool failKey : {true, false}) {
    FailingStore store(failKey);
    // The reason for falling back goes to stderr, so the capture must start before the load and be
    // collected after it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSettings(store, kKey, d), d) << failKey;  // never half stored, half default
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(failKey ? "malformed" : "locked"), std::string::npos) << err;
    EXPECT_NE(err.find("saver's own settings"), std::string::npos) << err;
  }
}

TEST(SaverSettings, StoreThenLoadRoundTripsAllFourteen) {
  MemoryRegistryStore store;
  SaverSettings s;
  s.Seconds = 60;
  s.Stretch = 4;
  s.DisplayOrder = 2;
  s.DesktopStart = true;
  s.Mute = true;
  // The length is given explicitly, and 0x74 is 116, the highest effect code.
  s.Effect = std::string("\x01\x05\x74", 3);
  s.EffectSpeed = 10;
  s.ExitKeyboard = true;
  StoreSettings(store, kKey, s);
  // All fourteen values go out in a single Write, which lets a store keep the batch whole.
  EXPECT_EQ(store.WriteCount(), 1);
  // These defaults differ from the stored set in Seconds, Stretch, DisplayOrder, Effect,
  // EffectSpeed and ExitKeyboard, so one of those left out of the write would load as its default
  // and fail here.
  EXPECT_EQ(LoadSettings(store, kKey, DefaultSettings(DefaultsTrailer(), "zz")), s);
  EXPECT_EQ(store.Read(kKey, "Mute"), RegistryValue::OfDWord(1));
  EXPECT_EQ(store.Read(kKey, "Loop"), RegistryValue::OfDWord(0));
  EXPECT_EQ(store.Read(kKey, "Effect"), RegistryValue::OfString(std::string("\x01\x05\x74", 3)));
}

TEST(EffectSelection, ListToStringInAscendingOrder) {
  CheckList list(kEffectCount);
  EXPECT_EQ(EffectListToString(list), "");
  // Checked out of order on purpose. A code is the list index plus one, so indexes 115, 0 and 4
  // come out as 1, 5 and 116.
  list.SetChecked(115, true);
  list.SetChecked(0, true);
  list.SetChecked(4, true);
  const std::string s = EffectListToString(list);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(static_cast<uint8_t>(s[0]), 1);
  EXPECT_EQ(static_cast<uint8_t>(s[1]), 5);
  EXPECT_EQ(static_cast<uint8_t>(s[2]), 116);
}

TEST(EffectSelection, StringToListUnchecksFirstAndSkipsUnknownCodes) {
  CheckList list(kEffectCount);
  for (int i = 0; i < kEffectCount; ++i) list.SetChecked(i, true);
  // The explicit length keeps the zero byte in the string. Code 5 checks index 4, its repeat
  // changes nothing, and 2 checks index 1; 0, 0x75 (117) and 0xFF lie outside 1 to 116 and are
  // skipped.
  EffectStringToList(std::string("\x05\x05\x00\x75\xFF\x02", 6), list);
  for (int i = 0; i < kEffectCount; ++i) EXPECT_EQ(list.Checked(i), i == 4 || i == 1) << i;
  EffectStringToList("", list);
  EXPECT_EQ(EffectListToString(list), "");
  // A repeated default comes back once, in ascending order.
  EffectStringToList("\x09\x03\x09", list);
  EXPECT_EQ(EffectListToString(list), "\x03\x09");
}

TEST(EffectSelection, EveryEffectRoundTrips) {
  std::string all;
  // Codes start at 1, so a zero byte never stands for an effect.
  for (int e = 1; e <= kEffectCount; ++e) all += static_cast<char>(e);
  EXPECT_EQ(AllEffects(), all);
  CheckList list(kEffectCount);
  EffectStringToList(all, list);
  EXPECT_EQ(EffectListToString(list), all);
}

// An empty optional means that the code names no button in that group, as with the position for
// codes 0 and 1 and both groups for 6 and -1.
struct StretchRow {
  int32_t stretch;
  std::optional<SizeButton> size;
  std::optional<PositionButton> position;
};

TEST(StretchMapping, ButtonsForEachCode) {
  const StretchRow rows[] = {
      {0, SizeButton::Resize, std::nullopt},
      {1, SizeButton::Stretch, std::nullopt},
      {2, SizeButton::None, PositionButton::Center},
      {3, SizeButton::None, PositionButton::Random},
      {4, SizeButton::ResizeBig, PositionButton::Center},
      {5, SizeButton::ResizeBig, PositionButton::Random},
      {6, std::nullopt, std::nullopt},
      {-1, std::nullopt, std::nullopt},
  };
  for (const auto& r : rows) {
    const auto b = ButtonsForStretch(r.stretch);
    EXPECT_EQ(b.Size, r.size) << r.stretch;
    EXPECT_EQ(b.Position, r.position) << r.stretch;
  }
}

// Loading a code, clicking nothing, and storing gives the code back; the
// panel starts with rbSizeResize and rbPosCenter checked.
TEST(StretchMapping, UnchangedPanelStoresTheSameCode) {
  for (int32_t code = 0; code <= 5; ++code) {
    const auto b = ButtonsForStretch(code);
    // A group without a named button keeps what the panel had checked at the start. Code 0
    // therefore stores from Resize and Center and gives 0 again.
    const SizeButton size = b.Size.value_or(SizeButton::Resize);
    const PositionButton pos = b.Position.value_or(PositionButton::Center);
    EXPECT_EQ(StretchFromTags(SizeTag(size), PositionTag(pos)), code);
    EXPECT_EQ(PositionGroupEnabled(size), code >= 2);
  }
}

// The position button stays checked while its group is disabled, so the stored number must leave
// it out for Resize and Stretch. Random raises None from 2 to 3 and ResizeBig from 4 to 5.
TEST(StretchMapping, PositionHalfCountsOnlyForNoneAndResizeBig) {
  // rbSizeNone with rbPosRandom, then rbSizeResize: stores 0, not 1.
  EXPECT_EQ(StretchFromTags(SizeTag(SizeButton::Resize), PositionTag(PositionButton::Random)), 0);
  EXPECT_EQ(StretchFromTags(SizeTag(SizeButton::Stretch), PositionTag(PositionButton::Random)), 1);
  EXPECT_EQ(StretchFromTags(SizeTag(SizeButton::None), PositionTag(PositionButton::Random)), 3);
  EXPECT_EQ(StretchFromTags(SizeTag(SizeButton::ResizeBig), PositionTag(PositionButton::Random)), 5);
  EXPECT_EQ(SizeTag(SizeButton::ResizeBig), 4);
  EXPECT_EQ(ButtonForDisplayOrder(1), OrderButton::Random);
  EXPECT_EQ(ButtonForDisplayOrder(2), OrderButton::Mixed);
  EXPECT_EQ(ButtonForDisplayOrder(0), OrderButton::Sequential);
}

}  // namespace
}  // namespace glimmer
