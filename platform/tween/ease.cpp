/*
 * Maps linear progress to eased progress with closed formulas and keeps no state between calls.
 * EaseValue settles both ends, then picks a formula by the enum value. Sine, expo, circ, back,
 * elastic and bounce have an in curve written once as a lambda; out forms are mostly its point
 * mirror, 1 - in(1 - t), and in-out forms mostly go through InOut.
 */
#include "platform/tween/ease.h"

#include <cmath>

namespace platform {
namespace {

constexpr double kPiD = 3.14159265358979323846;
// Sets how far the back curves pull past their ends: x * x * ((k + 1) * x - k) is negative below k
// / (k + 1), about 0.63 here, and dips to about -0.1.
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;

// Four parabolas of one steepness, each shifted to its own low point and raised so that neighbours
// meet at 1: at t = 1 / 2.75 the first gives 1, and the second gives 0.25 + 0.75.
double OutBounce(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// The in-out form of an in curve: the in curve on the first half, its mirror on the second.
template <typename In>
double InOut(In in, double t) {
  // The halves join at 0.5 because in(1) is 1. For a square, t = 0.75 gives 1 - 0.5 * 0.5 / 2 =
  // 0.875.
  return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

double Power(double t, int n) { return std::pow(t, n); }

}  // namespace

double EaseValue(Ease ease, double t) {
  // Exact ends matter: in_expo(0) would give 2^-10, not 0, and a tween would miss its start value.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const auto in_back = [](double x) { return x * x * ((kBack + 1) * x - kBack); };
  const auto in_elastic = [](double x) {
    return -std::pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * (2 * kPiD / 3));
  };
  const auto in_bounce = [](double x) { return 1 - OutBounce(1 - x); };
  const auto in_expo = [](double x) { return std::pow(2, 10 * x - 10); };
  const auto in_circ = [](double x) { return 1 - std::sqrt(1 - x * x); };
  const auto in_sine = [](double x) { return 1 - std::cos(x * kPiD / 2); };
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return in_sine(t);
    case Ease::OutSine: return std::sin(t * kPiD / 2);
    case Ease::InOutSine: return -(std::cos(kPiD * t) - 1) / 2;
    case Ease::InQuad: return Power(t, 2);
    case Ease::OutQuad: return 1 - Power(1 - t, 2);
    case Ease::InOutQuad: return InOut([](double x) { return Power(x, 2); }, t);
    case Ease::InCubic: return Power(t, 3);
    case Ease::OutCubic: return 1 - Power(1 - t, 3);
    case Ease::InOutCubic: return InOut([](double x) { return Power(x, 3); }, t);
    case Ease::InQuart: return Power(t, 4);
    case Ease::OutQuart: return 1 - Power(1 - t, 4);
    case Ease::InOutQuart: return InOut([](double x) { return Power(x, 4); }, t);
    case Ease::InQuint: return Power(t, 5);
    case Ease::OutQuint: return 1 - Power(1 - t, 5);
    case Ease::InOutQuint: return InOut([](double x) { return Power(x, 5); }, t);
    case Ease::InExpo: return in_expo(t);
    case Ease::OutExpo: return 1 - in_expo(1 - t);
    case Ease::InOutExpo: return InOut(in_expo, t);
    case Ease::InCirc: return in_circ(t);
    case Ease::OutCirc: return 1 - in_circ(1 - t);
    case Ease::InOutCirc: return InOut(in_circ, t);
    case Ease::InBack: return in_back(t);
    case Ease::OutBack: return 1 - in_back(1 - t);
    // InOut halves the dip, so the larger constant makes it about 0.2 first and leaves about 0.1.
    case Ease::InOutBack: return InOut([](double x) { return x * x * ((kBackInOut + 1) * x - kBackInOut); }, t);
    case Ease::InElastic: return in_elastic(t);
    case Ease::OutElastic: return 1 - in_elastic(1 - t);
    case Ease::InOutElastic: return InOut(in_elastic, t);
    case Ease::InBounce: return in_bounce(t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return InOut(in_bounce, t);
  }
  return t;
}

}  // namespace platform
