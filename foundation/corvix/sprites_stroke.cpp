/*
 * Swaps a padded copy of a picture and an outline material into the sprite renderer or image
 * beside it, and puts the originals back later. Start saves the originals and builds the
 * replacements; Refresh shows them and passes on the outline values. A set _sp_old marks that
 * Start found a picture, and the other callbacks do nothing without it or _sp_new.
 */
#include "foundation/corvix/sprites_stroke.h"

#include <algorithm>

namespace CommonShaders_1_0 {

using platform::Sprite;
using platform::Texture;

platform::MethodTable<Sprites_Stroke> Sprites_Stroke::Methods() {
  return {platform::MakeMethod<Sprites_Stroke>("Refresh", &Sprites_Stroke::Refresh)};
}

// Points into the component itself, so callers can both read and replace the picture; nullptr when
// the object has neither a renderer nor an image.
std::shared_ptr<Sprite>* Sprites_Stroke::ShownSprite() {
  if (renderer_) return &renderer_->sprite;
  return image_ ? &image_->sprite : nullptr;
}

std::shared_ptr<platform::Material>* Sprites_Stroke::ShownMaterial() {
  if (renderer_) return &renderer_->material;
  return image_ ? &image_->material : nullptr;
}

void Sprites_Stroke::Start() {
  renderer_ = GetComponent<platform::SpriteRenderer>();
  image_ = renderer_ ? nullptr : GetComponent<platform::Image>();
  if (!ShownSprite() || !*ShownSprite()) return;
  _sp_old = *ShownSprite();
  _mat_old = *ShownMaterial();
  // An image gets a copy because Refresh writes the values into the material itself, which would
  // otherwise change every user of _mat.
  _mat_new = renderer_ || !_mat ? _mat : std::make_shared<platform::Material>(*_mat);
  _sp_new = Padded(*_sp_old);
  // An OnEnable that ran before this point found no _sp_old and did nothing, so the first showing
  // happens here.
  OnEnable();
}

std::shared_ptr<Sprite> Sprites_Stroke::Padded(const Sprite& picture) const {
  const platform::PixelRect rect = picture.Rect();
  const int margin = std::max(0, _margin);
  const int width = static_cast<int>(rect.width), height = static_cast<int>(rect.height);
  auto texture = std::make_shared<Texture>(picture.Name() + "_stroke", width + 2 * margin, height + 2 * margin);
  if (const std::shared_ptr<Texture>& source = picture.GetTexture()) {
    const int left = static_cast<int>(rect.x), top = static_cast<int>(rect.y);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) texture->SetPixel(margin + x, margin + y, source->GetPixel(left + x, top + y));
  }
  texture->Apply();
  // Moves the pivot by the margin so the picture stays in place: for a width of 100, a margin of 8
  // and pivot x 0, the new pivot is 8 / 116, about 0.069.
  const platform::Vec2 pivot{(picture.Pivot().x * rect.width + static_cast<float>(margin)) / texture->Width(),
                             (picture.Pivot().y * rect.height + static_cast<float>(margin)) / texture->Height()};
  const platform::PixelRect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  return std::make_shared<Sprite>(texture->Name(), texture, whole, pivot, picture.PixelsPerUnit());
}

void Sprites_Stroke::Refresh() {
  if (!_sp_new || !ShownSprite()) return;
  *ShownSprite() = _sp_new;
  *ShownMaterial() = _mat_new;
  const auto width = static_cast<float>(_sp_new->GetTexture()->Width());
  const auto height = static_cast<float>(_sp_new->GetTexture()->Height());
  auto apply = [&](platform::MaterialProperties& properties) {
    properties.SetColor("_StrokeColor", _strokeColor);
    properties.SetFloat("_StrokeWidth", _strokeWidth);
    properties.SetFloat("_StrokeShifts", static_cast<float>(_strokeShifts));
    properties.SetFloat("_TexWidth", width);
    properties.SetFloat("_TexHeight", height);
  };
  if (renderer_) {
    // Starts from the present block so that properties set by others survive.
    platform::MaterialPropertyBlock block = renderer_->GetPropertyBlock();
    apply(block);
    renderer_->SetPropertyBlock(block);
  } else if (_mat_new) {
    apply(*_mat_new);
  }
}

void Sprites_Stroke::OnEnable() {
  if (_sp_old) Refresh();
}

void Sprites_Stroke::OnDisable() {
  // The padded picture stays shown while disabled; only the material goes back.
  if (_sp_old && ShownMaterial()) *ShownMaterial() = _mat_old;
}

void Sprites_Stroke::OnDestroy() {
  if (!_sp_old || !ShownSprite()) return;
  *ShownSprite() = _sp_old;
  *ShownMaterial() = _mat_old;
}

void Sprites_Stroke::Update() {
  if (!_refresh) return;
  _refresh = false;
  Refresh();
}

}  // namespace CommonShaders_1_0
