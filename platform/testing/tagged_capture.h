#pragma once
// A capture backend for tests: every picture it draws is of one colour that encodes its tag (1 for the first
// capture, 2 for the next, ...), so copies, scalings and the raw images showing them still tell which capture
// they came from. It records what was asked. Link platform_render. Main thread only.

#include <string>
#include <vector>

#include "platform/render/camera_capture.h"
#include "platform/scene/game_object.h"
#include "platform/ui/camera.h"

namespace platform::testing {

class TaggedCaptureBackend final : public CaptureBackend {
 public:
  struct Request {
    std::string camera;  // the camera's object name
    int width = 0, height = 0;
    int tag = 0;
    bool operator==(const Request&) const = default;
  };

  PixelImage RenderView(const Camera& camera, const DrawList&, int width, int height) override {
    const int tag = static_cast<int>(requests_.size()) + 1;
    requests_.push_back({camera.gameObject().Name(), width, height, tag});
    PixelImage picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
      picture.rgba[i] = static_cast<uint8_t>(tag % 256);
      picture.rgba[i + 1] = static_cast<uint8_t>(tag / 256 % 256);
      picture.rgba[i + 2] = kMarker;
      picture.rgba[i + 3] = 255;
    }
    return picture;
  }
  const std::vector<Request>& Requests() const { return requests_; }

  // The tag of a picture drawn by this backend, or of a copy of it; 0 when its centre holds none (another picture,
  // or one that was freed).
  static int TagOf(const Texture& picture) {
    const int x = picture.Width() / 2, y = picture.Height() / 2;
    if (picture.Width() <= 0 || picture.Height() <= 0 ||
        picture.Rgba().size() != static_cast<size_t>(picture.Width()) * picture.Height() * 4)
      return 0;
    const uint8_t* p = picture.Rgba().data() + (static_cast<size_t>(y) * picture.Width() + x) * 4;
    return p[2] == kMarker && p[3] == 255 ? p[0] + 256 * p[1] : 0;
  }

 private:
  static constexpr uint8_t kMarker = 0xA5;
  std::vector<Request> requests_;
};

}  // namespace platform::testing
