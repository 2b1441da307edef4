// A Random that returns scripted values (each clamped into 0..n-1) and
// records every range it was asked for, to check the order of draws.
#pragma once

#include <deque>
#include <vector>

#include "platform/Random.h"

namespace glimmer::test {

class ScriptedRandom final : public Random {
 public:
  explicit ScriptedRandom(std::deque<int> values = {}) : values_(std::move(values)) {}
  int Next(int n) override {
    requests.push_back(n);
    if (n <= 0) return 0;
    int v = 0;
    if (!values_.empty()) {
      v = values_.front();
      values_.pop_front();
    }
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
  }
  double NextReal() override { return 0.0; }
  void Reseed() override {}

  std::vector<int> requests;

 private:
  std::deque<int> values_;
};

}  // namespace glimmer::test
