#pragma once
// Materials: a shader name and named colour, float and texture properties that renderers and effects read (a
// mesh renderer draws its "_MainTex"). A per-renderer property block overrides single properties without touching
// the shared material. Main thread only.
//
// In a scene document a material field is an object: {"shader": "Sprites/Stroke", "colors": {"_Tint": [1, 1, 0]},
// "floats": {"_Width": 2}}; each such field holds a material of its own. Textures are set by code (a snapshot).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/assets/texture.h"
#include "platform/core/math.h"

namespace platform {

class MaterialProperties {
 public:
  void SetColor(const std::string& name, Color value) { colors_[name] = value; }
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  // The property holds the texture (shares it); nullptr sets "no texture", which still overrides.
  void SetTexture(const std::string& name, std::shared_ptr<Texture> value) { textures_[name] = std::move(value); }
  std::optional<Color> FindColor(const std::string& name) const;
  std::optional<float> FindFloat(const std::string& name) const;
  std::optional<std::shared_ptr<Texture>> FindTexture(const std::string& name) const;
  bool HasColor(const std::string& name) const { return colors_.count(name) != 0; }
  bool HasFloat(const std::string& name) const { return floats_.count(name) != 0; }
  bool HasTexture(const std::string& name) const { return textures_.count(name) != 0; }
  bool Empty() const { return colors_.empty() && floats_.empty() && textures_.empty(); }
  template <typename V>
  void Describe(V& v) {
    v.Field("colors", colors_);
    v.Field("floats", floats_);
  }
  void Clear() {
    colors_.clear();
    floats_.clear();
    textures_.clear();
  }

 private:
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::shared_ptr<Texture>> textures_;
};

// Shared by every renderer that holds it; a change shows on all of them.
class Material : public MaterialProperties {
 public:
  // The property shaders draw as the main picture.
  static constexpr const char* kMainTexture = "_MainTex";

  explicit Material(std::string shader = "Default") : shader_(std::move(shader)) {}
  const std::string& Shader() const { return shader_; }
  template <typename V>
  void Describe(V& v) {
    v.Field("shader", shader_);
    MaterialProperties::Describe(v);
  }
  // GetColor/GetFloat of a property the material lacks give white / 0, like an unset shader property.
  Color GetColor(const std::string& name) const { return FindColor(name).value_or(Color::White()); }
  float GetFloat(const std::string& name) const { return FindFloat(name).value_or(0.0f); }
  // nullptr when the material has no such texture.
  std::shared_ptr<Texture> GetTexture(const std::string& name) const { return FindTexture(name).value_or(nullptr); }

 private:
  std::string shader_;
};

// Per-renderer overrides.
class MaterialPropertyBlock : public MaterialProperties {};

// The value a renderer sees: the block's override, else the material's value, else the fallback.
Color ResolveColor(const Material* material, const MaterialPropertyBlock& block, const std::string& name,
                   Color fallback);
float ResolveFloat(const Material* material, const MaterialPropertyBlock& block, const std::string& name,
                   float fallback);
std::shared_ptr<Texture> ResolveTexture(const Material* material, const MaterialPropertyBlock& block,
                                        const std::string& name);

}  // namespace platform
