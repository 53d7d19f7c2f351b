// qev: the application. For now it shows the demo scene; the application's own start-up replaces it later.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/demo_scene.h"
#include "app/key_script.h"
#include "foundation/corvix/components.h"
#include "platform/audio/audio_output.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/scene/engine.h"
#include "services/backend_settings.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"

namespace {

constexpr const char* kUsage =
    "usage: qev [--headless] [--frames N] [--keys SCRIPT] [--screenshot FILE] [--backend-ca FILE]\n"
    "  (no option)        opens the window and runs until it is closed\n"
    "  --headless         runs without a window or sound, as fast as it can\n"
    "  --frames N         stops after N frames\n"
    "  --keys SCRIPT      presses keys at given frames: entries FRAME:KEY or FRAME:KEY*HOLD, separated by commas,\n"
    "                     e.g. \"30:RightArrow,60:Return\" taps the right arrow at frame 30 and Return at frame 60;\n"
    "                     keys: LeftArrow RightArrow UpArrow DownArrow Return KeypadEnter Escape Backspace A..Z\n"
    "                     Alpha0..Alpha9 PageUp PageDown Space ...\n"
    "  --screenshot FILE  writes the last frame as a PNG (headless runs draw offscreen for it)\n"
    "  --backend-ca FILE  stores FILE as the authority the backend's certificate is checked against (kept for\n"
    "                     later runs; the local backend's is build/<preset>/tools/backend/certs/ca.pem)\n"
    "Logs go to standard error.\n";

struct Options {
  bool headless = false;
  long frames = -1;  // -1: until quit
  std::string keys;
  std::string screenshot;
  std::string backend_ca;
  bool help = false;
};

bool ParseArgs(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--frames" && has_value) {
      char* end = nullptr;
      options.frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || options.frames < 0) {
        platform::Log::Error("--frames needs a whole number of frames, not \"" + std::string(argv[i]) + "\"");
        return false;
      }
    } else if (arg == "--keys" && has_value) {
      options.keys = argv[++i];
    } else if (arg == "--screenshot" && has_value) {
      options.screenshot = argv[++i];
    } else if (arg == "--backend-ca" && has_value) {
      options.backend_ca = argv[++i];
    } else {
      platform::Log::Error("unknown or incomplete argument \"" + std::string(arg) + "\"\n" + kUsage);
      return false;
    }
  }
  return true;
}

// Frames with the window paced to 60 a second, or headless as fast as possible.
void RunLoop(platform::Engine& engine, const Options& options, platform::SdlWindow* window) {
  constexpr double kFrame = 1.0 / 60.0;
  const bool paced = !options.headless;
  platform::RealClock clock;
  double last = clock.Now();
  for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    if (window) window->PumpEvents(engine);
    if (engine.QuitRequested()) break;
    if (!paced) {
      engine.RunFrame(kFrame);
      continue;
    }
    const double now = clock.Now();
    engine.RunFrame(std::min(now - last, 0.1));  // a long stall must not become a burst of fixed steps
    last = now;
    const double spare = kFrame - (clock.Now() - now);
    if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArgs(argc, argv, options)) return 2;
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (!options.backend_ca.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.backend_ca, ec)) {
      platform::Log::Error("qev: --backend-ca: no such file \"" + options.backend_ca + "\"");
      return 2;
    }
    BackendSettings::SetCaFile(std::filesystem::absolute(options.backend_ca, ec).string());
  }
  platform::ScriptedInput script;
  if (std::string error; !options.keys.empty() && !qev::ParseKeyScript(options.keys, script, error)) {
    platform::Log::Error(error);
    return 2;
  }

  // The window (or the offscreen surface a headless screenshot needs) comes first: it sets the screen size.
  std::unique_ptr<platform::SdlWindow> window;
  if (!options.headless || !options.screenshot.empty()) {
    std::string error;
    window = platform::SdlWindow::Open({"qev", 1280, 720, options.headless}, error);
    if (!window) {
      platform::Log::Error("qev: cannot open the window: " + error +
                           (options.headless ? "" : "\nWithout a display, run qev --headless."));
      return 1;
    }
  }
  if (!options.headless) {
    std::string error;
    if (auto output = platform::SdlAudioOutput::Open(error)) platform::Audio::SetOutput(output);
    else platform::Log::Warning("qev: no sound: " + error);
  }

  platform::Engine engine;
  engine.GetInput().AddSource(&script);
  platform::NullRenderer null_renderer;
  platform::RenderBackend& renderer = window ? static_cast<platform::RenderBackend&>(*window) : null_renderer;
  platform::ScopedConnection render = platform::AttachRenderer(engine, renderer);
  qev::RegisterDemoScene(engine);
  CorvixEngine::RegisterComponents();
  TraceHelper::SetLocationProvider([] { return Navigator::Location; });  // class timing reads the lesson location
  NavigatorMenu::BeforeSceneLoad();  // the persistent menu canvas, before the first scene
  engine.LoadScene(qev::kDemoSceneName);

  RunLoop(engine, options, window.get());
  platform::Log::Info("qev: ran " + std::to_string(engine.Time().frame) + " frames");

  int status = 0;
  if (!options.screenshot.empty()) {
    std::string error;
    if (renderer.SaveScreenshot(options.screenshot, error)) {
      platform::Log::Info("qev: screenshot written to " + options.screenshot);
    } else {
      platform::Log::Error("qev: " + error);
      status = 1;
    }
  }
  engine.GetInput().RemoveSource(&script);
  render.Disconnect();
  platform::Audio::SetOutput(nullptr);
  return status;
}
