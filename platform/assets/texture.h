#pragma once
// Pictures: a texture (RGBA pixels that code can create and fill) and a sprite (a rectangle of a texture with a
// pivot and a scale). Textures and sprites are made from .png, .jpg and .jpeg files. Main thread only.
//
// Pixels are 8-bit RGBA, row by row, the top row first: pixel (x, y) starts at byte 4 * (y * width + x).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/assets/asset.h"
#include "platform/core/math.h"

namespace platform {

// Byte orders of raw frames (camera pictures): 4 or 3 bytes a pixel, rows top first.
enum class RawPixelFormat { RGBA, RGB, BGRA, BGR };
int BytesPerPixel(RawPixelFormat format);

class Texture final : public Asset {
 public:
  // A texture of width x height transparent black pixels; sizes below 0 count as 0.
  Texture(std::string name, int width, int height);
  static const AssetKind& Kind();
  // Decodes PNG or JPEG bytes; nullptr with a reason in error.
  static std::shared_ptr<Texture> Decode(std::string name, const Bytes& bytes, std::string& error);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Bytes& Rgba() const { return rgba_; }
  // Replaces every pixel; false (nothing changed) unless rgba holds exactly 4 * width * height bytes.
  bool SetRgba(Bytes rgba);
  // Replaces every pixel from a raw frame of the texture's size, converted to RGBA (alpha 255 where the format has
  // none); false (nothing changed) unless size is width * height * BytesPerPixel(format). The pixels are kept in
  // place: a texture fed frame after frame allocates nothing. Call Apply afterwards.
  bool LoadRawTextureData(const uint8_t* data, size_t size, RawPixelFormat format);
  // Out-of-range coordinates read as Color::Clear() and write nothing. Channels are rounded to 1/255.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
  void Fill(Color color);
  // Code that changed the pixels calls Apply so renderers upload them again.
  void Apply() { ++revision_; }
  uint64_t Revision() const { return revision_; }
  // A texture of one colour (placeholders, tests).
  static std::shared_ptr<Texture> Solid(std::string name, int width, int height, Color color);

 private:
  void ReleaseData() override;
  int width_;
  int height_;
  Bytes rgba_;
  uint64_t revision_ = 0;
};

// A rectangle of texture pixels; x and y from the top-left corner.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

class Sprite final : public Asset {
 public:
  // pivot: the sprite's origin as a fraction of its rectangle ((0.5, 0.5) is the centre).
  Sprite(std::string name, std::shared_ptr<Texture> texture, PixelRect rect, Vec2 pivot = {0.5f, 0.5f},
         float pixels_per_unit = 100);
  // A picture file becomes a sprite of the whole picture, centred, 100 pixels per unit.
  static const AssetKind& Kind();
  // A sprite of the whole texture, centred, named after it.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, float pixels_per_unit = 100);

  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  PixelRect Rect() const { return rect_; }
  Vec2 Pivot() const { return pivot_; }
  float PixelsPerUnit() const { return pixels_per_unit_; }

 private:
  void ReleaseData() override;
  std::shared_ptr<Texture> texture_;
  PixelRect rect_;
  Vec2 pivot_;
  float pixels_per_unit_;
};

}  // namespace platform
