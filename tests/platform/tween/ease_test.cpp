/*
 * Checks easing curves first by their values at the ends and the middle, then through tweens that
 * move an object for one second while frames are stepped by hand. A last test shows that a tween
 * takes the default ease when it is made.
 */
#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"
#include "platform/tween/tween.h"

namespace platform::testing {
namespace {

TEST(Eases, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Steps through the enum by number, so it relies on Linear being first, InOutBounce last and no
  // gaps between. Inputs of -1 and 2 must be held to the ends of the curve.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
    const auto ease = static_cast<Ease>(e);
    EXPECT_DOUBLE_EQ(EaseValue(ease, 0), 0) << e;
    EXPECT_DOUBLE_EQ(EaseValue(ease, 1), 1) << e;
    EXPECT_DOUBLE_EQ(EaseValue(ease, -1), 0) << e;
    EXPECT_DOUBLE_EQ(EaseValue(ease, 2), 1) << e;
  }
  for (Ease symmetric : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint,
                         Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce})
    EXPECT_NEAR(EaseValue(symmetric, 0.5), 0.5, 1e-9);
}

// A move of x from 0 to 100 in one second, read at a quarter, a half and three quarters (frames 16, 32, 48).
TEST(Eases, TweenPositionsAtGivenTimes) {
  struct Case {
    Ease ease;
    float quarter, half, three_quarters;
  };
  // Each figure is 100 times the curve's value: InQuad at a quarter is 0.25 * 0.25 * 100 = 6.25.
  // OutBack passes 100 on its way, so intermediate values must not be capped.
  const Case cases[] = {
      {Ease::Linear, 25, 50, 75},
      {Ease::InQuad, 6.25f, 25, 56.25f},
      {Ease::OutQuad, 43.75f, 75, 93.75f},
      {Ease::InOutQuad, 12.5f, 50, 87.5f},
      {Ease::InCubic, 1.5625f, 12.5f, 42.1875f},
      {Ease::OutCubic, 57.8125f, 87.5f, 98.4375f},
      {Ease::InOutCubic, 6.25f, 50, 93.75f},
      {Ease::OutBack, 81.7409f, 108.7698f, 106.4137f},
      {Ease::InSine, 7.6120f, 29.2893f, 61.7317f},
      {Ease::OutBounce, 47.2656f, 76.5625f, 97.2656f},
  };
  for (const Case& c : cases) {
    // A new engine for each curve starts the object at 0 again.
    HeadlessEngine h;
    GameObject* o = h.engine().CreateObject("o");
    DOLocalMoveX(*o, 100, 1.0).SetEase(c.ease);
    h.RunFrames(16);
    EXPECT_NEAR(o->LocalPosition().x, c.quarter, 1e-3) << static_cast<int>(c.ease);
    h.RunFrames(16);
    EXPECT_NEAR(o->LocalPosition().x, c.half, 1e-3) << static_cast<int>(c.ease);
    h.RunFrames(16);
    EXPECT_NEAR(o->LocalPosition().x, c.three_quarters, 1e-3) << static_cast<int>(c.ease);
    h.RunFrames(16);
    EXPECT_FLOAT_EQ(o->LocalPosition().x, 100) << static_cast<int>(c.ease);
  }
}

TEST(Eases, TheDefaultEaseIsSetOnceForTweensMadeLater) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("o");
  EXPECT_EQ(Tweens::DefaultEase(), Ease::OutQuad);
  Tweens::SetDefaultEase(Ease::Linear);
  DOLocalMoveX(*o, 100, 1.0);
  // Restored before any frame runs, yet x still reaches 25; had the tween looked up the default
  // later, OutQuad would give 43.75.
  Tweens::SetDefaultEase(Ease::OutQuad);
  h.RunFrames(16);
  EXPECT_NEAR(o->LocalPosition().x, 25, 1e-4);
}

}  // namespace
}  // namespace platform::testing
