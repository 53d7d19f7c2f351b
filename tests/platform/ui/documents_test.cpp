// UI scene documents: registered types, rects, resource paths and control events bound from documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/assets/resources.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/scene_text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/screen.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_components.h"

namespace platform::testing {
namespace {

// Prepares what a document needs before it is built: the UI types registered by name, and the
// resources folder that sprite paths are resolved in. The engine member is constructed before the
// constructor's body runs, and each test has its own.
class UiDocuments : public ::testing::Test {
 protected:
  UiDocuments() {
    RegisterUiComponents();
    Paths::SetResourcesFolder(SourceContent() / "resources");
  }

  // Builds the objects into the active scene. Binding errors are already in the log when this
  // returns, so tests can check them before running a frame.
  void Build(const std::string& objects_json) { BuildSceneText(h.engine().ActiveScene(), objects_json); }
  GameObject* Find(std::string_view path) { return h.engine().Find(path); }

  HeadlessEngine h;
};

// Shared by two tests. Ok's click is bound to three targets, one of which, Volume, comes later in
// the text, so targets can only be resolved once the whole tree exists. Volume has a binding of
// its own on Star, which makes one click set off a second event. Rectangles that name no anchors
// are anchored to their parent's centre.
constexpr const char* kPanel = R"([
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Title", "rect": {"anchor_min": [0.5, 1], "anchor_max": [0.5, 1], "size_delta": [400, 60],
                               "anchored_position": [0, -100]},
     "components": [{"type": "Text", "fields": {"text": "拼音", "font_size": 40, "alignment": "MiddleCenter"}}]},
    {"name": "Star", "rect": {"size_delta": [64, 64]},
     "components": [{"type": "Image", "fields": {"sprite": "Pictures/star.png", "type": "Filled",
                                                 "fill_amount": 0.5}}]},
    {"name": "Ok", "rect": {"anchored_position": [0, -200]},
     "components": [
       {"type": "Image"},
       {"type": "Button", "fields": {
         "colors": {"fade_duration": 0},
         "on_click": [
           {"target": "Canvas/Title", "component": "Text", "method": "SetText", "argument": "好"},
           {"target": "Canvas/Star", "method": "SetActive", "argument": false},
           {"target": "Canvas/Volume", "component": "Slider", "method": "SetValue", "argument": 0.75}]}}]},
    {"name": "Volume", "rect": {},
     "components": [{"type": "Slider", "fields": {
       "value": 0.25, "interactable": true,
       "on_value_changed": [{"target": "Canvas/Star", "component": "Image", "method": "SetFillAmount",
                             "argument": 1}]}}]}
  ]}
])";

// Positions are read while the panel is still inactive and no frame has run, so layout may not
// depend on objects being awake.
TEST_F(UiDocuments, AHiddenPanelIsLaidOutWhereTheDocumentPutsItBeforeItIsFirstShown) {
  Build(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "active": false, "rect": {"anchored_position": [0, 0]}, "children": [
      {"name": "Left", "rect": {"size_delta": [80, 40], "anchored_position": [-150, 30]}},
      {"name": "Right", "rect": {"size_delta": [80, 40], "anchored_position": [150, 30]}}]}]}])");
  GameObject* panel = h.engine().ActiveScene().RootObjects()[0]->FindChild("Panel");
  ASSERT_NE(panel, nullptr);
  // Panel sits at the canvas's centre and its children are anchored to Panel's centre, so their x
  // is half the screen's width plus or minus 150.
  const float middle = Screen::kDefaultWidth / 2.0f;
  EXPECT_FLOAT_EQ(panel->FindChild("Left")->Position().x, middle - 150);
  EXPECT_FLOAT_EQ(panel->FindChild("Right")->Position().x, middle + 150);
  panel->SetActive(true);  // waking keeps the place
  EXPECT_FLOAT_EQ(panel->FindChild("Right")->Position().x, middle + 150);
  EXPECT_EQ(panel->FindChild("Right")->GetComponent<RectTransform>()->AnchoredPosition(), (Vec2{150, 30}));
}

TEST_F(UiDocuments, ControlsTextsImagesAndRectsReadFromADocument) {
  Build(kPanel);
  h.RunFrames(1);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // log.
  EXPECT_TRUE(h.log().Entries().empty()) << h.log().Entries().front().text;
  auto* title = Find("Canvas/Title")->GetComponent<Text>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetText(), "拼音");
  EXPECT_EQ(title->alignment, TextAnchor::MiddleCenter);
  // Anchored at the canvas's top centre whatever the screen's size.
  auto* rect = Find("Canvas/Title")->GetComponent<RectTransform>();
  EXPECT_EQ(rect->AnchoredPosition(), (Vec2{0, -100}));
  // The canvas's local origin is its centre, so its top edge is half the height up. Reading the
  // size instead of writing a number keeps the check true for other screen sizes.
  const float canvas_top = Find("Canvas")->GetComponent<RectTransform>()->Size().y / 2;
  EXPECT_FLOAT_EQ(Find("Canvas/Title")->LocalPosition().y, canvas_top - 100);
  auto* star = Find("Canvas/Star")->GetComponent<Image>();
  // The document gives the path with its extension and the load here gives it without. Both must
  // yield the same sprite.
  EXPECT_EQ(star->sprite, Resources::Load<Sprite>("Pictures/star"));
  EXPECT_EQ(star->type, ImageType::Filled);
  EXPECT_FLOAT_EQ(star->fill_amount, 0.5f);
}

// Follows one click through listeners from the document and from code, which share an event but
// are kept apart: clearing the code's listeners must leave the document's in place.
TEST_F(UiDocuments, ABoundClickCallsTheDocumentsMethodsApartFromCodeListeners) {
  Build(kPanel);
  // Taken before the click, which makes Star inactive, and still used afterwards to read the
  // result.
  GameObject* star = Find("Canvas/Star");
  auto* ok = Find("Canvas/Ok")->GetComponent<Button>();
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->on_click.PersistentListenerCount(), 3u);
  EXPECT_EQ(ok->on_click.PersistentDescription(0), "Text.SetText");
  // A binding that names no component is aimed at the object itself, and its description says
  // GameObject.
  EXPECT_EQ(ok->on_click.PersistentDescription(1), "GameObject.SetActive");
  int code_clicks = 0;
  ok->on_click.AddListener([&] { ++code_clicks; });
  ok->on_click.RemoveAllListeners();  // the scene's wiring stays
  // The listener added first was cleared, so one press must count 1. A count of 2 would mean that
  // the clearing had no effect.
  ok->on_click.AddListener([&] { ++code_clicks; });
  h.RunFrames(1);
  ok->Press();
  EXPECT_EQ(code_clicks, 1);
  EXPECT_EQ(Find("Canvas/Title")->GetComponent<Text>()->GetText(), "好");
  EXPECT_FALSE(star->ActiveSelf());
  // The slider's own bound listener ran with the new value.
  auto* volume = Find("Canvas/Volume")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(volume->Value(), 0.75f);
  // Setting the slider to 0.75 raised its own event, whose binding passes the fixed argument 1 and
  // not the slider's value. The fill therefore goes from 0.5 to 1.
  EXPECT_FLOAT_EQ(star->GetComponent<Image>()->fill_amount, 1.0f);
}

// Three of the four bindings are wrong in different ways: an unknown method, a number where a text
// is taken, and a path without an object. Each costs one error and is dropped alone, so the fourth
// still works.
TEST_F(UiDocuments, BindingsToMissingMethodsOrWrongArgumentsAreReportedAndLeftOut) {
  Build(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Label", "rect": {}, "components": [{"type": "Text"}]},
    {"name": "B", "rect": {}, "components": [{"type": "Image"}, {"type": "Button", "fields": {"on_click": [
      {"target": "Canvas/Label", "component": "Text", "method": "Explode"},
      {"target": "Canvas/Label", "component": "Text", "method": "SetText", "argument": 3},
      {"target": "Canvas/Nowhere", "component": "Text", "method": "SetText", "argument": "x"},
      {"target": "Canvas/Label", "component": "Text", "method": "SetText", "argument": "kept"}]}}]}]}])");
  const auto errors = h.log().Lines(LogLevel::Error);
  // Stops the test on a different count, because the lines below index the first three errors.
  // They are expected in the document's order.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("offers no method \"Explode\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("takes a text, not an int"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("no object at path \"Canvas/Nowhere\""), std::string::npos) << errors[2];
  auto* b = Find("Canvas/B")->GetComponent<Button>();
  // The dropped bindings leave no empty entries behind, so only the valid one is counted.
  ASSERT_EQ(b->on_click.PersistentListenerCount(), 1u);
  h.RunFrames(1);
  b->Press();
  EXPECT_EQ(Find("Canvas/Label")->GetComponent<Text>()->GetText(), "kept");
}

// Covers the look and the behaviour of a control that starts out disabled, without any code having
// switched it off.
TEST_F(UiDocuments, AControlMadeNotInteractableByTheDocumentShowsItAndTakesNoClicks) {
  Build(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Label", "rect": {}, "components": [{"type": "Text", "fields": {"text": "before"}}]},
    {"name": "B", "rect": {}, "components": [{"type": "Image"}, {"type": "Button", "fields": {
      "interactable": false, "colors": {"disabled": [0.5, 0.5, 0.5, 1]},
      "on_click": [{"target": "Canvas/Label", "component": "Text", "method": "SetText", "argument": "after"}]}}]}]}])");
  h.RunFrames(1);
  auto* b = Find("Canvas/B")->GetComponent<Button>();
  EXPECT_EQ(b->CurrentState(), SelectionState::Disabled);
  // The disabled tint must be in full effect after a single frame, although this document sets no
  // fade duration of zero.
  EXPECT_EQ(Find("Canvas/B")->GetComponent<Image>()->DrawColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
  // Press itself respects the disabled state, so the bound SetText does not run and the label
  // keeps its text.
  b->Press();
  EXPECT_EQ(Find("Canvas/Label")->GetComponent<Text>()->GetText(), "before");
}

// Builds one child for each type and names the child after it, so the same string serves as object
// name, component type and the expected TypeName. A type added to the list is covered without
// further changes.
TEST_F(UiDocuments, EveryUiTypeIsRegisteredUnderItsTypeName) {
  const std::vector<std::string> types = {"RectTransform", "Camera",          "Canvas",    "EventSystem", "InputModule",
                                          "Image",         "RawImage",        "Text",      "RectMask2D",  "Button",
                                          "Toggle",        "ToggleGroup",     "Slider",    "Scrollbar",   "Dropdown",
                                          "ScrollRect",    "GridLayoutGroup", "InputField"};
  std::string children;
  // Joins the objects into a JSON list, with a comma before each one but the first.
  for (const std::string& type : types)
    children += (children.empty() ? "" : ",") + std::string(R"({"name": ")") + type + R"(", "rect": {},
                "components": [{"type": ")" +
                type + R"("}]})";
  Build(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" + children + "]}]");
  h.RunFrames(1);
  // An unregistered type should show up here first, as an error from the build.
  EXPECT_TRUE(h.log().Lines(LogLevel::Error).empty()) << h.log().Lines(LogLevel::Error).front();
  for (const std::string& type : types) {
    GameObject* o = Find("Canvas/" + type);
    // Stops before the null pointer would be used, and names the type concerned.
    ASSERT_NE(o, nullptr) << type;
    const auto components = o->AllComponents();
    // Searches all components, because an object can carry others beside the one named, such as
    // the rectangle that its "rect" entry asks for.
    EXPECT_TRUE(std::any_of(components.begin(), components.end(), [&](Component* c) { return c->TypeName() == type; }))
        << type;
  }
}

// The bindings form a chain: the end of editing sets the drop-down, its change switches the toggle
// off, and the toggle's change writes to Log. The arguments come from the document, not from the
// values that the events carry.
TEST_F(UiDocuments, ValueEventsOfTogglesDropdownsAndInputFieldsTakeBindings) {
  Build(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Log", "rect": {}, "components": [{"type": "Text"}]},
    {"name": "Sound", "rect": {}, "components": [
      {"type": "Toggle", "fields": {"on_value_changed": [
        {"target": "Canvas/Log", "component": "Text", "method": "SetText", "argument": "toggled"}]}}]},
    {"name": "Pick", "rect": {}, "components": [
      {"type": "Dropdown", "fields": {"options": [{"text": "a"}, {"text": "b"}], "on_value_changed": [
        {"target": "Canvas/Sound", "component": "Toggle", "method": "SetIsOn", "argument": false}]}}]},
    {"name": "Name", "rect": {}, "components": [
      {"type": "InputField", "fields": {"on_end_edit": [
        {"target": "Canvas/Pick", "component": "Dropdown", "method": "SetValue", "argument": 1}]}}]}]}])");
  EXPECT_TRUE(h.log().Lines(LogLevel::Error).empty()) << h.log().Lines(LogLevel::Error).front();
  h.RunFrames(1);
  auto* toggle = Find("Canvas/Sound")->GetComponent<Toggle>();
  // Needed for the last check too: the toggle has to be on before the chain can be seen to switch
  // it off.
  toggle->SetIsOn(true);
  EXPECT_EQ(Find("Canvas/Log")->GetComponent<Text>()->GetText(), "toggled");
  auto* field = Find("Canvas/Name")->GetComponent<InputField>();
  ASSERT_EQ(field->on_end_edit.PersistentListenerCount(), 1u);
  // Raises the event directly instead of simulating typing. The "x" does not reach the drop-down,
  // whose binding passes its own 1.
  field->on_end_edit.Invoke("x");
  EXPECT_EQ(Find("Canvas/Pick")->GetComponent<Dropdown>()->Value(), 1);
  EXPECT_FALSE(toggle->IsOn());  // through the drop-down's binding
}

// Nests three rectangles under an inactive page, so Ok's place is right only if each parent's
// rectangle is worked out before its child's.
TEST_F(UiDocuments, RectsOfObjectsBuiltInactiveArePlacedBeforeTheyWake) {
  Build(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Page", "active": false, "rect": {"size_delta": [600, 400]}, "children": [
      {"name": "Panel", "rect": {"size_delta": [500, 300], "anchored_position": [10, 0]}, "children": [
        {"name": "Ok", "rect": {"anchor_min": [1, 0], "anchor_max": [1, 0], "size_delta": [100, 50],
                                "anchored_position": [-60, 40]}}]}]}]}])");
  GameObject* page = h.engine().ActiveScene().RootObjects()[0]->FindChild("Page");
  ASSERT_NE(page, nullptr);
  // The button's place within the page, before anything of the page has woken.
  const Vec3 ok = page->InverseTransformPoint(page->FindChild("Panel/Ok")->Position());
  // Measured from the page's centre, Panel's centre is at x = 10 and its right edge 250 further.
  // Ok is anchored to that edge and sits 60 inside it, which gives 200.
  EXPECT_FLOAT_EQ(ok.x, 10 + 250 - 60);
  // Panel's bottom edge is 150 below the centre and Ok is 40 above it, at -110.
  EXPECT_FLOAT_EQ(ok.y, -150 + 40);
  page->SetActive(true);
  // Waking must not lay the rectangles out differently, so the same point is measured again and
  // compared with the earlier one.
  EXPECT_FLOAT_EQ(page->InverseTransformPoint(page->FindChild("Panel/Ok")->Position()).x, ok.x) << "waking keeps it";
}

}  // namespace
}  // namespace platform::testing
