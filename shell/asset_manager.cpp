/*
 * Finds the sound or picture a lesson part asks for by name. AssetManager joins two pieces of
 * shared state, Navigator::Location for the part and MenuManager::unitID for the unit's folder,
 * into one resource path; DevelopAssetManager reads neither and loads a fixed placeholder.
 */
#include "shell/asset_manager.h"

#include <charconv>
#include <exception>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/resources.h"
#include "platform/assets/texture.h"
#include "shell/menu_manager.h"

namespace RootScene {

namespace {

// Kinds are compared by address, so each kind has to be one single object.
bool OfferedKind(const platform::AssetKind& kind) {
  return &kind == &platform::AudioClip::Kind() || &kind == &platform::Sprite::Kind();
}

}  // namespace

std::optional<std::string> AssetManager::UnitFolder(std::string_view unit_id) {
  std::string digits;
  // "M3" leaves "3" and gives "PY03"; "M" leaves nothing and "M3a" stops at the "a", so both give
  // none. Two digits are a minimum: "M100" gives "PY100".
  for (char c : unit_id)
    if (c != 'M') digits += c;
  int unit = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, unit);
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return fmt::format("PY{:02d}", unit);
}

void AssetManager::Start() { Navigator::SetAsset(this); }

std::shared_ptr<platform::Asset> AssetManager::RegisterAsset(const platform::AssetKind& kind, std::string_view name) {
  Navigator::GameParam part;
  // PartAt throws when Location names no part; the asker gets a null asset instead of the
  // exception.
  try {
    part = Navigator::PartAt(Navigator::Location);
  } catch (const std::exception&) {
    return nullptr;
  }
  const bool title = name == "dialog_title";
  if ((!title && name != "dialog_text") || &kind != &platform::AudioClip::Kind()) return nullptr;
  const std::optional<std::string> folder = UnitFolder(MenuManager::unitID);
  if (!folder) return nullptr;
  const std::string path = title ? fmt::format("{}/Audios/titleAudio/{}.mp3", *folder, part.titleAudio)
                                 : fmt::format("{}/Audios/dialogAudio/{}.mp3", *folder, part.dialogAudio);
  return CorvixEngine::Tools::LoadResourceByPath(kind, path);
}

DevelopAssetManager& DevelopAssetManager::Shared() {
  static DevelopAssetManager provider;
  return provider;
}

std::shared_ptr<platform::Asset> DevelopAssetManager::RegisterAsset(const platform::AssetKind& kind, std::string_view) {
  if (!OfferedKind(kind)) return nullptr;
  return platform::Resources::Load(kind, kPlaceholder);
}

}  // namespace RootScene
