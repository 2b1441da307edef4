/*
 * Checks which item the window shows next for each display order, with and without a first item
 * that is shown once. Chooser sets up the window's package and settings directly, and Run repeats
 * the start step and records Counter after each choice. Effect is the second result: the tests
 * expect it to be emptied when no different item can follow.
 */
#include <gtest/gtest.h>

#include <set>

#include "AppFixture.h"

namespace glimmer::testing {
namespace {

// A window with n items in memory (no package file needed for the choice).
struct Chooser {
  Chooser(int n, int order, bool firstOnce) : saver({"/s"}) {
    saver.Window->Data.Pkg.Images.resize(static_cast<size_t>(n));
    saver.Window->Data.Pkg.Trailer.FirstItemOnce = firstOnce ? 1 : 0;
    saver.Window->Data.Settings.DisplayOrder = order;
    // Any non-empty text would do: EffectsKept only tests whether the choice has emptied it.
    saver.Window->Data.Settings.Effect = "ab";
  }
  // Starts as the start routine does and returns the first count choices.
  std::vector<int> Run(int count) {
    TSSWindow& w = *saver.Window;
    // Minus one means nothing shown yet, so the first sequential choice lands on 0.
    w.Counter = -1;
    if (w.Data.Pkg.Trailer.FirstItemOnce && !w.Data.Pkg.Images.empty()) {
      // Item 0 is placed here without a choice, so with FirstItemOnce the first recorded value is
      // 0 in every order.
      w.Counter = 0;
    } else {
      w.ChooseNextCounter();
    }
    std::vector<int> shown{w.Counter};
    while (static_cast<int>(shown.size()) < count) {
      w.ChooseNextCounter();
      shown.push_back(w.Counter);
    }
    return shown;
  }
  bool EffectsKept() const { return !saver.Window->Data.Settings.Effect.empty(); }
  SaverUnderTest saver;
};

TEST(ChooseNextCounter, SequentialWrapsAround) {
  Chooser c(3, 0, false);
  EXPECT_EQ(c.Run(7), (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
  EXPECT_TRUE(c.EffectsKept());
}

TEST(ChooseNextCounter, OrdersOtherThanRandomAndMixedAreSequential) {
  Chooser c(3, 7, false);
  EXPECT_EQ(c.Run(4), (std::vector<int>{0, 1, 2, 0}));
}

TEST(ChooseNextCounter, SequentialWithFirstItemOnceNeverReturnsToItemZero) {
  Chooser c(3, 0, true);
  EXPECT_EQ(c.Run(7), (std::vector<int>{0, 1, 2, 1, 2, 1, 2}));
  EXPECT_TRUE(c.EffectsKept());
}

TEST(ChooseNextCounter, TwoItemsWithFirstItemOnceRepeatItemOneWithoutEffects) {
  for (int order : {0, 1, 2}) {
    Chooser c(2, order, true);
    TSSWindow& w = *c.saver.Window;
    // Set by hand instead of through Run, so the effects can be checked between the first step and
    // the repeats.
    w.Counter = 0;
    w.ChooseNextCounter();  // 0 -> 1 keeps the effects
    EXPECT_EQ(w.Counter, 1) << "order " << order;
    EXPECT_TRUE(c.EffectsKept()) << "order " << order;
    for (int i = 0; i < 5; ++i) {
      w.ChooseNextCounter();
      EXPECT_EQ(w.Counter, 1) << "order " << order;
    }
    EXPECT_FALSE(c.EffectsKept()) << "order " << order;
  }
}

TEST(ChooseNextCounter, OneItemEmptiesTheEffectSelection) {
  for (int order : {0, 1, 2}) {
    Chooser c(1, order, false);
    EXPECT_EQ(c.Run(3), (std::vector<int>{0, 0, 0})) << "order " << order;
    EXPECT_FALSE(c.EffectsKept());
  }
}

TEST(ChooseNextCounter, NoItemsLeavesTheCounter) {
  Chooser c(0, 0, false);
  c.saver.Window->Counter = -1;
  c.saver.Window->ChooseNextCounter();
  EXPECT_EQ(c.saver.Window->Counter, -1);
  EXPECT_FALSE(c.EffectsKept());
}

TEST(ChooseNextCounter, RandomNeverRepeatsWhenThereIsAChoice) {
  Chooser c(5, 1, false);
  std::vector<int> shown = c.Run(200);
  std::set<int> seen(shown.begin(), shown.end());
  // With 200 choices among 5 items, a fair draw practically cannot miss one.
  EXPECT_EQ(seen.size(), 5u);
  for (size_t i = 1; i < shown.size(); ++i) ASSERT_NE(shown[i], shown[i - 1]) << "at " << i;
}

TEST(ChooseNextCounter, RandomWithTwoItemsAlternates) {
  Chooser c(2, 1, false);
  std::vector<int> shown = c.Run(10);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]);
  EXPECT_TRUE(c.EffectsKept());
}

TEST(ChooseNextCounter, RandomWithFirstItemOnceAvoidsZeroAndRepeats) {
  Chooser c(4, 1, true);
  std::vector<int> shown = c.Run(100);
  EXPECT_EQ(shown[0], 0);
  for (size_t i = 1; i < shown.size(); ++i) {
    ASSERT_GT(shown[i], 0);
    ASSERT_NE(shown[i], shown[i - 1]);
  }
}

TEST(ChooseNextCounter, MixedDealsEveryItemOncePerPassWithoutRepeats) {
  for (bool firstOnce : {false, true}) {
    Chooser c(4, 2, firstOnce);
    // Whole passes only: item 0 plus twenty deals of three gives 61 choices, otherwise twenty
    // deals of four give 80.
    std::vector<int> shown = c.Run(firstOnce ? 1 + 3 * 20 : 4 * 20);
    const size_t start = firstOnce ? 1 : 0;
    const size_t pass = firstOnce ? 3 : 4;
    for (size_t i = start; i + pass <= shown.size(); i += pass) {
      std::set<int> deal(shown.begin() + static_cast<long>(i), shown.begin() + static_cast<long>(i + pass));
      // A set drops duplicates, so a full size means that no item came twice in the pass.
      EXPECT_EQ(deal.size(), pass) << "pass at " << i;
      if (firstOnce) {
        EXPECT_EQ(deal.count(0), 0u);
      }
    }
    if (!firstOnce) {
      // The sets cannot see a repeat across two passes, such as the same item at indexes 3 and 4,
      // so neighbours are compared too.
      for (size_t i = 1; i < shown.size(); ++i) ASSERT_NE(shown[i], shown[i - 1]) << "at " << i;
    }
  }
}

}  // namespace
}  // namespace glimmer::testing
