// SaverSettings: the 14 user settings of a saver, their defaults from the
// package, loading them over the defaults from the RegistryStore and storing
// them back, the EffectSelection conversions to and from a check list, and
// the mapping between Stretch and the panel's size/position buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/EffectCount.h"
#include "package/PackageFormat.h"
#include "platform/RegistryStore.h"

namespace glimmer {

struct SaverSettings {
  int32_t Seconds = 0;
  int32_t Stretch = 0;       // 0..5, see StretchButtons
  int32_t DisplayOrder = 0;  // 0 sequential, 1 random, 2 mixed
  bool DesktopStart = false;
  bool Loop = false;
  bool Mute = false;
  bool ShuffleMelody = false;
  std::string Effect;  // EffectSelection: one byte per enabled effect, byte value = effect number
  int32_t EffectSpeed = 0;  // 1..10
  bool PlayOneRandom = false;
  bool ExitMouseMove = false;
  bool ExitMouseButton = false;
  bool ExitKeyboard = false;
  bool ExitESC = false;

  bool operator==(const SaverSettings&) const = default;
};

// The registry value names, in reading order.
inline constexpr const char* kSettingNames[14] = {
    "Seconds", "Stretch", "DisplayOrder", "DesktopStart", "Loop", "Mute", "ShuffleMelody",
    "Effect", "EffectSpeed", "PlayOneRandom", "ExitMouseMove", "ExitMouseButton", "ExitKeyboard", "ExitESC"};

// Defaults: the trailer's fields and ExtraData.Effect.
SaverSettings DefaultSettings(const PackageTrailer& trailer, const std::string& effect);

// "\Software\Lumenforge\" + title. The title is the package's Windows-1252
// text; the key is UTF-8 like every key of the store.
std::string SettingsKey(const std::string& title);

// Reads every existing value over defaults; a missing key keeps them all and
// a value of the wrong type is ignored like a missing one. When the store
// fails (damaged, locked, unreadable) the saver runs on the defaults: what
// is wrong with the store goes to stderr, and into *failure when given (it
// stays empty after a good read), and no saver is kept from running.
SaverSettings LoadSettings(RegistryStore& store, const std::string& key, const SaverSettings& defaults,
                           std::string* failure = nullptr);
// Writes all 14 values in one transaction, creating the key; Booleans as 1/0.
void StoreSettings(RegistryStore& store, const std::string& key, const SaverSettings& settings);

// A list of check marks, item i standing for effect i + 1. The panel's check
// list implements the same interface.
class CheckListModel {
 public:
  virtual ~CheckListModel() = default;
  virtual int Count() const = 0;
  virtual bool Checked(int index) const = 0;
  virtual void SetChecked(int index, bool checked) = 0;
};

class CheckList final : public CheckListModel {
 public:
  explicit CheckList(int count) : checks_(static_cast<size_t>(count > 0 ? count : 0), false) {}
  int Count() const override { return static_cast<int>(checks_.size()); }
  bool Checked(int index) const override { return checks_.at(static_cast<size_t>(index)); }
  void SetChecked(int index, bool checked) override { checks_.at(static_cast<size_t>(index)) = checked; }

 private:
  std::vector<bool> checks_;
};

// Every effect once, in number order.
std::string AllEffects();

// Checked items in ascending order, each as the byte index + 1.
std::string EffectListToString(const CheckListModel& list);
// Unchecks all, then checks item (byte - 1) for each byte; bytes that name
// no item of the list are skipped.
void EffectStringToList(const std::string& selection, CheckListModel& list);

// The configuration panel's buttons for the size-and-position mode.
enum class SizeButton { Resize, Stretch, None, ResizeBig };  // rbSizeResize, rbSizeStretch, rbSizeNone, rbSizeResizeBig
enum class PositionButton { Center, Random };                 // rbPosCenter, rbPosRandom
enum class OrderButton { Sequential, Random, Mixed };         // rbSequential, rbRandom, rbMixed

// Which buttons a Stretch value checks; nullopt = that group is left as it
// is (values outside 0..5, and the position half of 0 and 1).
struct StretchButtons {
  std::optional<SizeButton> Size;
  std::optional<PositionButton> Position;
};
StretchButtons ButtonsForStretch(int32_t stretch);
// gbSize.Tag of a size button: 0, 1, 2 or 4.
int SizeTag(SizeButton b);
// gbPosition.Tag of a position button: 0 or 1.
int PositionTag(PositionButton b);
// The position group is enabled only for rbSizeNone and rbSizeResizeBig.
bool PositionGroupEnabled(SizeButton b);
// Stretch to store: the size tag, plus the position tag only when the size
// tag is 2 or 4.
int32_t StretchFromTags(int sizeTag, int positionTag);
// rbRandom for 1, rbMixed for 2, rbSequential for every other value.
OrderButton ButtonForDisplayOrder(int32_t order);

}  // namespace glimmer
