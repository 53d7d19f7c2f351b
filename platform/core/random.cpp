/*
 * Draws numbers from a seeded engine, returning low without advancing it when the range holds
 * nothing to choose from.
 */
#include "platform/core/random.h"

namespace platform {

int Random::UniformInt(int low, int high_inclusive) {
  if (high_inclusive <= low) return low;
  return std::uniform_int_distribution<int>(low, high_inclusive)(engine_);
}

double Random::UniformDouble(double low, double high) {
  // Negated so that a NaN bound also returns low.
  if (!(high > low)) return low;
  return std::uniform_real_distribution<double>(low, high)(engine_);
}

Random& Random::Global() {
  static Random global{std::random_device{}()};
  return global;
}

}  // namespace platform
