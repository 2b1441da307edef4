#include "app/ItemOrder.h"

#include <utility>

namespace glimmer {

bool ItemOrder::Start(const Rules& rules) {
  counter_ = -1;
  if (rules.FirstItemOnce && rules.ItemCount > 0) {
    counter_ = 0;
    return true;
  }
  return Next(rules);
}

bool ItemOrder::FirstLoaded(const Rules& rules, bool fromDesktop) { return fromDesktop || Next(rules); }

bool ItemOrder::Next(const Rules& rules) {
  const int n = rules.ItemCount;
  const int prev = counter_;
  const bool firstOnce = rules.FirstItemOnce;
  if (n >= 1) {
    // The item shown once never comes back (unless it is the only one).
    do {
      switch (rules.DisplayOrder) {
        case kOrderRandom: counter_ = NextRandom(n, prev, firstOnce); break;
        case kOrderMixed: counter_ = DealMixed(n, prev); break;
        default: counter_ = (counter_ + 1) % n; break;
      }
    } while (!(n <= 1 || !firstOnce || counter_ > 0));
  }
  return !(n <= 1 || (firstOnce && n <= 2 && prev != 0));
}

int ItemOrder::NextRandom(int n, int prev, bool firstOnce) {
  int next = random_.Next(n);
  // No repeat where another item can be drawn: item 0 does not count when
  // it is shown only once.
  const bool choice = firstOnce ? n >= 3 : n >= 2;
  if (choice)
    while (next == prev) next = random_.Next(n);
  return next;
}

int ItemOrder::DealMixed(int n, int prev) {
  if (deck_.empty()) {
    for (int i = 0; i < n; ++i) deck_.push_back(i);
    auto exchange = [&] {
      const int x = random_.Next(n);
      const int y = random_.Next(n);
      std::swap(deck_[static_cast<size_t>(x)], deck_[static_cast<size_t>(y)]);
    };
    if (n == 1) {
      exchange();
    } else {
      // At least 3n+1 exchanges, and more until the new deck's first card
      // differs from the last one dealt, so no item repeats across decks.
      int exchanges = 0;
      do {
        exchange();
        ++exchanges;
      } while (exchanges < 3 * n + 1 || deck_.back() == prev);
    }
  }
  const int next = deck_.back();
  deck_.pop_back();
  return next;
}

}  // namespace glimmer
