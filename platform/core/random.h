#pragma once
// Seeded random source. Not thread-safe: one per thread, or the global one on the main thread.

#include <cstdint>
#include <random>

namespace platform {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  int UniformInt(int low, int high_inclusive);    // low..high, both included; low when high < low
  double UniformDouble(double low, double high);  // [low, high)
  float UniformFloat(float low, float high) { return static_cast<float>(UniformDouble(low, high)); }
  double Value01() { return UniformDouble(0.0, 1.0); }  // [0, 1)

  // The process-wide source used by the system's helpers; tests reseed it.
  static Random& Global();

 private:
  std::mt19937_64 engine_;
};

}  // namespace platform
