/*
 * Checks that a camera follows the screen's aspect until one is set, keeps a valid one whatever
 * the screen, and goes back on reset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/ui/ui_fixture.h"

namespace platform::testing {
namespace {

TEST(CameraAspect, ASetAspectFixesTheViewsWidthOnAnyScreen) {
  UiFixture ui;  // 1280 x 720
  GameObject* o = ui.h.engine().CreateObject("Main Camera");
  o->SetPosition({0, 0, -10});
  auto* camera = o->AddComponent<Camera>();
  camera->orthographic_size = 5;
  EXPECT_FALSE(camera->HasAspectOverride());
  EXPECT_NEAR(camera->Aspect(), 16.0f / 9.0f, 1e-5);

  camera->SetAspect(1);  // a square view stretched over the wide screen
  EXPECT_TRUE(camera->HasAspectOverride());
  // Half the view is 5 units both ways at aspect 1, so world (5, 5) lands on the screen's top
  // right corner.
  EXPECT_NEAR(camera->WorldToScreenPoint({5, 5, 0}).x, 1280, 1e-2);
  EXPECT_NEAR(camera->WorldToScreenPoint({5, 5, 0}).y, 720, 1e-2);
  EXPECT_NEAR(camera->ScreenToWorldPoint({0, 0, 10}).x, -5, 1e-3);

  // Zero, negative, NaN and infinite values are each refused with one warning, and the aspect of 1
  // stays.
  for (float bad : {0.0f, -1.78f, std::nanf(""), INFINITY}) camera->SetAspect(bad);
  EXPECT_FLOAT_EQ(camera->Aspect(), 1);
  EXPECT_EQ(ui.h.log().Lines(LogLevel::Warning).size(), 4u);

  camera->SetAspect(1.78f);
  EXPECT_FLOAT_EQ(camera->Aspect(), 1.78f);
  camera->ResetAspect();
  EXPECT_NEAR(camera->Aspect(), 16.0f / 9.0f, 1e-5);
}

}  // namespace
}  // namespace platform::testing
