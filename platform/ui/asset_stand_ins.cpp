/*
 * Builds RGBA textures in memory and wraps them in sprites. Solid sizes the byte buffer and fills
 * it through SetPixel, which drops coordinates outside the texture. Neither changes revision, so
 * code that edits pixels later calls Apply itself.
 */
#include "platform/ui/asset_stand_ins.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Clamping first keeps the rounded result within 0 to 255; 0.5 scales to 127.5 and rounds to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

std::shared_ptr<Texture> Texture::Solid(std::string name, int width, int height, Color color) {
  auto texture = std::make_shared<Texture>();
  texture->name = std::move(name);
  texture->width = std::max(width, 0);
  texture->height = std::max(height, 0);
  texture->rgba.resize(static_cast<size_t>(texture->width) * texture->height * 4);
  for (int y = 0; y < texture->height; ++y)
    for (int x = 0; x < texture->width; ++x) texture->SetPixel(x, y, color);
  return texture;
}

void Texture::SetPixel(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  // In a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = ToByte(color.a);
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, float pixels_per_unit) {
  auto sprite = std::make_shared<Sprite>();
  sprite->name = texture ? texture->name : std::string();
  sprite->rect = {0, 0, texture ? static_cast<float>(texture->width) : 0.0f,
                  texture ? static_cast<float>(texture->height) : 0.0f};
  sprite->texture = std::move(texture);
  sprite->pixels_per_unit = pixels_per_unit;
  return sprite;
}

}  // namespace platform
