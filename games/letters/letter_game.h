#pragma once
// What the letter games share: clip lengths and plays, the stored done flag, ending a part whose data breaks the
// game's rules, a built-in table's text, and listeners on objects that outlive a game's scene. Main thread only.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "foundation/json_mapper/json_mapper.h"
#include "games/common/game_kit.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace games::letters {

// Seconds a clip lasts; a missing clip lasts 0 s, so a sequence waiting for it goes straight on.
double LengthOf(const std::shared_ptr<const platform::AudioClip>& clip);

// Puts clip on source with the loop flag and plays it; a missing clip silences the source. Returns clip.
std::shared_ptr<platform::AudioClip> PlayOn(platform::AudioSource* source, std::shared_ptr<platform::AudioClip> clip,
                                            bool loop = false);

// Stores the integer 1 under Navigator::Param + "_CommonGame_Done", or under "M1_CommonGame_Done" when that key
// cannot be formed or written.
void StoreDoneFlag();

// A part whose data breaks the game's rules: logs the game and the reason as an error and ends the part with
// Navigator::Next, so the child is never left in a game that cannot go on.
void EndPartForBadData(std::string_view game, std::string_view reason);

// The text of a built-in resource (path without extension, as the built-in resources are named), or nullopt.
std::optional<std::string> BuiltInText(std::string_view path);

// A built-in JSON table read into T (path as for BuiltInText), or nullopt when it is missing or cannot be read; a
// table that cannot be read is logged under the game's name.
template <class T>
std::optional<T> ReadBuiltInTable(std::string_view game, std::string_view path) {
  const std::optional<std::string> text = BuiltInText(path);
  if (!text) return std::nullopt;
  try {
    return JsonMapper_1_0::JsonMapper::ToObject<T>(*text);
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("{}: {} cannot be read: {}", game, path, e.what()));
    return std::nullopt;
  }
}

// The first Text component on the object or below it (inactive ones included), or nullptr.
platform::Text* TextIn(platform::GameObject* object);
// Sets the text of TextIn(object), when there is one.
void SetTextIn(platform::GameObject* object, std::string_view text);

// The menu's buttons outlive the games that listen on them.
using games::ClickListener;

// Sets the interactable switch of a button that may be missing.
void SetInteractable(platform::Button* button, bool interactable);
// Shows or hides an object that may be missing.
void SetActive(platform::GameObject* object, bool active);

}  // namespace games::letters
