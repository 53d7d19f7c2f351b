/*
 * Start launches a single routine that turns the stored unit id into asset paths, loads the
 * assets, and then steps through voice, animation, pause and scene jump. The waits in that routine
 * set the whole timing.
 */
#include "shell/next_episode.h"

#include <algorithm>

#include "foundation/corvix/resource_loader.h"
#include "platform/assets/texture.h"
#include "platform/core/log.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace NextEpisode {

std::string PBYG_Controller::UnitFolderNumber(std::string_view number) {
  // At most nine digits keeps the value within a 32-bit int, since 999999999 fits, so stoi below
  // cannot overflow. An empty string or "12a" gives "01".
  const bool decimal = !number.empty() && number.size() <= 9 &&
                       std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!decimal) return "01";
  return std::stoi(std::string(number)) < 10 ? "0" + std::string(number) : std::string(number);
}

void PBYG_Controller::Start() { StartRoutine(Preview(HandleAs<PBYG_Controller>())); }

platform::Routine PBYG_Controller::Preview(platform::Handle<PBYG_Controller> self) {
  self->param = RootScene::MenuManager::unitID;
  // Copied before the "M" is stripped: for "M5" the picture name needs "M5", while the folder
  // number is made from "5".
  self->ke_index = self->param;
  platform::Log::Error(self->param + "传的序号是啥");
  // An id that is empty or only "M"s finds no other character, so the whole string is erased and
  // the folder number becomes "01".
  self->param.erase(0, self->param.find_first_not_of('M'));
  self->xuhao_str = UnitFolderNumber(self->param);
  const std::string folder = "PY" + self->xuhao_str;
  self->_clip_pangbai = CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(folder + "/PY_YuGao_Adu/PY" +
                                                                                     self->xuhao_str + "_yugao.mp3");
  auto picture =
      CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(folder + "/PY_YuGao_Pic/" + self->ke_index + ".png");
  if (self->yugao_image) self->yugao_image->sprite = picture;
  self->pangbai_time = self->_clip_pangbai ? static_cast<float>(self->_clip_pangbai->Length()) : 0.0f;
  if (self->_audio) {
    self->_audio->SetClip(self->_clip_pangbai);
    self->_audio->Play();
  }
  if (self->anim_pibbon) self->anim_pibbon->SetInteger("speek", 1);
  // The wait uses the clip's length, not the audio source's state, so the sequence moves on even
  // without a source.
  co_await platform::WaitSeconds{self->pangbai_time};
  if (self->anim_pibbon) self->anim_pibbon->SetInteger("speek", 0);
  co_await platform::WaitSeconds{kPauseAfter};
  Navigator::JumpToScene(Navigator::kRootScene, true);
}

}  // namespace NextEpisode
