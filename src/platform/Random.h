// Random: a seedable pseudo-random source with the usual Random(n) contract
// (uniform over 0..n-1, 0 for n <= 0). Injected so that tests are repeatable.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace glimmer {

class Random {
 public:
  virtual ~Random() = default;
  // Uniform integer in 0..n-1; 0 when n <= 0.
  virtual int Next(int n) = 0;
  // Uniform real in [0, 1).
  virtual double NextReal() = 0;
  // Reseeds from the clock (Randomize); a fixed-seed source may ignore it.
  virtual void Reseed() = 0;
};

// Mersenne twister; thread-safe so that a transition worker and the main
// thread may share one.
class StdRandom final : public Random {
 public:
  explicit StdRandom(uint32_t seed) : engine_(seed), fixed_(true) {}
  StdRandom();  // seeded from the clock
  int Next(int n) override;
  double NextReal() override;
  void Reseed() override;

 private:
  std::mutex mutex_;
  std::mt19937 engine_;
  bool fixed_ = false;  // a fixed seed survives Reseed, for repeatable runs
};

}  // namespace glimmer
