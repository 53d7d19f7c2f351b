#pragma once
// The window backend, on SDL2: a window (or, with offscreen, SDL's software renderer drawing into a surface of its
// own, for screenshots without a display) that draws DrawLists with CJK text through SDL2_ttf, writes PNG
// screenshots, and moves window events into the engine: keys to the system's key codes, mouse and touch to the real
// pointer (origin at the bottom left, y up), closing the window to Engine::Quit. The screen size follows the
// window. The real audio output is beside it (sdl_audio.h). Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/input/key_code.h"
#include "platform/render/renderer.h"

namespace platform {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Latin text, pinyin tone marks included (the CJK font lacks some of them); optional.
inline constexpr const char* kDefaultLatinFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct WindowOptions {
  std::string title = "qev";
  int width = 1280;
  int height = 720;
  bool offscreen = false;
  std::filesystem::path font = kDefaultFontPath;
  std::filesystem::path latin_font = kDefaultLatinFontPath;
};

// Its captures draw the camera's view into a render target of the renderer and read it back.
class SdlWindow final : public RenderBackend, public CaptureBackend {
 public:
  // nullptr with `error` saying why (no display, no font, ...).
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string& error);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Offscreen, nothing shows: Draw only keeps the frame, and SaveScreenshot draws it.
  void Draw(const DrawList& frame) override;
  bool SaveScreenshot(const std::filesystem::path& path, std::string& error) override;
  PixelImage RenderView(const Camera& camera, const DrawList& view, int width, int height) override;
  // Takes the window's pending events into the engine's input (call once per frame, before RunFrame).
  void PumpEvents(Engine& engine);

 private:
  struct Impl;
  explicit SdlWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The system's key code of an SDL key symbol; KeyCode::None for keys the system has no code for.
KeyCode KeyCodeFromSdlKey(int32_t sdl_key);

}  // namespace platform
