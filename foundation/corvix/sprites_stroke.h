#pragma once
// An outline around the picture of a sprite renderer or UI image, drawn by an outline material. When it starts it
// pads the picture with _margin transparent pixels on every side (the room the outline is drawn into) and shows
// the padded picture with the outline material, handing the material "_StrokeColor", "_StrokeWidth",
// "_StrokeShifts", "_TexWidth" and "_TexHeight": through the renderer's property block for a sprite renderer
// (the shared material itself is used), on a private copy of the material for a UI image. Disabling brings the
// earlier material back; destroying brings back the earlier picture too. The padded picture is built once: a
// later change of the renderer's picture is not followed. Set _refresh to apply changed outline values at the
// next frame. Main thread only.
//
// The outline itself is the shader's work: the renderers draw pictures with their tint and do not run shaders,
// so here the outline values reach the material and the padded picture is shown, without a drawn outline.

#include <memory>
#include <string>

#include "platform/anim/renderers.h"
#include "platform/assets/texture.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/ui/graphic.h"
#include "platform/ui/material.h"

namespace CommonShaders_1_0 {

class Sprites_Stroke : public platform::Component {
 public:
  std::shared_ptr<platform::Material> _mat;  // the outline material
  int _margin = 8;                           // pixels
  platform::Color _strokeColor{1, 1, 0, 1};
  float _strokeWidth = 2;
  int _strokeShifts = 3;
  bool _refresh = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("_mat", _mat);
    v.Field("_margin", _margin);
    v.Field("_strokeColor", _strokeColor);
    v.Field("_strokeWidth", _strokeWidth);
    v.Field("_strokeShifts", _strokeShifts);
    v.Field("_refresh", _refresh);
  }
  static platform::MethodTable<Sprites_Stroke> Methods();
  std::string TypeName() const override { return "CommonShaders_1_0.Sprites_Stroke"; }

  // Shows the padded picture with the outline material and hands it the outline values.
  void Refresh();

  const std::shared_ptr<platform::Sprite>& OldSprite() const { return _sp_old; }
  const std::shared_ptr<platform::Sprite>& NewSprite() const { return _sp_new; }
  const std::shared_ptr<platform::Material>& NewMaterial() const { return _mat_new; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  // The picture shown by the renderer or image, and its material.
  std::shared_ptr<platform::Sprite>* ShownSprite();
  std::shared_ptr<platform::Material>* ShownMaterial();
  std::shared_ptr<platform::Sprite> Padded(const platform::Sprite& picture) const;

  platform::SpriteRenderer* renderer_ = nullptr;
  platform::Image* image_ = nullptr;
  std::shared_ptr<platform::Sprite> _sp_old, _sp_new;
  std::shared_ptr<platform::Material> _mat_old, _mat_new;
};

}  // namespace CommonShaders_1_0
