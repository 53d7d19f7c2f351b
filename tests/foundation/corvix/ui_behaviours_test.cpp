/*
 * Checks components that change how UI objects look or react: a button that shrinks while pressed,
 * a mask that lets hits through on focus, a window that shows one of two panels, and an outline
 * that pads a picture and swaps its material. Input is either simulated through the UI fixture or
 * passed straight to a component's handlers. Many checks concern putting things back, since these
 * components alter scales, sprites and materials they did not create. The last tests build
 * components from scene text and look them up by registered name.
 */
#include "foundation/corvix/ui_behaviours.h"

#include <gtest/gtest.h>

#include "foundation/corvix/components.h"
#include "foundation/corvix/sprites_stroke.h"
#include "platform/anim/anim_components.h"
#include "platform/assets/resources.h"
#include "platform/scene/component_registry.h"
#include "platform/testing/content.h"
#include "platform/testing/scene_text.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

class UiBehavioursTest : public ::testing::Test {
 protected:
  platform::testing::UiFixture ui_;
};

TEST_F(UiBehavioursTest, ScaleButtonRestoresTheScaleItHad) {
  struct Row {
    bool is_lerp;
    float factor;
    Vec3 start, pressed;
  };
  // Without isLerp the pressed x and y are the start values times the factor: {2, 3} at 0.5 gives
  // {1, 1.5}. With isLerp they are the factor itself, whatever the start. In both modes z becomes
  // 1. A start of 1 gives the same result either way, so the last two rows are the ones that tell
  // the modes apart.
  const std::vector<Row> rows = {
      {false, 0.8f, {1, 1, 1}, {0.8f, 0.8f, 1}},
      {true, 0.8f, {1, 1, 1}, {0.8f, 0.8f, 1}},
      {false, 0.5f, {2, 3, 4}, {1, 1.5f, 1}},
      {true, 0.5f, {2, 3, 4}, {0.5f, 0.5f, 1}},
  };
  for (const Row& row : rows) {
    platform::Button* button = ui_.MakeButton("b", {200, 200});
    button->gameObject().SetLocalScale(row.start);
    auto* scale = button->gameObject().AddComponent<CorvixEngine::ScaleButton>();
    scale->isLerp = row.is_lerp;
    scale->scale = row.factor;
    ui_.Down({200, 200});
    EXPECT_EQ(button->gameObject().LocalScale(), row.pressed) << row.is_lerp << row.factor;
    ui_.Up({200, 200});
    EXPECT_EQ(button->gameObject().LocalScale(), row.start) << row.is_lerp << row.factor;
    // The next row puts its button at the same spot, so this one has to be gone before the next
    // press.
    ui_.h.engine().DestroyImmediate(&button->gameObject());
  }
}

TEST_F(UiBehavioursTest, ScaleButtonDoesNotDriftOnUnmatchedNotices) {
  GameObject* object = ui_.h.engine().CreateObject("b");
  object->SetLocalScale({1.5f, 1.5f, 1});
  auto* scale = object->AddComponent<CorvixEngine::ScaleButton>();
  platform::PointerEventData data;
  // Nothing has been captured yet, so a release must leave the scale alone instead of writing back
  // an unset value.
  scale->OnPointerUp(data);  // a release without a press
  EXPECT_EQ(object->LocalScale(), (Vec3{1.5f, 1.5f, 1}));
  scale->OnPointerDown(data);
  scale->OnPointerDown(data);  // a second press before the release
  // The default factor is 0.8 and 1.5 × 0.8 = 1.2. Had the second press captured the shrunken
  // scale, the result would be 0.96 and the release would restore 1.2 for good.
  EXPECT_EQ(object->LocalScale(), (Vec3{1.2f, 1.2f, 1}));
  scale->OnPointerUp(data);
  scale->OnPointerUp(data);
  EXPECT_EQ(object->LocalScale(), (Vec3{1.5f, 1.5f, 1}));
  scale->OnPointerDown(data);
  // Disabling stands in for the release, so a button switched off while held does not stay small.
  scale->SetEnabled(false);  // the release never comes
  EXPECT_EQ(object->LocalScale(), (Vec3{1.5f, 1.5f, 1}));
}

TEST_F(UiBehavioursTest, UIFocusLetsHitsThroughOnlyWhileFocused) {
  platform::Image* image = ui_.MakeImage("target", {300, 300}, {100, 100});
  auto* focus = image->gameObject().AddComponent<CorvixEngine::UIFocus>();
  ui_.h.RunFrames(1);
  // The point lies in the middle of the image, so the miss is due to the focus component and not
  // to the geometry.
  EXPECT_FALSE(image->Raycast({300, 300}, nullptr));
  focus->IsFocus = true;
  EXPECT_TRUE(image->Raycast({300, 300}, nullptr));
  EXPECT_FALSE(image->Raycast({600, 600}, nullptr));  // outside the rectangle still misses
}

// Sets up a window with two panels. The first button sits one level deeper, inside a row, and the
// second belongs to a panel hidden before WinDiff is added, so hooking up the buttons has to
// search nested and inactive objects.
class WinDiffTest : public UiBehavioursTest {
 protected:
  WinDiffTest() {
    window_ = ui_.MakeObject("window", {400, 300}, {600, 400});
    p1_ = ui_.MakeObject("p1", {400, 300}, {600, 400}, window_);
    p2_ = ui_.MakeObject("p2", {400, 300}, {600, 400}, window_);
    ok1_ = ui_.MakeButton("ok1", {300, 300}, {100, 50}, ui_.MakeObject("row", {300, 300}, {200, 60}, p1_));
    ok2_ = ui_.MakeButton("ok2", {500, 300}, {100, 50}, p2_);
    p2_->SetActive(false);  // hidden at start
    diff_ = window_->AddComponent<WinDiff>();
    // The panels are assigned before the first frame is run, so they are in place when the
    // component starts.
    diff_->p1 = p1_->SelfHandle();
    diff_->p2 = p2_->SelfHandle();
    ui_.h.RunFrames(1);
  }
  GameObject *window_, *p1_, *p2_;
  platform::Button *ok1_, *ok2_;
  WinDiff* diff_;
};

TEST_F(WinDiffTest, TheDifficultyChoosesThePanel) {
  for (int diff : {-1, 0, 1, 2, 7}) {
    // The window is hidden before each round so that the check below shows SetDiff opening it
    // again.
    window_->SetActive(false);
    diff_->SetDiff(diff);
    EXPECT_TRUE(window_->ActiveSelf());
    // Just 0 and 1 select the first panel. Other values, including -1 and 7, fall to the second
    // and are not rejected.
    const bool first = diff == 0 || diff == 1;
    EXPECT_EQ(p1_->ActiveSelf(), first) << diff;
    EXPECT_EQ(p2_->ActiveSelf(), !first) << diff;
  }
}

TEST_F(WinDiffTest, ButtonsOfBothPanelsHideTheWindowAlsoThoseHiddenAtStart) {
  diff_->SetDiff(0);
  ok1_->Press();
  EXPECT_FALSE(window_->ActiveSelf());
  diff_->SetDiff(2);
  ok2_->Press();
  EXPECT_FALSE(window_->ActiveSelf());
  // SetDiff has run twice by now, yet the button has one listener, so opening the window again
  // must not add another.
  EXPECT_EQ(ok1_->on_click.RuntimeListenerCount(), 1u);
}

// The caller's shared pointer owns the sprite; the returned raw pointer is valid only while that
// owner keeps it.
platform::Sprite* MakePicture(std::shared_ptr<platform::Sprite>& keep) {
  auto texture = platform::Texture::Solid("pic", 100, 50, Color{1, 0, 0, 1});
  keep = platform::Sprite::FromTexture(texture);
  return keep.get();
}

TEST_F(UiBehavioursTest, SpritesStrokePadsTheSpriteRendererPicture) {
  GameObject* object = ui_.h.engine().CreateObject("sprite");
  auto* renderer = object->AddComponent<platform::SpriteRenderer>();
  std::shared_ptr<platform::Sprite> picture;
  MakePicture(picture);
  renderer->sprite = picture;
  // A material is set beforehand so that disabling and destroying the stroke have something
  // recognisable to restore.
  auto old_material = std::make_shared<platform::Material>();
  renderer->material = old_material;
  auto* stroke = object->AddComponent<CommonShaders_1_0::Sprites_Stroke>();
  stroke->_mat = std::make_shared<platform::Material>("Sprites/Stroke");
  ui_.h.RunFrames(1);

  const auto& texture = renderer->sprite->GetTexture();
  // The default margin adds 8 pixels on each side: 100 + 16 = 116 wide and 50 + 16 = 66 high.
  ASSERT_EQ(texture->Width(), 116);
  ASSERT_EQ(texture->Height(), 66);
  // Rows 3 and 62 lie inside the lower and upper margin, which cover 0 to 7 and 58 to 65, so they
  // must be transparent across the full width.
  for (int x = 0; x < 116; ++x) {
    EXPECT_EQ(texture->GetPixel(x, 3).a, 0.0f);
    EXPECT_EQ(texture->GetPixel(x, 62).a, 0.0f);
  }
  EXPECT_EQ(texture->GetPixel(7, 30).a, 0.0f);
  // The first picture pixel moves to (8, 8) and the last, (99, 49), to (107, 57). Together with
  // the transparent pixel at x = 7 this pins the picture to its exact place.
  EXPECT_EQ(texture->GetPixel(8, 8), (Color{1, 0, 0, 1}));
  EXPECT_EQ(texture->GetPixel(107, 57), (Color{1, 0, 0, 1}));
  EXPECT_EQ(renderer->sprite->Pivot(), (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(renderer->material, stroke->_mat);  // the shared material itself
  EXPECT_EQ(renderer->GetColorProperty("_StrokeColor"), (Color{1, 1, 0, 1}));
  EXPECT_EQ(renderer->GetFloatProperty("_StrokeWidth"), 2.0f);
  EXPECT_EQ(renderer->GetFloatProperty("_StrokeShifts"), 3.0f);
  EXPECT_EQ(renderer->GetFloatProperty("_TexWidth"), 116.0f);
  EXPECT_EQ(renderer->GetFloatProperty("_TexHeight"), 66.0f);
  EXPECT_FALSE(stroke->_mat->HasFloat("_StrokeWidth"));  // values travel in the renderer's block

  stroke->_strokeWidth = 5;
  // Setting the flag asks for the changed width to be applied on the next frame. The component
  // lowers it again afterwards, so it has to be set anew for each change.
  stroke->_refresh = true;
  ui_.h.RunFrames(1);
  EXPECT_FALSE(stroke->_refresh);
  EXPECT_EQ(renderer->GetFloatProperty("_StrokeWidth"), 5.0f);

  // Disabling and destroying undo different amounts. Disabling gives back the old material and
  // keeps the padded sprite, so enabling again needs just the material; destroying also returns
  // the original sprite.
  stroke->SetEnabled(false);
  EXPECT_EQ(renderer->material, old_material);
  EXPECT_EQ(renderer->sprite, stroke->NewSprite());  // the padded picture stays
  stroke->SetEnabled(true);
  EXPECT_EQ(renderer->material, stroke->_mat);
  // Removes the component and leaves its object, so the renderer can still be inspected.
  ui_.h.engine().DestroyImmediate(stroke);
  EXPECT_EQ(renderer->sprite, picture);
  EXPECT_EQ(renderer->material, old_material);
}

TEST_F(UiBehavioursTest, SpritesStrokeOnAnImageUsesAPrivateMaterialCopy) {
  platform::Image* image = ui_.MakeImage("picture", {200, 200}, {100, 50});
  std::shared_ptr<platform::Sprite> picture;
  MakePicture(picture);
  image->sprite = picture;
  auto* stroke = image->gameObject().AddComponent<CommonShaders_1_0::Sprites_Stroke>();
  stroke->_mat = std::make_shared<platform::Material>("Sprites/Stroke");
  stroke->_margin = 4;
  ui_.h.RunFrames(1);
  ASSERT_NE(image->material, nullptr);
  // An image takes its values on the material itself, so it gets a copy. Writing them to _mat
  // would change every other user of that material, and the check on _TexWidth below confirms it
  // stays untouched.
  EXPECT_NE(image->material, stroke->_mat);
  EXPECT_EQ(image->material->Shader(), "Sprites/Stroke");
  // With a margin of 4 the width is 100 + 8 = 108 and, below, the height 50 + 8 = 58.
  EXPECT_EQ(image->material->GetFloat("_TexWidth"), 108.0f);
  EXPECT_EQ(image->material->GetColor("_StrokeColor"), (Color{1, 1, 0, 1}));
  EXPECT_FALSE(stroke->_mat->HasFloat("_TexWidth"));
  EXPECT_EQ(image->sprite->GetTexture()->Height(), 58);
}

TEST_F(UiBehavioursTest, SpritesStrokePlacedByADocumentShowsItsOwnMaterial) {
  // Registration has to come before the text is built, because the document refers to the
  // components by name.
  CorvixEngine::RegisterComponents();
  platform::RegisterAnimComponents();
  platform::Paths::SetResourcesFolder(platform::testing::SourceContent() / "resources");
  platform::testing::BuildSceneText(ui_.h.engine().ActiveScene(), R"([
    {"name": "Star", "components": [
      {"type": "SpriteRenderer", "fields": {"sprite": "Pictures/star.png"}},
      {"type": "CommonShaders_1_0.Sprites_Stroke", "fields": {"_margin": 4, "_mat": {
        "shader": "Sprites/Stroke", "colors": {"_Glow": [0, 1, 0]}, "floats": {"_Softness": 0.5}}}}]}
  ])");
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // log.
  EXPECT_TRUE(ui_.h.log().Entries().empty()) << ui_.h.log().Entries().front().text;
  ui_.h.RunFrames(1);
  GameObject* star = ui_.h.engine().Find("Star");
  auto* renderer = star->GetComponent<platform::SpriteRenderer>();
  ASSERT_NE(renderer->material, nullptr);
  EXPECT_EQ(renderer->material, star->GetComponent<CommonShaders_1_0::Sprites_Stroke>()->_mat);
  EXPECT_EQ(renderer->material->Shader(), "Sprites/Stroke");
  // The document gives three colour numbers, and the missing alpha is read as 1.
  EXPECT_EQ(renderer->material->GetColor("_Glow"), (Color{0, 1, 0, 1}));
  EXPECT_EQ(renderer->material->GetFloat("_Softness"), 0.5f);
  EXPECT_EQ(renderer->GetFloatProperty("_StrokeWidth"), 2.0f);
}

TEST_F(UiBehavioursTest, SpritesStrokeReportsAMaterialOfTheWrongForm) {
  CorvixEngine::RegisterComponents();
  struct Case {
    std::string material, logged;
  };
  // The cases go from the outside in: a value that is no record, a shader or table of the wrong
  // type, a wrong entry inside a table, and a field name that is not known. Each message has to
  // quote what was found or name the member, so that an author can locate the mistake.
  for (const Case& c : std::vector<Case>{
           {R"("Materials/stroke.mat")", "expected a record, found \"Materials/stroke.mat\""},
           {R"({"shader": 3})", "expected a text, found 3"},
           {R"({"floats": [1, 2]})", "expected an object, found"},
           {R"({"floats": {"_Width": "wide"}})", "member \"_Width\": expected a number"},
           {R"({"colors": {"_Tint": 1}})", "expected [r, g, b, a], found 1"},
           {R"({"shade": "Sprites/Stroke"})", "unknown field \"shade\""},
       }) {
    // Objects from earlier cases stay in the scene, but their messages must not satisfy the check
    // for this one.
    ui_.h.log().Clear();
    // The material text is spliced in unquoted as the value of "_mat", so each case has to be
    // valid JSON by itself.
    platform::testing::BuildSceneText(ui_.h.engine().ActiveScene(),
                                      R"([{"name": "Outline", "components": [
                                        {"type": "CommonShaders_1_0.Sprites_Stroke", "fields": {"_mat": )" +
                                          c.material + "}}]}]");
    EXPECT_TRUE(ui_.h.log().Contains(c.logged)) << c.material;
  }
}

TEST(CorvixComponents, DocumentsCanNameTheComponentsAndTheirMethods) {
  CorvixEngine::RegisterComponents();
  const auto& registry = platform::ComponentRegistry::Shared();
  for (const char* name : {"CorvixEngine.ScaleButton", "CorvixEngine.UIFocus", "WinDiff",
                           "CommonShaders_1_0.Sprites_Stroke", "CorvixEngine.CustomLayout"}) {
    const platform::ComponentType* type = registry.Find(name);
    ASSERT_NE(type, nullptr) << name;
    // Compares the name in the other direction as well: what the entry creates must report the
    // name it was found under.
    EXPECT_EQ(type->create()->TypeName(), name);
  }
  // Methods that a document calls by name are registered separately from the type, so finding the
  // type alone would not prove that they can be reached.
  EXPECT_NE(registry.Find("WinDiff")->FindMethod("SetDiff"), nullptr);
  EXPECT_NE(registry.Find("CommonShaders_1_0.Sprites_Stroke")->FindMethod("Refresh"), nullptr);
}

}  // namespace
