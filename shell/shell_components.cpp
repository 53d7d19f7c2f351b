/*
 * Fills the by-name tables the shell needs at start-up: the component registry through Add, then
 * GhostComponent's kinds with their callable operations, then PlayMode's own registration. The
 * types that RegisterSelectionComponents registers are listed here too, under the same names, so
 * this call covers them as well. A new component needs its line in the list before a scene
 * document can name it through this registration.
 */
#include "shell/shell_components.h"

#include "platform/scene/component_registry.h"
#include "shell/ab_controller.h"
#include "shell/asset_manager.h"
#include "shell/cor_global2.h"
#include "shell/game_answer_part.h"
#include "shell/ghost_component.h"
#include "shell/lesson_part_components.h"
#include "shell/light_up.h"
#include "shell/login.h"
#include "shell/logo.h"
#include "shell/menu_manager.h"
#include "shell/navigator_stacker.h"
#include "shell/next_episode.h"
#include "shell/phone_login.h"
#include "shell/play_mode.h"
#include "shell/progress_bars.h"
#include "shell/root_scene.h"
#include "shell/root_scene_login.h"
#include "shell/selection_widgets.h"
#include "shell/single_video.h"
#include "shell/sound_queue.h"

namespace RootScene {

namespace {

// The registry key comes from a default-constructed T, so its constructor runs once for each
// registration, outside any scene object.
template <typename T>
void Add(platform::ComponentRegistry& registry) {
  registry.Register<T>(T().TypeName());
}

}  // namespace

void RegisterShellComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  Add<MenuManager>(registry);
  Add<AssetManager>(registry);
  Add<SoundQueue>(registry);
  Add<GhostComponent>(registry);
  Add<GameAnswerPart>(registry);
  Add<JindutiaoController>(registry);
  Add<JinDuTiao_Controller>(registry);
  Add<::Logo>(registry);
  // Inside this namespace the plain name RootScene finds the class, not the namespace around it;
  // the leading :: on Logo and ScrollToSelection picks the global types.
  Add<RootScene>(registry);
  Add<NavigatorStacker>(registry);
  Add<NavigatorGroup>(registry);
  Add<::ScrollToSelection>(registry);
  Add<RandomLoading>(registry);
  Add<Introduce>(registry);
  Add<SoundQueueAsync>(registry);
  Add<PlayMode>(registry);
  Add<QEVUtils_1_0::CorGlobal2>(registry);
  Add<QEVUtils_1_0::CorGlobal2_QEV>(registry);
  Add<NextEpisode::PBYG_Controller>(registry);
  Add<LPC_Controller>(registry);
  Add<TYCC_Controller>(registry);
  Add<AudioTiShi_Controller>(registry);
  Add<Scan_TiShi_Controller>(registry);
  Add<Btns_light>(registry);
  Add<AB_Controller>(registry);
  Add<Navigation::SingleVideo>(registry);
  Add<PageTurnController>(registry);
  Add<AnimationEventTrigger>(registry);
  Add<CameraResolution>(registry);
  Add<Test>(registry);
  Add<Login>(registry);
  Add<RootSceneLogin>(registry);
  Add<Phone_Login>(registry);
  Add<W>(registry);
  // The strings are separate from the C++ names: renaming a class or method leaves the name used
  // for by-name calls as it is, and changing a string changes what callers must pass.
  GhostComponent::RegisterKind<GameAnswerPart>("GameAnswerPart",
                                               {GhostOperation<GameAnswerPart>("Do", &GameAnswerPart::Do)});
  // This kind and the next share the operation name "DoShowStar"; the kind decides which class's
  // method is meant.
  GhostComponent::RegisterKind<JindutiaoController>(
      "JindutiaoController", {GhostOperation<JindutiaoController>("DoShowStar", &JindutiaoController::DoShowStar)});
  GhostComponent::RegisterKind<JinDuTiao_Controller>(
      "JinDuTiao_Controller", {GhostOperation<JinDuTiao_Controller>("DoShowStar", &JinDuTiao_Controller::DoShowStar)});
  PlayMode::RegisterDispatch();
}

}  // namespace RootScene
