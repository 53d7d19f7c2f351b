#pragma once
// 2D renderers of the scene's world (seen through cameras): sprites, lines and textured quads, drawn in ascending
// sorting_order
// (ties in hierarchy order) under the canvases of each camera. A renderer's material is shared; its property block
// overrides single properties for this renderer only. The colour a renderer is drawn with is its own colour times
// the "_Color" property (block first, then material). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/assets/texture.h"
#include "platform/ui/material.h"
#include "platform/ui/mesh.h"

namespace platform {

class Renderer2D : public Component {
 public:
  int sorting_order = 0;
  std::shared_ptr<Material> material;

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  const MaterialPropertyBlock& GetPropertyBlock() const { return block_; }
  // The property as this renderer sees it: block, then material, then the fallback.
  Color GetColorProperty(const std::string& name, Color fallback = Color::White()) const;
  float GetFloatProperty(const std::string& name, float fallback = 0) const;
  std::shared_ptr<Texture> GetTextureProperty(const std::string& name) const;

  // Geometry in world space.
  virtual void BuildWorldMesh(Mesh& out) const = 0;

 protected:
  Color Tinted(Color own) const;

 private:
  MaterialPropertyBlock block_;
};

class SpriteRenderer : public Renderer2D {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  bool flip_x = false;
  bool flip_y = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("sprite", sprite);
    v.Field("color", color);
    v.Field("flip_x", flip_x);
    v.Field("flip_y", flip_y);
    v.Field("sorting_order", sorting_order);
  }
  std::string TypeName() const override { return "SpriteRenderer"; }
  // The sprite's size in world units before the object's scale (pixels over pixels per unit).
  Vec2 LocalSize() const;
  void BuildWorldMesh(Mesh& out) const override;
};

// A polyline of positions, in world space or in the object's local space, with widths and colours blended from
// start to end.
class LineRenderer : public Renderer2D {
 public:
  bool use_world_space = true;
  bool loop = false;
  float start_width = 1, end_width = 1;
  Color start_color = Color::White(), end_color = Color::White();

  template <typename V>
  void Describe(V& v) {
    v.Field("positions", positions_);
    v.Field("use_world_space", use_world_space);
    v.Field("loop", loop);
    v.Field("start_width", start_width);
    v.Field("end_width", end_width);
    v.Field("start_color", start_color);
    v.Field("end_color", end_color);
    v.Field("sorting_order", sorting_order);
  }
  std::string TypeName() const override { return "LineRenderer"; }

  int PositionCount() const { return static_cast<int>(positions_.size()); }
  // Grows with points at the origin or drops points from the end.
  void SetPositionCount(int count);
  // Out-of-range indices are logged as warnings and change nothing (or read the origin).
  void SetPosition(int index, Vec3 position);
  Vec3 GetPosition(int index) const;
  void SetPositions(std::vector<Vec3> positions) { positions_ = std::move(positions); }
  const std::vector<Vec3>& Positions() const { return positions_; }
  // The positions in world space, whichever space they are kept in.
  std::vector<Vec3> WorldPositions() const;
  void BuildWorldMesh(Mesh& out) const override;

 private:
  std::vector<Vec3> positions_;
};

// A flat quad of `size` world units (before the object's scale) centred on the object, showing its "_MainTex"
// property (block first, then material; none: plain colour), tinted by its colour. A mesh renderer starts with a
// material of its own, so its texture can be set at once (assign another to share one).
class MeshRenderer : public Renderer2D {
 public:
  static constexpr const char* kMainTexture = "_MainTex";
  Vec2 size{1, 1};
  Color color = Color::White();

  MeshRenderer() { material = std::make_shared<Material>(); }
  template <typename V>
  void Describe(V& v) {
    v.Field("size", size);
    v.Field("color", color);
    v.Field("sorting_order", sorting_order);
  }
  std::string TypeName() const override { return "MeshRenderer"; }
  void BuildWorldMesh(Mesh& out) const override;
};

// A particle effect object. Effects are content: code plays, stops and shows or hides them; the platform draws no
// particles of its own.
class ParticleSystem : public Component {
 public:
  float duration = 1;
  bool looping = false;
  bool play_on_awake = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("duration", duration);
    v.Field("looping", looping);
    v.Field("play_on_awake", play_on_awake);
  }
  std::string TypeName() const override { return "ParticleSystem"; }
  static MethodTable<ParticleSystem> Methods();

  void Play();
  void Stop();
  void Pause() { paused_ = true; }
  bool IsPlaying() const { return playing_ && !paused_ && (looping || time_ < duration); }
  bool IsPaused() const { return paused_; }
  float Time() const { return time_; }

 protected:
  void OnEnable() override;
  void OnDisable() override { Stop(); }
  void Update() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
};

}  // namespace platform
