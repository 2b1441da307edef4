/*
 * Checks which item ItemOrder gives next in sequential, random and mixed order, with or without
 * the first item shown only once, and whether a step still calls for a transition. Play calls
 * Start once and Next from then on, reading Counter after each call, because the order keeps its
 * state between them. Seeded generators serve the rules that must hold over many steps; scripted
 * ones fix the draws, so that their number and bounds can be checked too.
 */
#include "app/ItemOrder.h"

#include <gtest/gtest.h>

#include <set>

#include "package/Fixtures.h"

namespace glimmer::testing {
namespace {

using test::ScriptedRandom;

// A show's first count items as the window chooses them, with each step's
// answer (whether a transition is still to be made).
struct Show {
  // Both lists run in step: entry 0 comes from Start, the later ones from Next.
  std::vector<int> Items;
  std::vector<bool> Transitions;
};

Show Play(ItemOrder& order, const ItemOrder::Rules& rules, int count) {
  Show show;
  show.Transitions.push_back(order.Start(rules));
  show.Items.push_back(order.Counter());
  while (static_cast<int>(show.Items.size()) < count) {
    show.Transitions.push_back(order.Next(rules));
    show.Items.push_back(order.Counter());
  }
  return show;
}

// A step answers false when the item on screen is the only one left to show. Two items with the
// first once give 0, then 1 with a transition, then 1 without. A single item shown once still gets
// its first transition, a single repeating item gets none, and an empty show has the counter -1.
TEST(ItemOrder, DeterministicOrders) {
  struct Case {
    int Items, Order;
    bool FirstOnce;
    std::vector<int> Shown;
    std::vector<bool> Transitions;
    const char* Name;
  };
  const bool T = true, F = false;
  const Case cases[] = {
      {3, kOrderSequential, F, {0, 1, 2, 0, 1, 2, 0}, {T, T, T, T, T, T, T}, "sequential wraps around"},
      {3, 7, F, {0, 1, 2, 0}, {T, T, T, T}, "unknown orders are sequential"},
      {3, kOrderSequential, T, {0, 1, 2, 1, 2, 1, 2}, {T, T, T, T, T, T, T}, "first item once never returns"},
      {2, kOrderSequential, T, {0, 1, 1, 1, 1}, {T, T, F, F, F}, "sequential, two with the first once"},
      {2, kOrderRandom, T, {0, 1, 1, 1, 1}, {T, T, F, F, F}, "random, two with the first once"},
      {2, kOrderMixed, T, {0, 1, 1, 1, 1}, {T, T, F, F, F}, "mixed, two with the first once"},
      {1, kOrderSequential, F, {0, 0, 0}, {F, F, F}, "sequential, one item"},
      {1, kOrderRandom, F, {0, 0, 0}, {F, F, F}, "random, one item"},
      {1, kOrderMixed, F, {0, 0, 0}, {F, F, F}, "mixed, one item"},
      {1, kOrderSequential, T, {0, 0, 0}, {T, F, F}, "one item shown once"},
      {0, kOrderSequential, F, {-1, -1}, {F, F}, "no items"},
      {0, kOrderRandom, T, {-1, -1}, {F, F}, "no items, first once"},
  };
  for (const Case& c : cases) {
    // The seed does not matter: even the random and mixed rows leave only one possible result.
    StdRandom random(7);
    ItemOrder order(random);
    const Show show = Play(order, {c.Items, c.Order, c.FirstOnce}, static_cast<int>(c.Shown.size()));
    EXPECT_EQ(show.Items, c.Shown) << c.Name;
    EXPECT_EQ(show.Transitions, c.Transitions) << c.Name;
  }
}

// Shown directly, the first item is on screen once loaded and the order
// moves on; from the desktop the first tick is still to bring it.
TEST(ItemOrder, AfterTheFirstItemTheOrderMovesOnUnlessTheShowStartsFromTheDesktop) {
  struct Case {
    int Items;
    bool FirstOnce, FromDesktop;
    int Next;
    bool Transitions;
  } cases[] = {
      {3, false, false, 1, true}, {3, false, true, 0, true}, {3, true, false, 1, true},
      {3, true, true, 0, true},   {1, false, false, 0, false}, {1, false, true, 0, true},
  };
  for (const Case& c : cases) {
    StdRandom random(1);
    ItemOrder order(random);
    const ItemOrder::Rules rules{c.Items, kOrderSequential, c.FirstOnce};
    order.Start(rules);
    // Shown directly, item 0 is done and the counter goes from 0 to 1. From the desktop it stays
    // at 0, so even a single item still has a transition to come.
    EXPECT_EQ(order.FirstLoaded(rules, c.FromDesktop), c.Transitions) << c.Items << c.FirstOnce << c.FromDesktop;
    EXPECT_EQ(order.Counter(), c.Next) << c.Items << c.FirstOnce << c.FromDesktop;
  }
}

TEST(ItemOrder, RandomNeverRepeatsWhenThereIsAChoice) {
  struct Case {
    int Items;
    bool FirstOnce;
  };
  // {2, false} and {3, true} are the tightest cases: just two items remain to choose from, so they
  // must take turns.
  for (const Case c : {Case{5, false}, Case{2, false}, Case{4, true}, Case{3, true}}) {
    StdRandom random(99);
    ItemOrder order(random);
    const Show show = Play(order, {c.Items, kOrderRandom, c.FirstOnce}, 200);
    const std::set<int> seen(show.Items.begin(), show.Items.end());
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.Items)) << c.Items << " " << c.FirstOnce;
    for (size_t i = 1; i < show.Items.size(); ++i) {
      ASSERT_NE(show.Items[i], show.Items[i - 1]) << c.Items << " at " << i;
      // With the first item once, item 0 may stand only at index 0, which this loop leaves out.
      if (c.FirstOnce) {
        ASSERT_GT(show.Items[i], 0) << c.Items << " at " << i;
      }
      ASSERT_TRUE(show.Transitions[i]);
    }
  }
}

TEST(ItemOrder, MixedDealsEveryItemOncePerPassWithoutRepeats) {
  for (bool firstOnce : {false, true}) {
    StdRandom random(3);
    ItemOrder order(random);
    // With the first item once, it is followed by decks of the other three: 1 + 3 * 20 = 61 items
    // make 20 full passes.
    const Show show = Play(order, {4, kOrderMixed, firstOnce}, firstOnce ? 1 + 3 * 20 : 4 * 20);
    const size_t start = firstOnce ? 1 : 0;
    const size_t pass = firstOnce ? 3 : 4;
    for (size_t i = start; i + pass <= show.Items.size(); i += pass) {
      const std::set<int> deal(show.Items.begin() + static_cast<long>(i), show.Items.begin() + static_cast<long>(i + pass));
      EXPECT_EQ(deal.size(), pass) << "pass at " << i;
      if (firstOnce) {
        EXPECT_EQ(deal.count(0), 0u);
      }
    }
    if (!firstOnce) {
      // Looks across the border between two passes as well, where the last card of one deck could
      // come again as the first of the next.
      for (size_t i = 1; i < show.Items.size(); ++i) ASSERT_NE(show.Items[i], show.Items[i - 1]) << "at " << i;
    }
  }
}

// The draws themselves: a scripted show replays only if they stay the same.
TEST(ItemOrder, RandomRedrawsARepeat) {
  // Start takes the first 2. Next draws 2 twice, rejects both as repeats and takes 3, which makes
  // four draws, all with the bound 4.
  ScriptedRandom random({2, 2, 2, 3});
  ItemOrder order(random);
  const ItemOrder::Rules rules{4, kOrderRandom, false};
  order.Start(rules);
  EXPECT_EQ(order.Counter(), 2);
  order.Next(rules);
  EXPECT_EQ(order.Counter(), 3);
  EXPECT_EQ(random.asked, (std::vector<int>{4, 4, 4, 4}));
}

TEST(ItemOrder, MixedShufflesWithThreeNPlusOneExchangesAndMoreUntilTheFirstCardDiffers) {
  // First deck: 7 exchanges of no effect leave 0,1: item 1 is dealt first.
  // Second deck after item 0: 7 swaps leave 1,0 whose first card is the item
  // just dealt, so an 8th exchange follows.
  std::deque<int> script(14, 0);
  for (int i = 0; i < 8; ++i) {
    script.push_back(0);
    script.push_back(1);
  }
  ScriptedRandom random(script);
  ItemOrder order(random);
  const ItemOrder::Rules rules{2, kOrderMixed, false};
  order.Start(rules);
  EXPECT_EQ(order.Counter(), 1);
  // Two draws per exchange: 3 * 2 + 1 = 7 exchanges ask 14 times. Cards are dealt from the back of
  // the deck, so 0 is left in it.
  EXPECT_EQ(random.asked.size(), 14u);
  EXPECT_EQ(order.MixedDeck(), (std::vector<int>{0}));
  order.Next(rules);
  EXPECT_EQ(order.Counter(), 0);
  EXPECT_EQ(random.asked.size(), 14u);  // dealt from the deck: no draw
  order.Next(rules);
  EXPECT_EQ(order.Counter(), 1);
  // 14 draws from the first deck and 8 * 2 = 16 from the second.
  EXPECT_EQ(random.asked.size(), 30u);
  EXPECT_EQ(order.MixedDeck(), (std::vector<int>{0}));
}

TEST(ItemOrder, MixedWithOneItemExchangesOnce) {
  ScriptedRandom random;
  ItemOrder order(random);
  order.Start({1, kOrderMixed, false});
  EXPECT_EQ(order.Counter(), 0);
  // One exchange of two draws, not the four exchanges that 3n + 1 would give for n = 1.
  EXPECT_EQ(random.asked, (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace glimmer::testing
