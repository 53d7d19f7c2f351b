#pragma once
// Drawable UI elements. A Graphic draws into its object's RectTransform and, with raycast_target, takes part in hit
// testing: a screen point hits it when it falls inside the rectangle and every hit filter on the object and every
// RectMask2D above it agrees. Graphics build their geometry in the rectangle's local space; the render layer places
// it. Main thread only.

#include <memory>
#include <string>

#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/assets/texture.h"
#include "platform/ui/material.h"
#include "platform/ui/mesh.h"
#include "platform/ui/rect_transform.h"

namespace platform {

class Canvas;
class Camera;

// A per-element say in hit testing: components implementing it on a graphic's object can refuse points (round
// buttons, transparent pixels).
class HitFilter {
 public:
  virtual ~HitFilter() = default;
  virtual bool IsRaycastLocationValid(Vec2 screen, const Camera* camera) const = 0;
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycast_target = true;
  std::shared_ptr<Material> material;

  // The colour a selectable's transition lays over `color` (multiplied); left white by everything else.
  Color transition_tint = Color::White();

  // This element's own overrides of material properties: setting a texture here changes this element only, also
  // when `material` is shared with others.
  MaterialPropertyBlock& Properties() { return properties_; }
  const MaterialPropertyBlock& Properties() const { return properties_; }
  // The texture property `name` as this element draws it: its own override, else the material's; nullptr.
  std::shared_ptr<Texture> MaterialTexture(const std::string& name = Material::kMainTexture) const {
    return ResolveTexture(material.get(), properties_, name);
  }

  RectTransform* GetRect() const { return GetComponent<RectTransform>(); }
  // The nearest canvas at or above the object; nullptr when there is none.
  Canvas* GetCanvas() const;
  // The colour the element is drawn with.
  Color DrawColor() const;
  // Whether the screen point hits this element (rectangle, hit filters, masks above), seen through `camera`.
  bool Raycast(Vec2 screen, const Camera* camera) const;
  // Geometry in the rectangle's local space. Text draws through the render layer's fonts and builds none.
  virtual void BuildMesh(Mesh& out) const;

 private:
  MaterialPropertyBlock properties_;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
  static constexpr std::array<std::pair<ImageType, std::string_view>, 2> kValues{
      {{ImageType::Simple, "Simple"}, {ImageType::Filled, "Filled"}}};
};
template <>
struct EnumNames<FillMethod> {
  static constexpr std::array<std::pair<FillMethod, std::string_view>, 3> kValues{
      {{FillMethod::Horizontal, "Horizontal"},
       {FillMethod::Vertical, "Vertical"},
       {FillMethod::Radial360, "Radial360"}}};
};

class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;  // none: a plain rectangle of the colour
  ImageType type = ImageType::Simple;
  FillMethod fill_method = FillMethod::Horizontal;
  // Horizontal: 0 from the left, 1 from the right; Vertical: 0 from the bottom, 1 from the top; Radial360: 0 from
  // the bottom, 1 right, 2 top, 3 left, clockwise.
  int fill_origin = 0;
  float fill_amount = 1.0f;  // 0 to 1, for Filled images
  bool preserve_aspect = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("color", color);
    v.Field("raycast_target", raycast_target);
    v.Field("sprite", sprite);
    v.Field("type", type);
    v.Field("fill_method", fill_method);
    v.Field("fill_origin", fill_origin);
    v.Field("fill_amount", fill_amount);
    v.Field("preserve_aspect", preserve_aspect);
  }
  std::string TypeName() const override { return "Image"; }
  static MethodTable<Image> Methods();

  void SetFillAmount(float amount) { fill_amount = Clamp01(amount); }
  // Sizes the rectangle to the sprite's pixel size; nothing without a sprite.
  void SetNativeSize();
  void BuildMesh(Mesh& out) const override;
};

// Shows a texture that code fills (QR codes, camera pictures).
class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uv_rect{0, 0, 1, 1};

  template <typename V>
  void Describe(V& v) {
    v.Field("color", color);
    v.Field("raycast_target", raycast_target);
    v.Field("texture", texture);
  }
  std::string TypeName() const override { return "RawImage"; }
  void SetNativeSize();
  void BuildMesh(Mesh& out) const override;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

template <>
struct EnumNames<TextAnchor> {
  static constexpr std::array<std::pair<TextAnchor, std::string_view>, 9> kValues{{
      {TextAnchor::UpperLeft, "UpperLeft"},
      {TextAnchor::UpperCenter, "UpperCenter"},
      {TextAnchor::UpperRight, "UpperRight"},
      {TextAnchor::MiddleLeft, "MiddleLeft"},
      {TextAnchor::MiddleCenter, "MiddleCenter"},
      {TextAnchor::MiddleRight, "MiddleRight"},
      {TextAnchor::LowerLeft, "LowerLeft"},
      {TextAnchor::LowerCenter, "LowerCenter"},
      {TextAnchor::LowerRight, "LowerRight"},
  }};
};

// UTF-8 text (tone-marked pinyin, Chinese). Lines break at '\n' and, with wrap, at the rectangle's width.
class Text : public Graphic {
 public:
  Text() { raycast_target = false; }
  int font_size = 24;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("text", text_);
    v.Field("font_size", font_size);
    v.Field("color", color);
    v.Field("alignment", alignment);
    v.Field("wrap", wrap);
    v.Field("raycast_target", raycast_target);
  }
  std::string TypeName() const override { return "Text"; }
  static MethodTable<Text> Methods();

  const std::string& GetText() const { return text_; }
  // Invalid UTF-8 is shown with replacement characters rather than dropped.
  void SetText(std::string_view text);
  void BuildMesh(Mesh& out) const override { out.Clear(); }

 private:
  std::string text_;
};

// Clips the graphics below it to its rectangle, in drawing and in hit testing (scroll view viewports).
class RectMask2D : public Component {
 public:
  std::string TypeName() const override { return "RectMask2D"; }
  // The screen-space bounds of the clip rectangle seen through `camera`.
  Rect ScreenBounds(const Camera* camera) const;
};

// The nearest enabled RectMask2D above (and including) the object; nullptr when none.
RectMask2D* FindClippingMask(const GameObject& object);

}  // namespace platform
