/*
 * Brings up the menu canvas for a test and drives it with keys and frames. The constructor resets
 * the static state that the menu, navigator and services share, fills it with fixture data,
 * registers components and scenes, then makes the canvas and loads the first scene. The destructor
 * clears much of that state again, which is why two fixtures must not overlap. EnterPart combines
 * the smaller helpers: it jumps, waits with Settle, checks with Shown and confirms with Tap.
 */
#include "tests/shell/support/menu_fixture.h"

#include <stdexcept>

#include "foundation/corvix/resource_loader.h"
#include "navigation/row_major_navi.h"
#include "platform/assets/resources.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "services/backend_settings.h"
#include "services/trace_helper.h"
#include "shell/root_scene.h"
#include "tests/shell/support/fixture_part.h"
#include "tests/shell/support/lesson_fixture.h"

namespace shell_test {

using platform::GameObject;

MenuFixture::MenuFixture(platform::testing::HeadlessEngine& h, Options options) : h_(h) {
  platform::Paths::SetResourcesFolder(platform::testing::BuiltResources());
  platform::Resources::Reset();
  CorvixEngine::Tools::ResetLoader();
  Navigator::Reset();
  // Has to be set before the loop below, which registers a scene for the table's parts.
  Navigator::LessonInfo = LessonTable();
  RootScene::RootScene::unitinfos = UnitInfos();
  RootScene::MenuManager::unitName = "第五单元";
  RootScene::MenuManager::unitID = "M5";
  RootScene::MenuManager::back = nullptr;
  FixturePart::ends = 0;
  TraceHelper::ResetForTests();
  TraceHelper::SetLocationProvider([] { return Navigator::Location; });
  // Usage uploads go nowhere unless a test points the backend at one.
  BackendSettings::Reset();
  BackendSettings::SetHost("127.0.0.1");
  BackendSettings::SetPort(1);
  RegisterFixtureComponents();
  platform::Engine& engine = h.engine();
  RegisterStandInRootScene(engine);
  for (const auto& unit : *Navigator::LessonInfo)
    for (const auto& part : unit)
      if (!part.ID.starts_with("MenuFixture_") && !engine.HasScene(part.ID)) RegisterPartScene(engine, part.ID);
  for (const char* name : {"Logo", "Login", "CommonGame", "ExpandingPart", "NextEpisode"})
    if (!engine.HasScene(name)) RegisterPartScene(engine, name);
  canvas_ = NavigatorMenu::BeforeSceneLoad();
  if (!canvas_) throw std::runtime_error("the menu canvas was not made");
  menu_ = canvas_->GetComponent<RootScene::MenuManager>();
  if (!menu_) throw std::runtime_error("the menu canvas has no menu manager");
  if (!engine.LoadSceneImmediate(options.first_scene))
    throw std::runtime_error("no first scene " + options.first_scene);
  if (options.start) h.RunFrames(2);
}

MenuFixture::~MenuFixture() {
  Navigator::Reset();
  RootScene::RootScene::unitinfos.clear();
  RootScene::MenuManager::back = nullptr;
  RootScene::MenuManager::unitName.clear();
  RootScene::MenuManager::unitID.clear();
  TraceHelper::ResetForTests();
  BackendSettings::Reset();
}

GameObject* MenuFixture::Find(std::string_view path) const { return canvas_->FindChild(path); }

bool MenuFixture::Shown(std::string_view path) const {
  GameObject* object = Find(path);
  // An object that is active itself but lies under an inactive parent counts as hidden, and so
  // does a path that finds nothing.
  return object && object->ActiveInHierarchy();
}

void MenuFixture::Tap(platform::KeyCode key, int frames) {
  // The key is set for the next frame, the first one that RunFrames then runs.
  h_.keys().Tap(h_.Frame() + 1, key);
  h_.RunFrames(frames);
}

bool MenuFixture::Settle(int max_frames) {
  // The follow-up of a scene change runs in the frame after the scene became active.
  int quiet = 0;
  return h_.RunUntil(
      [&quiet] {
        // Three checks in a row without a jump are needed. A follow-up that starts another jump
        // sets the count back to 0, so the wait goes on until that one is over too.
        quiet = Navigator::IsJumping() ? 0 : quiet + 1;
        return quiet > 2;
      },
      max_frames);
}

bool MenuFixture::EnterPart(const Navigator::GameParam& part, const std::string& unit_name) {
  // The part counts from 1 and the table from 0: unit 3, section 1 is stored at {2, 0}. That place
  // must already exist, since the table is not grown here.
  const std::vector<int> location{part.unit - 1, part.section - 1};
  (*Navigator::LessonInfo)[location[0]][location[1]] = part;
  // Unit name and ID are set before the jump, so they are in place while the part loads.
  RootScene::MenuManager::unitName = unit_name;
  RootScene::MenuManager::unitID = "M" + std::to_string(part.unit);
  Navigator::JumpTo(location);
  if (!Settle() || !Shown("dialog")) return false;
  Tap(platform::KeyCode::Return);  // the intro dialog's OK, pressed as a child presses it
  return true;
}

GameObject* MenuFixture::Focused() const {
  auto* hub = menu_->mih.Get();
  if (!hub) return nullptr;
  for (const platform::RaycastResult& hit : platform::RaycastAll(h_.engine(), hub->GetPos())) {
    // The ray may hit a label or picture inside a button, so the search climbs through the
    // parents. A hit without a button above it is passed over for the next one.
    for (GameObject* o = hit.object; o; o = o->Parent())
      if (o->GetComponent<platform::Button>()) return o;
  }
  return nullptr;
}

void MenuFixture::RegisterPartScene(platform::Engine& engine, const std::string& name) {
  // The name is captured by value because the builder runs later, when the caller's string may be
  // gone.
  engine.RegisterScene(name, [name](platform::Scene& scene) {
    GameObject* camera = scene.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<platform::Camera>()->background = {0.9f, 0.95f, 0.9f, 1};
    GameObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<platform::Canvas>();
    GameObject* title = canvas->engine().CreateObject("Title", canvas);
    title->AddComponent<platform::RectTransform>()->Place({0.5f, 1}, {0, -120}, {900, 90});
    auto* text = title->AddComponent<platform::Text>();
    text->SetText(name);
    text->font_size = 48;
    text->alignment = platform::TextAnchor::MiddleCenter;
    GameObject* done = canvas->engine().CreateObject("Done", canvas);
    done->AddComponent<platform::RectTransform>()->Place({0.5f, 0.5f}, {0, -60}, {300, 110});
    done->AddComponent<platform::Image>()->color = {0.4f, 0.6f, 0.9f, 1};
    auto* button = done->AddComponent<platform::Button>();
    GameObject* part = scene.CreateObject("Part");
    // The navigator sits on the same object as the FixturePart, whose Start looks for it there.
    // Targets and the button are set while the scene is built, before Start uses them.
    auto* navi = part->AddComponent<QEVUtils_1_0::RowMajorNavi>();
    navi->_targets = {done->SelfHandle()};
    part->AddComponent<FixturePart>()->_done = button->HandleAs<platform::Button>();
  });
}

}  // namespace shell_test
