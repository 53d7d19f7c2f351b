/*
 * Turns picture bytes into RGBA pixels held by a texture, and wraps textures in sprites that mark
 * out a rectangle of them. Both kinds accept the same suffixes, so the kind asked for picks the
 * decoder, and the sprite decoder makes a texture first. The pixel methods rely on rgba_ holding
 * exactly 4 * width_ * height_ bytes. Changing pixels does not touch the revision, so renderers
 * learn of it through the caller's Apply.
 */
#include "platform/assets/texture.h"

#include <algorithm>
#include <cmath>

#include "platform/codec/image_codec.h"

namespace platform {
namespace {

// Clamping first keeps the result within a byte; 0.5 becomes 127.5 and rounds to 128.
uint8_t ToByte(float channel) { return static_cast<uint8_t>(std::lround(Clamp01(channel) * 255.0f)); }

const std::vector<std::string_view> kPictureSuffixes{".png", ".jpg", ".jpeg"};

std::shared_ptr<Asset> DecodeTextureAsset(AssetSource source, std::string& error) {
  return Texture::Decode(std::move(source.name), source.bytes, error);
}

std::shared_ptr<Asset> DecodeSpriteAsset(AssetSource source, std::string& error) {
  // The name is copied here, not moved, because the sprite takes it afterwards.
  auto texture = Texture::Decode(source.name, source.bytes, error);
  if (!texture) return nullptr;
  const PixelRect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  return std::make_shared<Sprite>(std::move(source.name), std::move(texture), whole);
}

}  // namespace

// width_ and height_ are declared before rgba_, so the clamped sizes are ready when the buffer is
// sized. The cast makes the multiplication run in size_t, not int.
Texture::Texture(std::string name, int width, int height)
    : Asset(std::move(name)),
      width_(std::max(0, width)),
      height_(std::max(0, height)),
      rgba_(static_cast<size_t>(width_) * height_ * 4, 0) {}

const AssetKind& Texture::Kind() {
  static const AssetKind kind{"texture", kPictureSuffixes, DecodeTextureAsset};
  return kind;
}

std::shared_ptr<Texture> Texture::Decode(std::string name, const Bytes& bytes, std::string& error) {
  auto image = codec::DecodeImage(bytes.data(), bytes.size(), &error);
  if (!image) return nullptr;
  auto texture = std::make_shared<Texture>(std::move(name), image->width, image->height);
  texture->rgba_ = std::move(image->rgba);
  return texture;
}

bool Texture::SetRgba(Bytes rgba) {
  if (rgba.size() != rgba_.size()) return false;
  rgba_ = std::move(rgba);
  return true;
}

int BytesPerPixel(RawPixelFormat format) {
  return format == RawPixelFormat::RGB || format == RawPixelFormat::BGR ? 3 : 4;
}

bool Texture::LoadRawTextureData(const uint8_t* data, size_t size, RawPixelFormat format) {
  const size_t step = static_cast<size_t>(BytesPerPixel(format));
  const size_t pixels = static_cast<size_t>(width_) * height_;
  // Checked before any write, so a refused frame changes nothing and the loop cannot run past
  // data. A 2 x 2 BGR frame needs 12 bytes, a BGRA one 16; an empty texture accepts null with size
  // 0.
  if (size != pixels * step || (size > 0 && !data)) return false;
  const bool swap = format == RawPixelFormat::BGRA || format == RawPixelFormat::BGR;
  const bool alpha = step == 4;
  uint8_t* out = rgba_.data();
  for (size_t i = 0; i < pixels; ++i, data += step, out += 4) {
    // Exchanging bytes 0 and 2 turns blue-first into red-first: BGR 10, 20, 30 is stored as 30,
    // 20, 10, 255.
    out[0] = swap ? data[2] : data[0];
    out[1] = data[1];
    out[2] = swap ? data[0] : data[2];
    out[3] = alpha ? data[3] : 255;
  }
  return true;
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || rgba_.empty()) return Color::Clear();
  // In a texture 10 wide, pixel (3, 2) starts at byte 4 * (2 * 10 + 3) = 92.
  const uint8_t* p = &rgba_[4 * (static_cast<size_t>(y) * width_ + x)];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || rgba_.empty()) return;
  uint8_t* p = &rgba_[4 * (static_cast<size_t>(y) * width_ + x)];
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = ToByte(color.a);
}

void Texture::Fill(Color color) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, color);
}

std::shared_ptr<Texture> Texture::Solid(std::string name, int width, int height, Color color) {
  auto texture = std::make_shared<Texture>(std::move(name), width, height);
  texture->Fill(color);
  return texture;
}

// The sizes drop to 0 with the pixels, so GetPixel and SetPixel then treat every coordinate as out
// of range.
void Texture::ReleaseData() {
  Bytes().swap(rgba_);
  width_ = height_ = 0;
}

Sprite::Sprite(std::string name, std::shared_ptr<Texture> texture, PixelRect rect, Vec2 pivot, float pixels_per_unit)
    : Asset(std::move(name)),
      texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixels_per_unit_(pixels_per_unit) {}

const AssetKind& Sprite::Kind() {
  static const AssetKind kind{"sprite", kPictureSuffixes, DecodeSpriteAsset};
  return kind;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, float pixels_per_unit) {
  // Name and size are read before the texture is moved into the sprite. A null texture gives an
  // unnamed sprite with an empty rectangle.
  const std::string name = texture ? texture->Name() : std::string();
  const PixelRect whole{0, 0, texture ? static_cast<float>(texture->Width()) : 0.0f,
                        texture ? static_cast<float>(texture->Height()) : 0.0f};
  return std::make_shared<Sprite>(name, std::move(texture), whole, Vec2{0.5f, 0.5f}, pixels_per_unit);
}

void Sprite::ReleaseData() {
  // The texture itself is unloaded, not just let go, so others that share it are affected too.
  if (texture_) texture_->Unload();
  texture_.reset();
}

}  // namespace platform
