/*
 * Runs widget tweens by whole engine frames and checks the value part way, at the end and after
 * the widget's death. Linear easing makes each expected value the elapsed share of the way, and
 * the frame length divides the durations exactly, so the frame counts are exact too.
 */
#include "platform/ui/ui_tweens.h"

#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"

namespace platform::testing {
namespace {

struct WidgetTweens : ::testing::Test {
  HeadlessEngine h;
  // Declared after h, whose engine it needs while being initialised.
  GameObject* o = h.engine().CreateObject("o");
  template <typename T>
  T* Add() {
    o->AddComponent<RectTransform>();
    return o->AddComponent<T>();
  }
};

// 1/64 s frames: 16 frames are half of a 0.5 s tween.
TEST_F(WidgetTweens, FadeAndColourMoveTheGraphicsColour) {
  auto* text = Add<Text>();
  GameObject* other = h.engine().CreateObject("other");
  other->AddComponent<RectTransform>();
  auto* image = other->AddComponent<Image>();
  DOFade(*text, 0, 0.5).SetEase(Ease::Linear);
  DOColor(*image, {0, 0, 1, 1}, 0.5).SetEase(Ease::Linear);
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(text->color.a, 0.5f);
  EXPECT_FLOAT_EQ(text->color.r, 1.0f);
  EXPECT_EQ(image->color, (Color{0.5f, 0.5f, 1, 1}));
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(text->color.a, 0.0f);
  EXPECT_EQ(image->color, (Color{0, 0, 1, 1}));
}

TEST_F(WidgetTweens, FillAmountStaysWithinRangeAndSliderListenersSeeEachValue) {
  auto* image = Add<Image>();
  image->fill_amount = 0;
  // The target lies beyond the range: a quarter of the way is 0.5, and from half way on the amount
  // stays at 1.
  DOFillAmount(*image, 2, 0.5).SetEase(Ease::Linear);
  GameObject* s = h.engine().CreateObject("s");
  s->AddComponent<RectTransform>();
  auto* slider = s->AddComponent<Slider>();
  slider->max_value = 10;
  std::vector<float> seen;
  slider->on_value_changed.AddListener([&](float v) { seen.push_back(v); });
  DOValue(*slider, 10, 0.5).SetEase(Ease::Linear);
  h.RunFrames(8);
  EXPECT_FLOAT_EQ(image->fill_amount, 0.5f);
  EXPECT_FLOAT_EQ(slider->Value(), 2.5f);
  h.RunFrames(24);
  EXPECT_FLOAT_EQ(image->fill_amount, 1.0f);
  EXPECT_FLOAT_EQ(slider->Value(), 10);
  // 32 frames ran and each one changed the value, so there is one report per frame.
  ASSERT_EQ(seen.size(), 32u);
  EXPECT_FLOAT_EQ(seen.back(), 10);
}

TEST_F(WidgetTweens, ATweenDiesWithItsWidget) {
  auto* image = Add<Image>();
  Tween fade = DOFade(*image, 0, 1.0);
  h.RunFrames(4);
  EXPECT_TRUE(fade.IsActive());
  h.engine().DestroyImmediate(image);
  h.RunFrames(1);
  EXPECT_FALSE(fade.IsActive());
  // Killed, not finished: the fade was 4 frames into 64.
  EXPECT_FALSE(fade.IsComplete());
  EXPECT_EQ(Tweens::PlayingCount(), 0);
  // Killing by owner reaches the widget's tweens and no others.
  auto* text = o->AddComponent<Text>();
  Tween a = DOFade(*text, 0, 1.0);
  // Owned by the object rather than the text, so killing by text leaves it running.
  Tween b = DOLocalMoveX(*o, 5, 1.0);
  EXPECT_EQ(Tweens::Kill(*text), 1);
  EXPECT_FALSE(a.IsActive());
  EXPECT_TRUE(b.IsActive());
}

}  // namespace
}  // namespace platform::testing
