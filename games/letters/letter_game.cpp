/*
 * Small helpers for letter games that mostly accept missing objects, clips and settings, so
 * callers need not test for them first. They keep no state of their own; the done flag goes to the
 * platform settings and the end of a part to Navigator.
 */
#include "games/letters/letter_game.h"

#include <fmt/format.h>

#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "shell/navigator.h"

namespace games::letters {

double LengthOf(const std::shared_ptr<const platform::AudioClip>& clip) { return clip ? clip->Length() : 0.0; }

std::shared_ptr<platform::AudioClip> PlayOn(platform::AudioSource* source, std::shared_ptr<platform::AudioClip> clip,
                                            bool loop) {
  // The clip is returned even without a source, so a caller can still time a sequence by its
  // length.
  if (!source) return clip;
  source->SetClip(clip);
  source->SetLoop(loop);
  if (clip) source->Play();
  else source->Stop();
  return clip;
}

void StoreDoneFlag() {
  platform::Settings& settings = platform::Settings::Default();
  // The write is the last condition, so a failed write also falls through to the M1 key. With
  // Param "M3", success stores "M3_CommonGame_Done" and stops here.
  if (Navigator::Param && !Navigator::Param->empty() && settings.SetInt(*Navigator::Param + "_CommonGame_Done", 1))
    return;
  settings.SetInt("M1_CommonGame_Done", 1);
}

void EndPartForBadData(std::string_view game, std::string_view reason) {
  platform::Log::Error(fmt::format("{}: {}; the part ends", game, reason));
  Navigator::Next();
}

std::optional<std::string> BuiltInText(std::string_view path) {
  auto text = platform::Resources::Load<platform::TextAsset>(path);
  if (!text) return std::nullopt;
  // The text is copied so that it stays valid after the asset handle is released.
  return std::string(text->Text());
}

platform::Text* TextIn(platform::GameObject* object) {
  return object ? object->GetComponentInChildren<platform::Text>(true) : nullptr;
}

void SetTextIn(platform::GameObject* object, std::string_view text) {
  if (platform::Text* t = TextIn(object)) t->SetText(text);
}

void SetInteractable(platform::Button* button, bool interactable) {
  if (button) button->SetInteractable(interactable);
}

void SetActive(platform::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace games::letters
