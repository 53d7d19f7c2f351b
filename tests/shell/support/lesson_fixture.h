#pragma once
// The shell's test fixtures: a small lesson table, the unit list that goes with it, the fixture bundle of
// three tiny part scenes (tests/shell/fixtures/py03/, packed on demand as unit index 2's bundle,
// "QEV2/v1.0.3/py03.ab"), and a stand-in "RootScene". Main thread only.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/engine.h"
#include "shell/navigator.h"
#include "shell/root_scene.h"

namespace shell_test {

// The unit whose parts the fixture bundle holds, and its bundle.
inline constexpr int kBundleUnit = 2;
inline constexpr const char* kBundlePath = "QEV2/v1.0.3/py03.ab";
inline constexpr const char* kFirstPartScene = "MenuFixture_Game1";
// A unit of three parts, and a unit review (two parts, the "ingane/setting2" list).
inline constexpr int kThreePartUnit = 1;
inline constexpr int kReviewUnit = 3;

// Five units: unit index 2 plays the bundle's three scenes as five parts (Part1, Part2, Part3, Part1, Part2);
// unit 1 has three parts and unit 3 two; the others five. Every part has its own title and text ("unit U part
// P").
std::vector<std::vector<Navigator::GameParam>> LessonTable();
// The unit list of the same course: unit 3 a unit review, the others teaching units.
std::vector<RootScene::RootScene::UnitInfo> UnitInfos();

// Packs the fixture bundle into file (its folders are made).
void PackFixtureBundle(const std::filesystem::path& file);
// Packs a shared bundle ("QEV2/v1.0.3/common.ab") into the cache folder holding the intro-dialog voices
// titleAudio/<name>.mp3, each a copy of a generated voice of the built-in resources ("Menu/develop"), so that
// the menu finds them at "common/titleAudio/<name>.mp3".
void PackDialogVoices(const std::vector<std::pair<std::string, std::string>>& name_and_voice);

// A stand-in for the lesson-selection scene, under the name "RootScene": a camera, a titled canvas and its
// own event system (on an object named "EventSystem"), and a hub of its own on an object named "SceneHub".
void RegisterStandInRootScene(platform::Engine& engine);

}  // namespace shell_test
