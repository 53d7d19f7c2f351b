#pragma once
// The asset providers behind Navigator::RegisterAsset<T>: the media of the current lesson part by name. Main
// thread only. Both give sound clips and pictures (sprites) only; every other kind, and every failure (no
// current part, a unit id that is no number, a file the loader cannot find), gives none.
//
// AssetManager, the provider of a normal run, registers itself when its component starts and lives for the
// whole run (a scene singleton). It answers the two voices of the current part's intro dialog from the unit's
// own folder, "PY" + the unit number as two digits: "dialog_title" from
// <folder>/Audios/titleAudio/<titleAudio>.mp3 and "dialog_text" from
// <folder>/Audios/dialogAudio/<dialogAudio>.mp3 (names compared exactly), and has nothing for the names the
// menu parts ask for ("error", "answer"): they fall back to their silent behaviour.
//
// DevelopAssetManager, the provider of a run started directly in a lesson scene, answers every name with the
// built-in placeholder "Menu/develop" as a sound clip or a picture. It holds no state; one shared instance
// lives for the whole run.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/corvix/scene_singleton.h"
#include "shell/navigator.h"

namespace RootScene {

class AssetManager : public CorvixEngine::SceneSingleton<AssetManager>, public Navigator::IAsset {
 public:
  std::string TypeName() const override { return "RootScene.AssetManager"; }
  // "PY03" for "M3": the unit number is the unit id without its "M"s; nothing when that is no number.
  static std::optional<std::string> UnitFolder(std::string_view unit_id);

 protected:
  void Start() override;
  std::shared_ptr<platform::Asset> RegisterAsset(const platform::AssetKind& kind, std::string_view name) override;
};

class DevelopAssetManager final : public Navigator::IAsset {
 public:
  static constexpr const char* kPlaceholder = "Menu/develop";
  static DevelopAssetManager& Shared();

 protected:
  std::shared_ptr<platform::Asset> RegisterAsset(const platform::AssetKind& kind, std::string_view name) override;
};

}  // namespace RootScene
