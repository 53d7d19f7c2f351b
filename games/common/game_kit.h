#pragma once
// Small pieces every lesson game needs over and over: clip lengths and plays that tolerate missing clips, children
// reached by index paths (scenes describe their layouts that way), built-in tables read as dynamic JSON with their
// members checked before use, runtime click listeners on buttons that outlive the game, and the start of a game
// that the shell's intro dialog may hold back.
//
// Main thread only. Nothing here owns the objects it is given.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_mapper/json_data.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/ui/selectable.h"

namespace games {

// ---- clips
// Seconds the clip lasts; a missing clip lasts 0 s, so a sequence waiting for it goes straight on.
double LengthOf(const std::shared_ptr<const platform::AudioClip>& clip);
// Puts clip on source and plays it from its start, cutting off what the source played; a missing clip silences
// the source. A missing source does nothing.
void PlayVoice(platform::AudioSource* source, std::shared_ptr<const platform::AudioClip> clip);
// Plays clip once over whatever the source plays; nothing for a missing clip or source.
void PlayEffect(platform::AudioSource* source, std::shared_ptr<const platform::AudioClip> clip);

// ---- objects
// The child reached from root by child indexes in turn ({2, 0}: child 0 of child 2); root itself for an empty path;
// nullptr when root is missing or an index is out of range.
platform::GameObject* ChildAt(const platform::GameObject* root, std::initializer_list<size_t> path);
template <typename T>
T* ComponentAt(const platform::GameObject* root, std::initializer_list<size_t> path) {
  platform::GameObject* child = ChildAt(root, path);
  return child ? child->GetComponent<T>() : nullptr;
}
// Shows or hides an object that may be missing.
void SetActive(platform::GameObject* object, bool active);
// Puts picture on the holder's image at its natural size; nothing when the holder or its image is missing.
void ShowPicture(platform::GameObject* holder, const std::shared_ptr<platform::Sprite>& picture);
// Sets the text of the holder's own text; nothing when the holder or its text is missing.
void SetLabel(platform::GameObject* holder, const std::string& text);
// A picture's asset name (its file name without extension), "" for none.
std::string AssetName(const std::shared_ptr<const platform::Sprite>& sprite);
// Keeps live handles to the objects, in order, skipping missing ones.
std::vector<platform::Handle<platform::GameObject>> HandlesOf(const std::vector<platform::GameObject*>& objects);

// ---- tables
// A built-in table (loaded by path through the resource loader) as dynamic JSON; null, after an error line naming
// the table, when it is missing or is not JSON.
JsonMapper_1_0::JsonData ReadTable(std::string_view path);
// The member of an object, or nullptr (also for a value that is missing or no object).
const JsonMapper_1_0::JsonData* MemberOf(const JsonMapper_1_0::JsonData* object, std::string_view key);
// The texts of an array that holds only strings; nullopt for anything else.
std::optional<std::vector<std::string>> StringsOf(const JsonMapper_1_0::JsonData* array);
// A string member's text; nullopt when it is missing or no string.
std::optional<std::string> TextOf(const JsonMapper_1_0::JsonData* object, std::string_view key);
// A decimal integer written as text (an optional "-" and digits, nothing else, within int); nullopt otherwise.
std::optional<int> DecimalOf(std::string_view text);

// ---- the unit
// The shell's unit id (RootScene::MenuManager::unitID); nullopt while no unit was chosen (it is empty then).
std::optional<std::string> MenuUnitId();

// ---- time
// A routine that waits seconds of scaled engine time, then runs then.
platform::Routine AfterSeconds(double seconds, std::function<void()> then);

// ---- leaving
// A part whose data breaks the game's rules: logs the game and the reason as an error and ends the part with
// Navigator::Next, so the child is never left in a game that cannot go on.
void EndPartForBadData(std::string_view game, std::string_view reason);

// ---- the intro dialog
// Whether the shell shows its intro dialog over the scene now starting: its menu is up and the scene is a lesson
// game (not a common part, not a selection scene). Read it when the scene starts.
bool IntroDialogShows();
// Runs begin when the game may begin: at the intro dialog's OK when the shell shows the dialog (the dialog holds the
// keys until then), else at once. begin runs at most once, and never after game is destroyed.
void BeginAfterIntroDialog(platform::Component& game, std::function<void()> begin);

// A runtime click listener on a button that may outlive the listener's owner (the menu's buttons): removed when this
// is destroyed or Reset, so a game that is gone is never called. Movable, not copyable.
class ClickListener {
 public:
  ClickListener() = default;
  ClickListener(platform::Button* button, std::function<void()> listener);
  ~ClickListener() { Reset(); }
  ClickListener(ClickListener&& other) noexcept;
  ClickListener& operator=(ClickListener&& other) noexcept;
  ClickListener(const ClickListener&) = delete;
  ClickListener& operator=(const ClickListener&) = delete;
  void Reset();
  platform::Button* Button() const { return button_.Get(); }

 private:
  platform::Handle<platform::Button> button_;
  uint64_t id_ = 0;
};

}  // namespace games
