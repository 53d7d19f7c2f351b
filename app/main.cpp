// qev: the application. For now it shows the demo scene; the application's own start-up replaces it later.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/demo_scene.h"
#include "app/host_wiring.h"
#include "app/key_script.h"
#include "app/kit_demo.h"
#include "foundation/corvix/components.h"
#include "platform/audio/audio_output.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_audio.h"
#include "platform/render/sdl_window.h"
#include "platform/scene/engine.h"
#include "services/backend_settings.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"
#include "shell/shell_components.h"

namespace {

constexpr const char* kUsage =
    "usage: qev [--headless] [--frames N] [--keys SCRIPT] [--screenshot FILE] [--scene NAME] [--seed N]\n"
    "           [--backend HOST:PORT] [--backend-ca FILE]\n"
    "  (no option)        opens the window and runs until it is closed\n"
    "  --headless         runs without a window or sound, as fast as it can\n"
    "  --frames N         stops after N frames\n"
    "  --keys SCRIPT      presses keys and drives the pointer at given frames: entries FRAME:KEY or\n"
    "                     FRAME:KEY*HOLD, separated by commas,\n"
    "                     e.g. \"30:RightArrow,60:Return\" taps the right arrow at frame 30 and Return at "
    "frame 60;\n"
    "                     keys: LeftArrow RightArrow UpArrow DownArrow Return KeypadEnter Escape Backspace "
    "A..Z\n"
    "                     Alpha0..Alpha9 PageUp PageDown Space ...; pointer steps FRAME:PointerDown@X,Y,\n"
    "                     FRAME:PointerMove@X,Y and FRAME:PointerUp@X,Y press, move and release the primary\n"
    "                     button at X, Y pixels from the top left (as in a screenshot)\n"
    "  --screenshot FILE  writes the last frame as a PNG (headless runs draw offscreen for it)\n"
    "  --scene NAME       starts at the scene NAME instead of the first one\n"
    "  --seed N           seeds the global random source with the whole number N, so a run deals the same "
    "each time\n"
    "  --backend HOST:PORT talks to the backend at HOST:PORT (kept for later runs; default 127.0.0.1:4430)\n"
    "  --backend-ca FILE  stores FILE as the authority the backend's certificate is checked against (kept "
    "for\n"
    "                     later runs; the local backend's is build/<preset>/tools/backend/certs/ca.pem)\n"
    "Logs go to standard error.\n";

struct Options {
  bool headless = false;
  long frames = -1;  // -1: until quit
  std::string keys;
  std::string screenshot;
  std::string backend_ca;
  std::string scene;
  std::optional<uint64_t> seed;
  std::string backend_host;
  int backend_port = 0;
  bool help = false;
};

// "HOST:PORT" with a port from 1 to 65535; an IPv6 host goes in brackets ("[::1]:4430").
bool ParseBackend(std::string_view text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host_part = text.substr(0, colon);
  if (host_part.size() >= 2 && host_part.front() == '[' && host_part.back() == ']') {
    host_part = host_part.substr(1, host_part.size() - 2);
  }
  const std::string port_text(text.substr(colon + 1));
  char* end = nullptr;
  const long value = std::strtol(port_text.c_str(), &end, 10);
  if (port_text.empty() || *end != '\0' || value < 1 || value > 65535 || host_part.empty()) return false;
  host = std::string(host_part);
  port = static_cast<int>(value);
  return true;
}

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
    } else if (arg == "--scene" && has_value) {
      options.scene = argv[++i];
    } else if (arg == "--seed" && has_value) {
      char* end = nullptr;
      const char* text = argv[++i];
      const unsigned long long seed = std::strtoull(text, &end, 10);
      if (*text == '\0' || *text == '-' || *end != '\0') {
        platform::Log::Error("--seed needs a whole number, not \"" + std::string(text) + "\"");
        return false;
      }
      options.seed = seed;
    } else if (arg == "--backend" && has_value) {
      if (!ParseBackend(argv[++i], options.backend_host, options.backend_port)) {
        platform::Log::Error("--backend needs HOST:PORT with a port from 1 to 65535, not \"" + std::string(argv[i]) +
                             "\"");
        return false;
      }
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
  if (!options.backend_host.empty()) {
    BackendSettings::SetHost(options.backend_host);
    BackendSettings::SetPort(options.backend_port);
  }
  platform::Log::Info("qev: backend " + BackendSettings::Origin());
  if (options.seed) platform::Random::Global().Seed(*options.seed);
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
  qev::RegisterKitDemo(engine);
  CorvixEngine::RegisterComponents();
  RootScene::RegisterShellComponents();
  TraceHelper::SetLocationProvider([] { return Navigator::Location; });  // class timing reads the lesson location
  const qev::HostWiring host(engine, options.headless, window.get());
  NavigatorMenu::BeforeSceneLoad();  // the persistent menu canvas, before the first scene
  const std::string first_scene = options.scene.empty() ? qev::kDemoSceneName : options.scene;
  // The first scene is active in the first frame, before anything starts (the menu reads its name then).
  if (!engine.LoadSceneImmediate(first_scene)) {
    platform::Log::Error("qev: --scene: no scene named \"" + first_scene + "\"");
    return 2;
  }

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
