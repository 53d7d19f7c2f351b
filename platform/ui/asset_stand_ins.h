#pragma once
// STAND-IN for the assets layer's picture types, kept minimal so the UI, animation and render layers can be built and
// tested before that layer lands. When it does, these declarations give way to its Texture and Sprite (same field
// meanings: RGBA pixels with the first row at the bottom, sprite rectangles in texture pixels, pivot normalized).
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 at the bottom
  uint64_t revision = 0;      // bumped by code that changes the pixels, so renderers re-upload

  static std::shared_ptr<Texture> Solid(std::string name, int width, int height, Color color);
  void SetPixel(int x, int y, Color color);
  void Apply() { ++revision; }
};

struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  PixelRect rect;                  // in texture pixels
  Vec2 pivot{0.5f, 0.5f};          // normalized within rect
  float pixels_per_unit = 100.0f;  // world units of sprite renderers

  // A sprite covering the whole texture.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, float pixels_per_unit = 100.0f);
};

}  // namespace platform
