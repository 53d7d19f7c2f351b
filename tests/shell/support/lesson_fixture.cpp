/*
 * Builds the data the menu tests run on: a lesson table with its unit list, bundles packed from
 * folders, and a simple selection scene. The table and unit list are made afresh on each call and
 * returned by value, so a caller may alter its copy. A bundle that cannot be packed throws, which
 * stops the test at its cause.
 */
#include "tests/shell/support/lesson_fixture.h"

#include <stdexcept>

#include <fmt/format.h>

#include "navigation/multi_input_helper.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "tools/bundle_packer/packer.h"

namespace shell_test {

namespace {

void PackFixtureFolder(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::string error;
  // The target's folders are made first, as the bundle file is written into them.
  std::filesystem::create_directories(file.parent_path());
  if (!tools::PackFolder(folder, file, error)) throw std::runtime_error("fixture bundle not packed: " + error);
}

}  // namespace

std::vector<std::vector<Navigator::GameParam>> LessonTable() {
  const int part_counts[] = {5, 3, 5, 2, 5};
  // Indexed by part and used for the bundle unit alone, so it needs as many entries as that unit
  // has parts, five here.
  const char* bundle_scenes[] = {"MenuFixture_Game1", "MenuFixture_Game2", "MenuFixture_Game3", "MenuFixture_Game1",
                                 "MenuFixture_Game2"};
  std::vector<std::vector<Navigator::GameParam>> table;
  for (int u = 0; u < 5; ++u) {
    std::vector<Navigator::GameParam> parts;
    for (int p = 0; p < part_counts[u]; ++p) {
      Navigator::GameParam part;
      part.unit = u + 1;
      part.section = p + 1;
      // Loop indices and kBundleUnit count from 0, while unit and section count from 1. Index 1,
      // part index 2 becomes "Fixture_U2_P3"; unit index 2 takes its scene names from the bundle
      // instead.
      part.ID = u == kBundleUnit ? bundle_scenes[p] : fmt::format("Fixture_U{}_P{}", u + 1, p + 1);
      part.title = fmt::format("unit {} part {}", u + 1, p + 1);
      part.dialog = fmt::format("the intro of unit {} part {}", u + 1, p + 1);
      parts.push_back(part);
    }
    table.push_back(parts);
  }
  return table;
}

std::vector<RootScene::RootScene::UnitInfo> UnitInfos() {
  std::vector<RootScene::RootScene::UnitInfo> units;
  for (int u = 0; u < 5; ++u) {
    RootScene::RootScene::UnitInfo unit;
    unit.lesson = u + 1;
    // kReviewUnit is an index too: 3 marks the unit whose lesson number is 4.
    unit.type = u == kReviewUnit ? RootScene::RootScene::kUnitReview : RootScene::RootScene::kTeachingUnit;
    unit.title = fmt::format("第{}单元", u + 1);
    units.push_back(unit);
  }
  return units;
}

void PackFixtureBundle(const std::filesystem::path& file) {
  std::string error;
  // The scenes are read from the source tree, so QEV_SOURCE_DIR has to point at it.
  const auto folder = platform::testing::TreeFromEnv("QEV_SOURCE_DIR") / "tests/shell/fixtures/py03";
  std::filesystem::create_directories(file.parent_path());
  if (!tools::PackFolder(folder, file, error)) throw std::runtime_error("fixture bundle not packed: " + error);
}

void PackDialogVoices(const std::vector<std::pair<std::string, std::string>>& name_and_voice) {
  const auto folder = platform::Paths::CacheFolder() / "voices";
  for (const auto& [name, voice] : name_and_voice) {
    std::filesystem::create_directories(folder / "titleAudio");
    std::filesystem::copy_file(platform::testing::BuiltResources() / (voice + ".mp3"),
                               folder / "titleAudio" / (name + ".mp3"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The whole voices folder is packed, and it is not emptied first, so voices from earlier calls
  // with the same cache folder go in as well.
  PackFixtureFolder(folder, platform::Paths::CacheFolder() / "QEV2/v1.0.3/common.ab");
}

void RegisterStandInRootScene(platform::Engine& engine) {
  // This only stores the builder; the objects are made when the scene is loaded.
  engine.RegisterScene("RootScene", [](platform::Scene& scene) {
    platform::GameObject* camera = scene.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<platform::Camera>();
    platform::GameObject* events = scene.CreateObject("EventSystem");
    auto* system = events->AddComponent<platform::EventSystem>();
    auto* module = events->AddComponent<platform::InputModule>();
    auto* hub = scene.CreateObject("SceneHub")->AddComponent<QEVUtils_1_0::MultiInputHelper>();
    // A hub built in code has to be given its event system and input module by hand, so both are
    // created before it.
    hub->_event_system = system->HandleAs<platform::EventSystem>();
    hub->_base_input_module = module->HandleAs<platform::InputModule>();
    platform::GameObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<platform::Canvas>();
    platform::GameObject* title = canvas->engine().CreateObject("Title", canvas);
    title->AddComponent<platform::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {900, 120});
    auto* text = title->AddComponent<platform::Text>();
    text->SetText("RootScene · 选课（替身）");
    text->font_size = 56;
    text->alignment = platform::TextAnchor::MiddleCenter;
    text->color = {0.3f, 0.2f, 0.1f, 1};
  });
}

}  // namespace shell_test
