/*
 * Covers the larger controls: dropdown, scroll view, slider, scrollbar, toggles, grid, input
 * field, text and image. The tests build a control by hand from objects and components in
 * UiFixture, since the parts it works on, such as a caption, fill or handle, are given to it as
 * handles. They then drive it from code, pointer or keys and check the reported values and the
 * parts it updates.
 */
#include <gtest/gtest.h>

#include "platform/ui/dropdown.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "tests/platform/ui/ui_fixture.h"

namespace platform::testing {
namespace {

TEST(Dropdown, OptionsFromCodeAndReportsOfTheChosenIndex) {
  UiFixture ui;
  GameObject* o = ui.MakeObject("Choice", {300, 500}, {200, 40});
  o->AddComponent<Image>();
  auto* caption = ui.h.engine().CreateObject("Label", o)->AddComponent<Text>();
  caption->gameObject().AddComponent<RectTransform>()->Stretch();
  auto* dropdown = o->AddComponent<Dropdown>();
  dropdown->caption_text = caption->HandleAs<Text>();
  dropdown->colors.fade_duration = 0;
  std::vector<int> reports;
  dropdown->on_value_changed.AddListener([&](int v) { reports.push_back(v); });

  dropdown->AddOptions({"一", "二", "三"});
  EXPECT_EQ(caption->GetText(), "一");
  // Only the first of these reports: the second repeats the value, the third clamps 9 to 2, and
  // the last changes value and caption silently.
  dropdown->SetValue(2);
  dropdown->SetValue(2);
  dropdown->SetValue(9);  // clamped to the last option: unchanged
  dropdown->SetValueWithoutNotify(0);
  EXPECT_EQ(reports, std::vector<int>{2});
  EXPECT_EQ(caption->GetText(), "一");
  EXPECT_EQ(dropdown->options[1].text, "二");

  std::vector<size_t> rows_when_opened;
  dropdown->on_opened.AddListener([&] { rows_when_opened.push_back(dropdown->ListItems().size()); });
  ui.Click({300, 500});
  ASSERT_TRUE(dropdown->IsExpanded());
  EXPECT_EQ(rows_when_opened, std::vector<size_t>{3}) << "told once, with the entries in place";
  const auto items = dropdown->ListItems();
  ASSERT_EQ(items.size(), 3u);
  const Vec2 second = items[1]->gameObject().Position().xy();  // the entry's centre
  ui.Click(second);
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(rows_when_opened.size(), 1u) << "closing tells nothing";
  EXPECT_EQ(reports, (std::vector<int>{2, 1}));
  EXPECT_EQ(caption->GetText(), "二");

  ui.Click({300, 500});
  ui.Click({1000, 100});  // beside the list: closes it, chooses nothing
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(reports, (std::vector<int>{2, 1}));

  dropdown->ClearOptions();
  // The value was 1; with no options left it falls back to 0 and the caption is emptied.
  EXPECT_EQ(dropdown->Value(), 0);
  EXPECT_EQ(caption->GetText(), "");
}

TEST(Dropdown, AChoiceMadeWithTheKeysKeepsTheSelectionOnTheDropdown) {
  UiFixture ui;
  GameObject* o = ui.MakeObject("Choice", {300, 500}, {200, 40});
  o->AddComponent<Image>();
  auto* dropdown = o->AddComponent<Dropdown>();
  dropdown->AddOptions({"一", "二", "三"});
  ui.events->SetSelectedGameObject(o);
  // Return opens the list, the arrows walk the entries and the second Return chooses. The last tap
  // is at f + 6, so the eight frames from f on include it.
  const int64_t f = ui.h.Frame() + 1;
  ui.h.keys().Tap(f, KeyCode::Return).Tap(f + 2, KeyCode::DownArrow).Tap(f + 4, KeyCode::DownArrow);
  ui.h.keys().Tap(f + 6, KeyCode::Return);
  ui.h.RunFrames(8);
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->Value(), 1);
  EXPECT_EQ(ui.events->CurrentSelectedGameObject(), o);
}

// Builds a view 200 tall over content 600 tall, which leaves 400 units to scroll. With pivot and
// anchor at the top left, the content's y is the distance scrolled, and the normalized position is
// 1 - y / 400: 1 at the top, 0 at the bottom. The listener captures this, so a ScrollView must not
// be copied or moved while its view lives.
struct ScrollView {
  explicit ScrollView(UiFixture& ui) {
    GameObject* view = ui.MakeObject("View", {400, 300}, {200, 200});
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    scroll = view->AddComponent<ScrollRect>();
    GameObject* c = ui.h.engine().CreateObject("Content", view);
    content = c->AddComponent<RectTransform>();
    content->pivot = {0, 1};
    content->Place({0, 1}, {0, 0}, {200, 600});  // three pages tall, its top at the view's top
    scroll->content = content->HandleAs<RectTransform>();
    scroll->horizontal = false;
    scroll->on_value_changed.AddListener([this](Vec2 p) { reports.push_back(p); });
  }
  ScrollRect* scroll;
  RectTransform* content;
  std::vector<Vec2> reports;
};

TEST(ScrollView, ReportsEveryFrameTheContentMovesWhoeverMovesIt) {
  UiFixture ui;
  ScrollView v(ui);
  ui.h.RunFrames(2);
  EXPECT_TRUE(v.reports.empty());
  EXPECT_FLOAT_EQ(v.scroll->VerticalNormalizedPosition(), 1.0f);  // the top shows

  v.scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(v.content->AnchoredPosition().y, 200.0f);
  ui.h.RunFrames(1);
  ASSERT_EQ(v.reports.size(), 1u);
  EXPECT_FLOAT_EQ(v.reports[0].y, 0.5f);

  v.content->SetAnchoredPosition({0, 300});  // a tween or any code
  // Two frames but one move: the second frame finds the content still and reports nothing. 1 - 300
  // / 400 gives the 0.25 below.
  ui.h.RunFrames(2);
  ASSERT_EQ(v.reports.size(), 2u);
  EXPECT_FLOAT_EQ(v.reports[1].y, 0.25f);
}

TEST(ScrollView, DraggingMovesTheContentInsideTheView) {
  UiFixture ui;
  ScrollView v(ui);
  ui.h.RunFrames(1);
  ui.Down({400, 300});
  ui.MoveTo({400, 340});  // the drag starts here: what follows moves the content, without a jump
  // From the start at 340 the pointer travels 20 and 20 more, so the content ends at 40 after two
  // reports.
  ui.MoveTo({400, 360});
  ui.MoveTo({400, 380});
  ui.Up({400, 380});
  EXPECT_FLOAT_EQ(v.content->AnchoredPosition().y, 40.0f);
  EXPECT_EQ(v.reports.size(), 2u);

  ui.Down({400, 300});
  ui.MoveTo({400, 250});
  // 150 below the drag's start at 250 would put the content at 40 - 150 = -110; it is held at 0.
  ui.MoveTo({400, 100});  // would pull the top below the view's top
  ui.Up({400, 100});
  EXPECT_FLOAT_EQ(v.content->AnchoredPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(v.scroll->VerticalNormalizedPosition(), 1.0f);
}

TEST(ScrollView, ControlsOutsideTheViewAreNotHit) {
  UiFixture ui;
  ScrollView v(ui);
  GameObject* item = ui.h.engine().CreateObject("Far item", &v.content->gameObject());
  // With the content's top at y 400 this centre lies at -100, while the view ends at 200. Scrolled
  // to the bottom, the content rises by 400 and brings the item to 300, the middle of the view.
  item->AddComponent<RectTransform>()->Place({0.5f, 1}, {0, -500}, {200, 100});  // below the view
  item->AddComponent<Image>();
  int clicks = 0;
  item->AddComponent<Button>()->on_click.AddListener([&] { ++clicks; });
  ui.Click(item->Position().xy());
  EXPECT_EQ(clicks, 0);
  v.scroll->SetVerticalNormalizedPosition(0);
  ui.h.RunFrames(1);
  ui.Click(item->Position().xy());
  EXPECT_EQ(clicks, 1);
}

TEST(Slider, ValuesAreClampedRoundedAndReportedOnChangeOnly) {
  UiFixture ui;
  GameObject* o = ui.MakeObject("Slider", {300, 100}, {200, 20});
  o->AddComponent<Image>();
  auto* slider = o->AddComponent<Slider>();
  GameObject* fill = ui.h.engine().CreateObject("Fill", o);
  slider->fill_rect = fill->AddComponent<RectTransform>()->HandleAs<RectTransform>();
  slider->min_value = 0;
  slider->max_value = 10;
  // With whole numbers, 3.4 becomes 3 and is reported, 3.2 becomes 3 as well and is not, and 42 is
  // clamped to 10.
  slider->whole_numbers = true;
  std::vector<float> reports;
  slider->on_value_changed.AddListener([&](float v) { reports.push_back(v); });
  slider->SetValue(3.4f);
  slider->SetValue(3.2f);
  slider->SetValue(42);
  slider->SetValueWithoutNotify(5);
  EXPECT_EQ(reports, (std::vector<float>{3, 10}));
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.5f);
  EXPECT_FLOAT_EQ(slider->fill_rect->anchor_max.x, 0.5f);

  ui.Click({250, 100});                    // a quarter along the bar
  EXPECT_FLOAT_EQ(slider->Value(), 3.0f);  // 2.5, rounded away from zero
}

TEST(Scrollbar, StepsAndHandle) {
  UiFixture ui;
  GameObject* o = ui.MakeObject("Bar", {300, 100}, {20, 200});
  auto* bar = o->AddComponent<Scrollbar>();
  bar->direction = SliderDirection::BottomToTop;
  bar->size = 0.5f;
  // Three steps mean the values 0, 0.5 and 1, so 0.7 snaps to 0.5.
  bar->number_of_steps = 3;
  GameObject* handle = ui.h.engine().CreateObject("Handle", o);
  bar->handle_rect = handle->AddComponent<RectTransform>()->HandleAs<RectTransform>();
  bar->SetValue(0.7f);
  EXPECT_FLOAT_EQ(bar->Value(), 0.5f);
  // A handle of size 0.5 has 0.5 of the bar left to travel; at value 0.5 it starts at 0.5 * 0.5 =
  // 0.25 and ends at 0.75.
  EXPECT_FLOAT_EQ(bar->handle_rect->anchor_min.y, 0.25f);
  EXPECT_FLOAT_EQ(bar->handle_rect->anchor_max.y, 0.75f);
}

TEST(Toggle, GroupKeepsOneOn) {
  UiFixture ui;
  auto* group = ui.MakeObject("Group", {0, 0}, {0, 0})->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  const char* names[] = {"T0", "T1", "T2"};
  for (int i = 0; i < 3; ++i) {
    GameObject* o = ui.MakeObject(names[i], {100.0f + 150 * i, 100}, {100, 50});
    o->AddComponent<Image>();
    auto* t = o->AddComponent<Toggle>();
    t->group = group->HandleAs<ToggleGroup>();
    toggles.push_back(t);
  }
  ui.h.RunFrames(1);
  ui.Click({100, 100});
  ui.Click({250, 100});
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_TRUE(toggles[1]->IsOn());
  ui.Click({250, 100});  // no switching off within the group
  EXPECT_TRUE(toggles[1]->IsOn());
  ASSERT_EQ(group->ActiveToggles().size(), 1u);
  // Now a click on the toggle that is on may leave the group with none.
  group->allow_switch_off = true;
  ui.Click({250, 100});
  EXPECT_TRUE(group->ActiveToggles().empty());
}

TEST(GridLayout, CellsFromTheTopLeftRowByRow) {
  UiFixture ui;
  GameObject* grid_object = ui.MakeObject("Grid", {300, 300}, {320, 300});
  auto* grid = grid_object->AddComponent<GridLayoutGroup>();
  grid->cell_size = {100, 50};
  grid->spacing = {10, 5};
  // Left, right, top, bottom, as the sums below use them.
  grid->padding = {5, 5, 10, 0};
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 5; ++i) {
    auto* r = ui.h.engine().CreateObject("Cell", grid_object)->AddComponent<RectTransform>();
    cells.push_back(r);
  }
  grid->Apply();
  int columns = 0, rows = 0;
  grid->GridSize(columns, rows);
  EXPECT_EQ(columns, 2);  // (320 - 10 + 10) / 110
  EXPECT_EQ(rows, 3);
  // Cell 3: second row, second column; its centre from the grid's top left.
  const Vec3 centre = cells[3]->gameObject().LocalPosition();
  // Measured from the grid's centre: left edge, padding, one cell with its gap, half a cell. That
  // gives 5, and y below is 60 in the same way.
  EXPECT_FLOAT_EQ(centre.x, -160 + 5 + 110 + 50);
  EXPECT_FLOAT_EQ(centre.y, 150 - 10 - 55 - 25);
  grid->constraint = GridConstraint::FixedColumnCount;
  grid->constraint_count = 3;
  grid->Apply();
  // With three columns, cell 3 starts the second row, so the step of 110 is gone and x is -105.
  EXPECT_FLOAT_EQ(cells[3]->gameObject().LocalPosition().x, -160 + 5 + 50);
}

TEST(InputField, TypedAndSetTextAreFilteredAndEditsEnd) {
  UiFixture ui;
  GameObject* o = ui.MakeObject("Phone", {300, 300}, {300, 50});
  o->AddComponent<Image>();
  auto* field = o->AddComponent<InputField>();
  auto* shown = ui.h.engine().CreateObject("Text", o)->AddComponent<Text>();
  field->text_component = shown->HandleAs<Text>();
  field->content_type = ContentType::IntegerNumber;
  field->character_limit = 4;
  std::vector<std::string> changes, ends;
  field->on_value_changed.AddListener([&](const std::string& t) { changes.push_back(t); });
  field->on_end_edit.AddListener([&](const std::string& t) { ends.push_back(t); });

  // The letter is dropped before the limit cuts: 12345 becomes 1234. Cutting first would leave
  // 12a3 and so 123.
  field->SetText("12a345");
  EXPECT_EQ(field->GetText(), "1234");
  ui.Click({300, 300});
  EXPECT_TRUE(field->IsFocused());
  const int64_t f = ui.h.Frame() + 1;
  // Backspace gives 123, the 9 gives 1239, and Return ends the edit, which is reported once. The
  // text set from code counts as a change too.
  ui.h.keys().Tap(f, KeyCode::Backspace).Tap(f + 2, KeyCode::Alpha9).Tap(f + 4, KeyCode::Return);
  ui.h.RunFrames(6);
  EXPECT_EQ(changes, (std::vector<std::string>{"1234", "123", "1239"}));
  EXPECT_EQ(ends, std::vector<std::string>{"1239"});
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(shown->GetText(), "1239");

  field->content_type = ContentType::Standard;
  field->character_limit = 2;
  // Each of these characters takes three bytes in UTF-8, so a limit of 2 bytes would not fit even
  // one.
  field->SetText("拼音乐园");
  EXPECT_EQ(field->GetText(), "拼音") << "the limit counts characters, not bytes";
}

TEST(Text, InvalidUtf8IsShownWithReplacementCharacters) {
  UiFixture ui;
  auto* text = ui.MakeObject("T", {0, 0}, {10, 10})->AddComponent<Text>();
  // The byte 0xFF never occurs in valid UTF-8; it turns into U+FFFD, whose encoding is EF BF BD.
  text->SetText("pīnyīn \xff");
  EXPECT_EQ(text->GetText(), "pīnyīn \xEF\xBF\xBD");
}

TEST(Image, NativeSizeAndFill) {
  UiFixture ui;
  Image* image = ui.MakeImage("I", {100, 100}, {10, 10});
  image->SetNativeSize();  // no sprite: unchanged
  EXPECT_EQ(image->GetRect()->Size(), (Vec2{10, 10}));
  image->sprite = Sprite::FromTexture(Texture::Solid("t", 64, 32, Color::White()));
  image->SetNativeSize();
  EXPECT_EQ(image->GetRect()->Size(), (Vec2{64, 32}));
  image->type = ImageType::Filled;
  image->SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(image->fill_amount, 1.0f);
  image->SetFillAmount(0.25f);
  Mesh mesh;
  image->BuildMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // A quarter of 64 is 16 wide, and the texture coordinate stops at 0.25 as well: the picture is
  // cut off, not squeezed.
  EXPECT_FLOAT_EQ(mesh.vertices[1].position.x - mesh.vertices[0].position.x, 16.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[1].uv.x, 0.25f);
  image->SetFillAmount(0);
  // The mesh still holds the quad from before, so BuildMesh has to empty its indices, not just add
  // nothing.
  image->BuildMesh(mesh);
  EXPECT_TRUE(mesh.indices.empty());
}

TEST(Image, TextureOfOneElementLeavesOthersOnTheSharedMaterial) {
  UiFixture ui;
  auto shared = std::make_shared<Material>();
  const auto base = Texture::Solid("base", 2, 2, Color::White());
  shared->SetTexture(Material::kMainTexture, base);
  Image* first = ui.MakeImage("A", {100, 100}, {10, 10});
  Image* second = ui.MakeImage("B", {200, 100}, {10, 10});
  first->material = second->material = shared;
  const auto own = Texture::Solid("own", 2, 2, Color::Black());
  // Sets the texture for this element alone; it takes precedence over the shared material, which
  // shows through again after Clear.
  first->Properties().SetTexture(Material::kMainTexture, own);
  EXPECT_EQ(first->MaterialTexture(), own);
  EXPECT_EQ(second->MaterialTexture(), base);
  EXPECT_EQ(shared->FindTexture(Material::kMainTexture), base) << "the shared material is untouched";
  EXPECT_EQ(second->MaterialTexture("_Other"), nullptr);
  first->Properties().Clear();
  EXPECT_EQ(first->MaterialTexture(), base);
}

}  // namespace
}  // namespace platform::testing
