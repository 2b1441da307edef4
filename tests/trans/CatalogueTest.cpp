/*
 * Checks the table of transition effects against figures written out by hand: its order, its
 * names, and how numbers map to families and sub-indices. The tests read the table either whole
 * through EffectCatalogue or by number through FindEffect, where numbers start at 1 and the
 * table's indices at 0. They only read, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>

#include "trans/Catalogue.h"

namespace glimmer {
namespace {

TEST(Catalogue, HasAllEffectsInOrder) {
  const auto& cat = EffectCatalogue();
  // Asserted and not just expected, because the fixed indices below would otherwise read past the
  // end.
  ASSERT_EQ(cat.size(), 116u);
  for (int i = 0; i < kEffectCount; ++i) EXPECT_EQ(cat[i].Number, i + 1);
  EXPECT_EQ(cat[115].Name, "Fade To Black");
  EXPECT_EQ(cat[0].Name, "Slide From Up Left");
}

TEST(Catalogue, FindEffectBounds) {
  EXPECT_EQ(FindEffect(0), nullptr);
  EXPECT_EQ(FindEffect(117), nullptr);
  EXPECT_EQ(FindEffect(-1), nullptr);
  ASSERT_NE(FindEffect(1), nullptr);
  EXPECT_EQ(FindEffect(116)->Number, 116);
}

TEST(Catalogue, OnlyQuarterClockNameRepeats) {
  std::multiset<std::string_view> names;
  for (const auto& e : EffectCatalogue()) names.insert(e.Name);
  for (const auto& e : EffectCatalogue()) {
    // Effects 89 and 90 share this name, so a name alone does not identify an effect; their
    // sub-indices, 13 and 14, tell them apart.
    size_t expected = e.Name == "Quarter Clock To Up Left" ? 2 : 1;
    EXPECT_EQ(names.count(e.Name), expected) << e.Name;
  }
  EXPECT_EQ(FindEffect(89)->Name, FindEffect(90)->Name);
  EXPECT_NE(FindEffect(89)->SubIndex, FindEffect(90)->SubIndex);
}

// A run of consecutive effect numbers, both ends included. With subOffset 22, effect 23 has
// sub-index 1 and effect 64 has 42.
struct RangeCase {
  int first, last;
  EffectFamily family;
  int subOffset;  // sub-index = number - subOffset; -1: no sub-index
};

TEST(Catalogue, FamilyRangesAndSubIndices) {
  const RangeCase cases[] = {
      {1, 22, EffectFamily::Slide, 0},        {23, 64, EffectFamily::Unfold, 22},
      {65, 68, EffectFamily::LineDrop, 64},   {69, 69, EffectFamily::BoxOut, -1},
      {70, 70, EffectFamily::BoxIn, -1},      {71, 76, EffectFamily::Ellipse, 70},
      {77, 95, EffectFamily::Shape, 76},      {96, 100, EffectFamily::RandomWipe, 95},
      {101, 102, EffectFamily::Sweep, 100},   {103, 114, EffectFamily::Zoom, 102},
      {115, 116, EffectFamily::Fade, 114},
  };
  // Counts the numbers visited: a range left out or shortened in the table above makes the total
  // miss 116.
  int covered = 0;
  for (const auto& c : cases) {
    for (int n = c.first; n <= c.last; ++n, ++covered) {
      const EffectInfo* e = FindEffect(n);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Family, c.family) << n;
      EXPECT_EQ(e->SubIndex, c.subOffset < 0 ? 0 : n - c.subOffset) << n;
    }
  }
  EXPECT_EQ(covered, kEffectCount);
}

TEST(Catalogue, SampleNames) {
  const std::pair<int, std::string_view> samples[] = {
      {5, "Slide From Left"},
      {10, "Door Open"},
      {20, "Sliding Columns From Up & Bottom"},
      {24, "Unfold From Right"},
      {63, "Download From Left"},
      {65, "Line Drop From Right"},
      {69, "Box Out"},
      {70, "Box In"},
      {82, "Propeller Counter-Clockwise"},
      {94, "Diagonal Unfold From Corners 1"},
      {100, "Random Large Ellipses"},
      {101, "Sweep From Inside Out"},
      {114, "Quattro Zoom In"},
      {115, "Crossfade"},
  };
  for (const auto& [n, name] : samples) EXPECT_EQ(FindEffect(n)->Name, name) << n;
}

TEST(Catalogue, FamilyNamesAreDistinct) {
  std::set<std::string_view> names;
  for (const auto& e : EffectCatalogue()) names.insert(FamilyName(e.Family));
  EXPECT_EQ(names.size(), 11u);
}

}  // namespace
}  // namespace glimmer
