// The photo settings a saver's author suggests: the text that carries them
// and their way into the store, where the user's own values win.
#include <gtest/gtest.h>

#include "package/PhotoSettings.h"
#include "platform/MemoryRegistryStore.h"

namespace glimmer {
namespace {

TEST(PhotoDefaults, TheTextCarriesTheGivenValuesOnly) {
  struct Case {
    PhotoDefaults Given;
    const char* Text;
  } cases[] = {
      {{}, "Glimmerbox photo defaults:"},
      {{40, std::nullopt}, "Glimmerbox photo defaults: PanZoom=40"},
      {{std::nullopt, true}, "Glimmerbox photo defaults: FillBehind=1"},
      {{0, false}, "Glimmerbox photo defaults: PanZoom=0 FillBehind=0"},
      {{100, true}, "Glimmerbox photo defaults: PanZoom=100 FillBehind=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodePhotoDefaults(c.Given), c.Text);
    EXPECT_EQ(DecodePhotoDefaults(c.Text), c.Given) << c.Text;
  }
}

TEST(PhotoDefaults, AnyOtherTextOrValueSuggestsNothing) {
  struct Case {
    const char* Text;
    PhotoDefaults Expected;
  } cases[] = {
      {"", {}},
      {"an author's own note", {}},
      {"glimmerbox photo defaults: PanZoom=40", {}},  // not the record's spelling
      {" Glimmerbox photo defaults: PanZoom=40", {}},
      {"Glimmerbox photo defaults: PanZoom=101 FillBehind=1", {std::nullopt, true}},
      {"Glimmerbox photo defaults: PanZoom=-1 FillBehind=2", {}},
      {"Glimmerbox photo defaults: PanZoom=4x PanZoom FillBehind=", {}},
      {"Glimmerbox photo defaults:  Speed=3  PanZoom=7  ", {7, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePhotoDefaults(c.Text), c.Expected) << c.Text;
}

TEST(PhotoDefaults, OnlyValuesTheKeyLacksAreWrittenAndThePlayerReadsThem) {
  const std::string key = "Software\\Lumenforge\\Photos";
  MemoryRegistryStore store;
  EXPECT_TRUE(StoreMissingPhotoSettings(store, key, {}).empty());
  EXPECT_EQ(store.WriteCount(), 0);
  EXPECT_EQ(StoreMissingPhotoSettings(store, key, {40, true}), (std::vector<std::string>{"PanZoom", "FillBehind"}));
  EXPECT_EQ(LoadPhotoSettings(store, key), (PhotoSettings{40, true}));
  // The user changes both (one to a value of the wrong type): a second
  // install keeps them.
  store.WriteInteger(key, "panzoom", 5);
  store.WriteString(key, "FillBehind", "no");
  EXPECT_TRUE(StoreMissingPhotoSettings(store, key, {60, true}).empty());
  EXPECT_EQ(store.ReadInteger(key, "PanZoom"), 5u);
  EXPECT_EQ(store.ReadString(key, "FillBehind"), "no");
  // Another saver's key gets its own.
  EXPECT_EQ(StoreMissingPhotoSettings(store, key + "2", {std::nullopt, false}),
            (std::vector<std::string>{"FillBehind"}));
  EXPECT_EQ(store.Read(key + "2", "PanZoom"), std::nullopt);
}

}  // namespace
}  // namespace glimmer
