// The order of a slideshow's items: sequential, random without an immediate
// repeat, or a shuffled deck dealt to its end; the first item may be one
// that is shown only once, at the start. Every draw comes from the Random
// given, always in the same order, so that a scripted Random replays a show.
#pragma once

#include <vector>

#include "platform/Random.h"

namespace glimmer {

// Display orders as the settings store them; any other value is sequential.
inline constexpr int kOrderSequential = 0;
inline constexpr int kOrderRandom = 1;
inline constexpr int kOrderMixed = 2;

class ItemOrder {
 public:
  // What the choice depends on, read afresh at every step.
  struct Rules {
    int ItemCount = 0;
    int DisplayOrder = kOrderSequential;
    bool FirstItemOnce = false;
  };

  explicit ItemOrder(Random& random) : random_(random) {}

  // The first item of a show: item 0 when it is the one shown once, else the
  // first choice. Returns Next's answer, or true for the item shown once.
  bool Start(const Rules& rules);
  // Once the first item is loaded. Shown directly, it is on screen and the
  // order moves on; from the desktop, the first tick's transition is still to
  // bring it, so the order stays. Returns Next's answer, or true.
  bool FirstLoaded(const Rules& rules, bool fromDesktop);
  // Moves Counter to the next item. False when there is nothing left to
  // change to: a single item, or two of which the first is shown once and
  // already past; then no transition is to be made.
  bool Next(const Rules& rules);

  // The item chosen last (-1 before the first choice). A reference, so that
  // a holder may keep reading it under its own name.
  const int& Counter() const { return counter_; }
  void SetCounter(int counter) { counter_ = counter; }
  // The mixed order's cards still to deal; the next one is at the back.
  const std::vector<int>& MixedDeck() const { return deck_; }

 private:
  int NextRandom(int n, int prev, bool firstOnce);
  int DealMixed(int n, int prev);

  Random& random_;
  int counter_ = -1;
  std::vector<int> deck_;
};

}  // namespace glimmer
