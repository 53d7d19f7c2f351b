#pragma once
// The screen the frame is drawn to, in pixels. The window backend sets it when the window opens or resizes;
// headless runs keep the default. Main thread only.

namespace platform {

class Screen {
 public:
  static int Width() { return width_; }
  static int Height() { return height_; }
  static void SetSize(int width, int height) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
  }
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

 private:
  static inline int width_ = kDefaultWidth;
  static inline int height_ = kDefaultHeight;
};

}  // namespace platform
