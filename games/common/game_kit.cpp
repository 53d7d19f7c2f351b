/*
 * Helpers for lesson games, written so that most missing objects, clips or data turn into a null,
 * an empty value or no action. Table data flows from ReadTable, which logs and answers null when
 * it fails, through MemberOf to StringsOf and TextOf, which check the kind of a value before
 * reading it. BeginAfterIntroDialog uses IntroDialogShows to choose between starting now and
 * leaving a callback with Navigator. ClickListener ties a button's handle to its listener id, and
 * the two are set, moved and cleared together.
 */
#include "games/common/game_kit.h"

#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "foundation/json_mapper/json_mapper.h"
#include "platform/assets/text_asset.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace games {

using JsonMapper_1_0::JsonData;

double LengthOf(const std::shared_ptr<const platform::AudioClip>& clip) { return clip ? clip->Length() : 0.0; }

void PlayVoice(platform::AudioSource* source, std::shared_ptr<const platform::AudioClip> clip) {
  if (!source) return;
  // Noted before the move below, which leaves clip empty.
  const bool has_clip = clip != nullptr;
  // A null clip is set too, so the source does not keep the previous one.
  source->SetClip(std::move(clip));
  if (has_clip) source->Play();
  else source->Stop();
}

void PlayEffect(platform::AudioSource* source, std::shared_ptr<const platform::AudioClip> clip) {
  if (source && clip) source->PlayOneShot(std::move(clip));
}

platform::GameObject* ChildAt(const platform::GameObject* root, std::initializer_list<size_t> path) {
  const platform::GameObject* at = root;
  for (size_t index : path) {
    // Tests the result of the step before. The last child is not tested here, so it may be
    // returned as null.
    if (!at) return nullptr;
    at = at->GetChild(index);
  }
  return const_cast<platform::GameObject*>(at);
}

void SetActive(platform::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

std::string AssetName(const std::shared_ptr<const platform::Sprite>& sprite) { return sprite ? sprite->Name() : ""; }

void ShowPicture(platform::GameObject* holder, const std::shared_ptr<platform::Sprite>& picture) {
  auto* image = holder ? holder->GetComponent<platform::Image>() : nullptr;
  if (!image) return;
  // The sprite goes in before SetNativeSize, which takes its size from it.
  image->sprite = picture;
  image->SetNativeSize();
}

void SetLabel(platform::GameObject* holder, const std::string& text) {
  if (auto* label = holder ? holder->GetComponent<platform::Text>() : nullptr) label->SetText(text);
}

std::optional<std::string> MenuUnitId() {
  if (RootScene::MenuManager::unitID.empty()) return std::nullopt;
  return RootScene::MenuManager::unitID;
}

std::vector<platform::Handle<platform::GameObject>> HandlesOf(const std::vector<platform::GameObject*>& objects) {
  std::vector<platform::Handle<platform::GameObject>> handles;
  for (platform::GameObject* object : objects)
    if (object) handles.push_back(object->SelfHandle());
  return handles;
}

JsonData ReadTable(std::string_view path) {
  const auto text = CorvixEngine::Tools::LoadResourceByPath<platform::TextAsset>(path);
  if (!text) {
    platform::Log::Error(fmt::format("table \"{}\" is missing", path));
    return {};
  }
  try {
    // The parser's exceptions end here: a malformed table becomes an error line and a null value,
    // on which MemberOf finds nothing.
    return JsonMapper_1_0::JsonMapper::ToObject<JsonData>(std::string(text->Text()));
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("table \"{}\" is not JSON: {}", path, e.what()));
    return {};
  }
}

// Accepting null lets lookups be nested: MemberOf(MemberOf(&table, "a"), "b") is nullptr if either
// step fails.
const JsonData* MemberOf(const JsonData* object, std::string_view key) {
  return object && object->IsObject() ? object->ObjectValue.Find(std::string(key)) : nullptr;
}

std::optional<std::vector<std::string>> StringsOf(const JsonData* array) {
  if (!array || !array->IsArray()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(array->ArrayValue.size());
  for (const JsonData& element : array->ArrayValue) {
    // One element of another kind rejects the whole array, while an empty array gives an empty
    // list, not nullopt.
    if (!element.IsString()) return std::nullopt;
    texts.push_back(element.StringValue);
  }
  return texts;
}

std::optional<std::string> TextOf(const JsonData* object, std::string_view key) {
  const JsonData* value = MemberOf(object, key);
  if (!value || !value->IsString()) return std::nullopt;
  return value->StringValue;
}

std::optional<int> DecimalOf(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12a" leaves stop before end and is
  // refused. A number beyond int sets error.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Both parameters are taken by value, so the routine's own frame keeps them alive during the wait.
platform::Routine AfterSeconds(double seconds, std::function<void()> then) {
  co_await platform::WaitSeconds{seconds};
  then();
}

void EndPartForBadData(std::string_view game, std::string_view reason) {
  platform::Log::Error(fmt::format("{}: {}; the part ends", game, reason));
  Navigator::Next();
}

bool IntroDialogShows() {
  const auto* menu = dynamic_cast<const RootScene::MenuManager*>(&Navigator::Menu());
  return menu && menu->state == RootScene::MenuManager::State::GAMEPART;
}

void BeginAfterIntroDialog(platform::Component& game, std::function<void()> begin) {
  if (!IntroDialogShows()) {
    begin();
    return;
  }
  const platform::Handle<platform::Component> self = game.SelfHandle();
  // Copies of the callback share this one function, so emptying it through one copy empties it for
  // all.
  auto once = std::make_shared<std::function<void()>>(std::move(begin));
  Navigator::Set("dialog_ok", std::function<void()>([self, once] {
                   if (!self || !*once) return;
                   // Emptied before it runs, so an OK arriving during run finds nothing to call;
                   // the local copy stays alive until run returns.
                   const std::function<void()> run = std::exchange(*once, nullptr);
                   run();
                 }));
}

ClickListener::ClickListener(platform::Button* button, std::function<void()> listener) {
  if (!button) return;
  button_ = button->HandleAs<platform::Button>();
  id_ = button->on_click.AddListener(std::move(listener));
}

// The source keeps an empty handle and id 0, so its destructor removes nothing.
ClickListener::ClickListener(ClickListener&& other) noexcept
    : button_(std::exchange(other.button_, {})), id_(std::exchange(other.id_, 0)) {}

ClickListener& ClickListener::operator=(ClickListener&& other) noexcept {
  if (this != &other) {
    // Without this the old listener would stay on its button with nobody holding its id.
    Reset();
    button_ = std::exchange(other.button_, {});
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ClickListener::Reset() {
  // A button already destroyed gives null here. Clearing both fields makes a second Reset do
  // nothing.
  if (platform::Button* button = button_.Get()) button->on_click.RemoveListener(id_);
  button_.Reset();
  id_ = 0;
}

}  // namespace games
