// Animation components read from scene documents, and the renderers' tween shortcuts.
#include <gtest/gtest.h>

#include "platform/anim/anim_components.h"
#include "platform/anim/anim_tweens.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderers.h"
#include "platform/assets/resources.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/scene_text.h"

namespace platform::testing {
namespace {

// The component types must be registered before a document that names them is built, and the
// resources folder must be set before a picture is looked up. The engine is a member, so it exists
// before this constructor's body runs.
struct AnimDocuments : ::testing::Test {
  AnimDocuments() {
    RegisterAnimComponents();
    Paths::SetResourcesFolder(SourceContent() / "resources");
  }
  HeadlessEngine h;
};

TEST_F(AnimDocuments, RenderersAndAnAnimatorWithItsControllerWrittenOut) {
  // Several fields are left out on purpose of the defaults checked below: a colour without alpha
  // gets 1, a position with two numbers gets z 0, and a condition without a mode fires on the
  // trigger being set.
  BuildSceneText(h.engine().ActiveScene(), R"([
    {"name": "Star", "components": [
      {"type": "SpriteRenderer", "fields": {"sprite": "Pictures/star.png", "color": [1, 0, 0], "sorting_order": 2}},
      {"type": "Animator", "fields": {"controller": {
        "parameters": [{"name": "go", "type": "Trigger"}],
        "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Jump", "length": 0.5}],
        "transitions": [{"from": "Idle", "to": "Jump", "conditions": [{"parameter": "go"}]}]}}},
      {"type": "ParticleSystem", "fields": {"duration": 2, "play_on_awake": false}}]},
    {"name": "Line", "components": [
      {"type": "LineRenderer", "fields": {"positions": [[0, 0, 0], [1, 2], [3, 4, 5]], "start_width": 0.25}}]}
  ])");
  // The message is evaluated only on failure, so front() is never called on an empty log.
  EXPECT_TRUE(h.log().Entries().empty()) << h.log().Entries().front().text;
  GameObject* star = h.engine().Find("Star");
  auto* sprite = star->GetComponent<SpriteRenderer>();
  // The document names the picture with its extension and the code without; both must give the
  // same object.
  EXPECT_EQ(sprite->sprite, Resources::Load<Sprite>("Pictures/star"));
  EXPECT_EQ(sprite->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(sprite->sorting_order, 2);
  auto* animator = star->GetComponent<Animator>();
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  animator->SetTrigger("go");
  h.RunFrames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Jump");
  EXPECT_FALSE(star->GetComponent<ParticleSystem>()->IsPlaying());
  auto* line = h.engine().Find("Line")->GetComponent<LineRenderer>();
  EXPECT_EQ(line->Positions(), (std::vector<Vec3>{{0, 0, 0}, {1, 2, 0}, {3, 4, 5}}));
  EXPECT_FLOAT_EQ(line->start_width, 0.25f);
}

TEST_F(AnimDocuments, SpriteFadeAndColourDieWithTheRenderer) {
  GameObject* o = h.engine().CreateObject("o");
  auto* sprite = o->AddComponent<SpriteRenderer>();
  auto* tinted = h.engine().CreateObject("tinted")->AddComponent<SpriteRenderer>();
  // Alpha runs from 1 to 0 in 0.5 s, so it is at 0.5 after 0.25 s. Linear easing is needed for
  // such plain arithmetic.
  Tween fade = DOFade(*sprite, 0, 0.5).SetEase(Ease::Linear);
  DOColor(*tinted, {0, 1, 0, 1}, 1.0).SetEase(Ease::Linear);
  h.RunFrames(16);  // a quarter of a second
  EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
  // A quarter of the way from white to green: red and blue are 1 - 0.25 = 0.75.
  EXPECT_EQ(tinted->color, (Color{0.75f, 1, 0.75f, 1}));
  // Only the component is destroyed while its object stays, so the tween must be tied to the
  // renderer itself.
  h.engine().DestroyImmediate(sprite);
  h.RunFrames(1);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_EQ(Tweens::PlayingCount(), 1);  // the other renderer's
}

}  // namespace
}  // namespace platform::testing
