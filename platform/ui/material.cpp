/*
 * Looks up named material properties and settles which value a renderer gets. The Find methods
 * return an empty optional for a missing name, and the Resolve functions use that to fall from the
 * block to the material and then to the default. A null material is allowed and skips its step.
 */
#include "platform/ui/material.h"

namespace platform {

std::optional<Color> MaterialProperties::FindColor(const std::string& name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? std::nullopt : std::optional<Color>(it->second);
}

std::optional<float> MaterialProperties::FindFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? std::nullopt : std::optional<float>(it->second);
}

std::optional<std::shared_ptr<Texture>> MaterialProperties::FindTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? std::nullopt : std::optional<std::shared_ptr<Texture>>(it->second);
}

Color ResolveColor(const Material* material, const MaterialPropertyBlock& block, const std::string& name,
                   Color fallback) {
  if (auto c = block.FindColor(name)) return *c;
  if (material)
    if (auto c = material->FindColor(name)) return *c;
  return fallback;
}

float ResolveFloat(const Material* material, const MaterialPropertyBlock& block, const std::string& name,
                   float fallback) {
  if (auto f = block.FindFloat(name)) return *f;
  if (material)
    if (auto f = material->FindFloat(name)) return *f;
  return fallback;
}

std::shared_ptr<Texture> ResolveTexture(const Material* material, const MaterialPropertyBlock& block,
                                        const std::string& name) {
  // This tests whether the property exists, not whether the pointer is set: a block entry holding
  // nullptr ends the search here and hides the material's texture.
  if (auto t = block.FindTexture(name)) return *t;
  if (material)
    if (auto t = material->FindTexture(name)) return *t;
  return nullptr;
}

}  // namespace platform
