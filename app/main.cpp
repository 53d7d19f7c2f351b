// qev: the application. It starts at the start-up scene "Logo", which downloads the essential bundles and goes on to
// the lesson selection.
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

#include "app/application.h"
#include "app/host_wiring.h"
#include "app/key_script.h"
#include "app/kit_setup.h"
#include "platform/audio/audio_output.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_audio.h"
#include "platform/render/sdl_window.h"
#include "platform/native/native_library.h"
#include "platform/scene/engine.h"
#include "services/backend_settings.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"
#include "shell/shell_components.h"

namespace {

// Printed for --help and added to the error for an unknown argument. The defaults in it are plain
// text, so a change to one, such as KeyScript::kDefaultWaitSeconds, has to be made here too.
constexpr const char* kUsage =
    "usage: qev [--headless] [--frames N] [--keys SCRIPT] [--screenshot FILE] [--shots DIR] [--scene NAME]\n"
    "           [--exit-at SCENE] [--seed N] [--backend HOST:PORT] [--backend-ca FILE] [--native-library PATH]\n"
    "  (no option)        opens the window and runs until it is closed\n"
    "  --headless         runs without a window or sound, as fast as it can\n"
    "  --frames N         stops after N frames\n"
    "  --keys SCRIPT      plays a key script: entries separated by commas, each FRAME:KEY or FRAME:KEY*HOLD (a key\n"
    "                     tap, held HOLD frames), FRAME:PointerDown@X,Y, FRAME:PointerMove@X,Y or\n"
    "                     FRAME:PointerUp@X,Y (the primary pointer button at X, Y pixels from the top left, as in a\n"
    "                     screenshot), FRAME:shot:NAME (writes the screen after FRAME as NAME.png) or\n"
    "                     wait:SCENE[@SECONDS] (waits until SCENE is active, 60 s at most; later frames count from\n"
    "                     there), e.g. \"wait:RootScene,30:RightArrow,60:Return,90:shot:chosen\";\n"
    "                     keys: LeftArrow RightArrow UpArrow DownArrow Return KeypadEnter Escape Backspace A..Z\n"
    "                     Alpha0..Alpha9 PageUp PageDown Space ...\n"
    "  --screenshot FILE  writes the last frame as a PNG (headless runs draw offscreen for it)\n"
    "  --shots DIR        the folder of the key script's screenshots (default: the current one)\n"
    "  --scene NAME       starts at the scene NAME instead of \"Logo\" (a built-in scene, or a lesson part of a\n"
    "                     bundle on the device)\n"
    "  --exit-at SCENE    stops after the first frame in which SCENE is active\n"
    "  --seed N           seeds the global random source with the whole number N, so a run deals the same each time\n"
    "  --backend HOST:PORT talks to the backend at HOST:PORT (kept for later runs; default 127.0.0.1:4430)\n"
    "  --backend-ca FILE  stores FILE as the authority the backend's certificate is checked against (kept for\n"
    "                     later runs; the local backend's is build/<preset>/tools/backend/certs/ca.pem)\n"
    "  --native-library PATH loads the camera, microphone and event-network library from PATH (default:\n"
    "                     lib/libNative.so beside qev; the build's stand-in is\n"
    "                     build/<preset>/platform/native/fake/libFakeNative.so)\n"
    "Environment: QEV_DEVICE_NAME names this device on the event network (default: the host name).\n"
    "Logs go to standard error.\n";

// An empty string means that the option was not given. backend_port counts only when backend_host
// is set, since ParseBackend fills the two together.
struct Options {
  bool headless = false;
  long frames = -1;  // -1: until quit
  std::string keys;
  std::string screenshot;
  std::string shots;
  std::string exit_at;
  std::string backend_ca;
  std::string native_library;
  std::string scene;
  std::optional<uint64_t> seed;
  std::string backend_host;
  int backend_port = 0;
  bool help = false;
};

// "HOST:PORT" with a port from 1 to 65535; an IPv6 host goes in brackets ("[::1]:4430").
bool ParseBackend(std::string_view text, std::string& host, int& port) {
  // Splits at the last colon, because an IPv6 host contains colons itself: "[::1]:4430" gives
  // "[::1]" and "4430", and the brackets are then removed.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host_part = text.substr(0, colon);
  if (host_part.size() >= 2 && host_part.front() == '[' && host_part.back() == ']') {
    host_part = host_part.substr(1, host_part.size() - 2);
  }
  const std::string port_text(text.substr(colon + 1));
  char* end = nullptr;
  const long value = std::strtol(port_text.c_str(), &end, 10);
  // A number too large for long is clamped by strtol and so fails the upper bound. "[]:80" fails
  // because nothing is left of the host. `host` and `port` are written only after these checks.
  if (port_text.empty() || *end != '\0' || value < 1 || value > 65535 || host_part.empty()) return false;
  host = std::string(host_part);
  port = static_cast<int>(value);
  return true;
}

// An option that lacks its value matches no branch, because has_value is part of the conditions,
// and ends in the last one as incomplete. A value is taken as it stands, even if it looks like an
// option: "--keys --headless" makes "--headless" the script. When an option is repeated, the last
// one counts.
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
      // Negative numbers are refused so that -1 keeps its one meaning, no limit. Zero is allowed
      // and runs no frame.
      if (*end != '\0' || options.frames < 0) {
        platform::Log::Error("--frames needs a whole number of frames, not \"" + std::string(argv[i]) + "\"");
        return false;
      }
    } else if (arg == "--keys" && has_value) {
      options.keys = argv[++i];
    } else if (arg == "--screenshot" && has_value) {
      options.screenshot = argv[++i];
    } else if (arg == "--shots" && has_value) {
      options.shots = argv[++i];
    } else if (arg == "--scene" && has_value) {
      options.scene = argv[++i];
    } else if (arg == "--exit-at" && has_value) {
      options.exit_at = argv[++i];
    } else if (arg == "--seed" && has_value) {
      char* end = nullptr;
      const char* text = argv[++i];
      const unsigned long long seed = std::strtoull(text, &end, 10);
      // strtoull accepts a minus sign and wraps the value round, so "-1" would become the largest
      // 64-bit number; it is refused by its first character instead.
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
    } else if (arg == "--native-library" && has_value) {
      options.native_library = argv[++i];
    } else {
      platform::Log::Error("unknown or incomplete argument \"" + std::string(arg) + "\"\n" + kUsage);
      return false;
    }
  }
  return true;
}

// Frames with the window paced to 60 a second, or headless as fast as possible; the key script is played into the
// scripted input and its screenshots written as they fall due. False when the script failed or a screenshot could
// not be written.
bool RunLoop(platform::Engine& engine, const Options& options, platform::SdlWindow* window,
             qev::KeyScriptPlayer& script) {
  // Serves both as the pace of a windowed run and as the fixed time step of a headless one.
  constexpr double kFrame = 1.0 / 60.0;
  const bool paced = !options.headless;
  platform::RealClock clock;
  double last = clock.Now();
  bool ok = true;
  for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    // Events come first, so closing the window ends the loop before another frame runs.
    if (window) window->PumpEvents(engine);
    if (engine.QuitRequested()) break;
    // Comes before RunFrame because the entries for the coming frame must already be in the
    // scripted input when it runs. A script that timed out ends the run here.
    if (!script.BeforeFrame(engine, clock.Now())) {
      platform::Log::Error("qev: " + script.Failure());
      return false;
    }
    // A headless frame advances by 1/60 s whatever it costs, so its time does not depend on the
    // machine's speed. A windowed frame advances by the time really passed, up to 0.1 s: after a
    // stall of 2 s the scene moves on by 0.1 s.
    const double now = clock.Now();
    // A long stall must not become a burst of fixed steps.
    engine.RunFrame(paced ? std::min(now - last, 0.1) : kFrame);
    // Takes the time from before the frame, so that the next step covers this frame's work and the
    // sleep after it.
    last = now;
    // `window` is not null when a name comes back here: main opens one, offscreen if need be,
    // whenever the script has shots.
    for (const std::string& name : script.ShotsDue(engine.Time().frame)) {
      const std::filesystem::path file =
          (options.shots.empty() ? std::filesystem::path() : std::filesystem::path(options.shots)) / (name + ".png");
      std::string error;
      if (window->SaveScreenshot(file.string(), error)) {
        platform::Log::Info("qev: screenshot \"" + name + "\" written to " + file.string());
      } else {
        platform::Log::Error("qev: screenshot \"" + name + "\": " + error);
        // The run goes on, so later shots are still written; the failure shows in the result.
        ok = false;
      }
    }
    // Checked after the shots, so those due in the stopping frame are written before the loop
    // ends.
    if (!options.exit_at.empty() && engine.ActiveScene().Name() == options.exit_at) {
      platform::Log::Info("qev: \"" + options.exit_at + "\" is active; stopping");
      break;
    }
    if (!paced) continue;
    // Measured from the start of the frame: one that took 5 ms sleeps for about 11.7 ms, and one
    // that took longer than 1/60 s does not sleep.
    const double spare = kFrame - (clock.Now() - now);
    if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
  }
  return ok;
}

// Lets what the backend requests still have under way (a quit, the frame limit) end before the engine goes: their
// answers come back to the main queue, which is run without a frame. Waits at most the requests' own time-out.
void FinishPendingWork(platform::Engine& engine) {
  constexpr auto kLongest = std::chrono::seconds(6);
  const auto until = std::chrono::steady_clock::now() + kLongest;
  // Ends after three rounds in which the workers were idle and the main queue was empty. An answer
  // run from the queue may start new work, so it sets the count back to 0; a round in which the
  // workers are still busy leaves the count alone.
  for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < until;) {
    const bool idle = engine.Workers().WaitIdle(std::chrono::milliseconds(100));
    if (engine.MainQueue().Drain() > 0) quiet = 0;
    else if (idle) ++quiet;
  }
}

}  // namespace

// Returns 2 for arguments that cannot be used, including an unknown first scene, and 1 when the
// window does not open, the script fails or a screenshot cannot be written. The options and the
// key script are checked before the window opens, so a mistake in them ends the run without one.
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
    // Made absolute because the setting is kept for later runs, which may start in another folder.
    BackendSettings::SetCaFile(std::filesystem::absolute(options.backend_ca, ec).string());
  }
  if (!options.native_library.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.native_library, ec)) {
      platform::Log::Error("qev: --native-library: no such file \"" + options.native_library + "\"");
      return 2;
    }
    platform::native::NativeLibrary::SetPath(std::filesystem::absolute(options.native_library, ec));
  }
  if (!options.backend_host.empty()) {
    BackendSettings::SetHost(options.backend_host);
    BackendSettings::SetPort(options.backend_port);
  }
  platform::Log::Info("qev: backend " + BackendSettings::Origin());
  // Seeds before the engine and the scenes exist, so that their first draws already come from the
  // chosen seed.
  if (options.seed) platform::Random::Global().Seed(*options.seed);
  std::string script_error;
  // Without --keys the text is empty and gives a script with nothing to play, so the code below
  // needs no special case for it.
  std::optional<qev::KeyScript> key_script = qev::KeyScript::Parse(options.keys, script_error);
  if (!key_script) {
    platform::Log::Error(script_error);
    return 2;
  }
  if (!options.shots.empty()) {
    std::error_code ec;
    // An existing folder is not an error here, and missing parent folders are made as well.
    std::filesystem::create_directories(options.shots, ec);
    if (ec) {
      platform::Log::Error("qev: --shots: cannot make the folder \"" + options.shots + "\": " + ec.message());
      return 2;
    }
  }
  // Asked now because the script is moved into the player further down.
  const bool draws_offscreen = !options.screenshot.empty() || key_script->HasShots();

  // The window (or the offscreen surface a headless screenshot needs) comes first: it sets the screen size.
  std::unique_ptr<platform::SdlWindow> window;
  // From here on a null `window` means a headless run that saves no picture; code that uses it
  // without a test relies on this.
  if (!options.headless || draws_offscreen) {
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
    // Missing sound is no reason to stop: the run goes on with a warning.
    if (auto output = platform::SdlAudioOutput::Open(error)) platform::Audio::SetOutput(output);
    else platform::Log::Warning("qev: no sound: " + error);
  }

  platform::Engine engine;
  // Declared after the engine and therefore destroyed before it, which is why it is taken out of
  // the engine's input at the end.
  platform::ScriptedInput script;
  engine.GetInput().AddSource(&script);
  qev::KeyScriptPlayer player(std::move(*key_script), script);
  // Only what is shown or saved is drawn: every frame in a window; in a headless run with screenshots the frames
  // they are taken after alone (a key script's shots, and for --screenshot the last of --frames, the one in which
  // quit was asked for or the --exit-at scene is active); nothing in other headless runs.
  int64_t drawn_frame = -1;
  platform::ScopedConnection render;
  if (!options.headless) {
    render = platform::AttachRenderer(engine, *window);
  } else if (window) {
    render = platform::AttachRenderer(engine, *window, [&] {
      const int64_t frame = engine.Time().frame;
      // Decides while the frame is being drawn whether it will be the last: with --frames 100 that
      // is frame 100. A quit asked for after this point is not seen here, and is made up for after
      // the loop.
      const bool last = frame == options.frames || engine.QuitRequested() ||
                        (!options.exit_at.empty() && engine.ActiveScene().Name() == options.exit_at);
      if (!player.ShotDue(frame) && !(last && !options.screenshot.empty())) return false;
      // Remembers which frame the offscreen surface holds, so that the end of the run can tell
      // whether it is the last one.
      drawn_frame = frame;
      return true;
    });
  }
  // Must come before the first scene is loaded, which needs the component types and the scene
  // names registered here.
  qev::SetUpApplication(engine);
  TraceHelper::SetLocationProvider([] { return Navigator::Location; });  // class timing reads the lesson location
  // Declared after the engine and the window, so it is destroyed before both, as HostWiring
  // requires.
  const qev::HostWiring host(engine, options.headless, window.get());
  NavigatorMenu::BeforeSceneLoad();  // the persistent menu canvas, before the first scene
  qev::PrepareEventNetwork(engine);
  const std::string first_scene = options.scene.empty() ? qev::kFirstScene : options.scene;
  // The first scene is active in the first frame, before anything starts (the menu reads its name then).
  if (!qev::PrepareFirstScene(engine, first_scene) || !engine.LoadSceneImmediate(first_scene)) {
    platform::Log::Error("qev: --scene: no scene named \"" + first_scene + "\"");
    return 2;
  }

  int status = RunLoop(engine, options, window.get(), player) ? 0 : 1;
  platform::Log::Info("qev: ran " + std::to_string(engine.Time().frame) + " frames");
  // If a shot was drawn at frame 90 and quit came after the drawing of frame 120, the surface
  // still holds frame 90. The scene is then drawn once more as it stands, without running a frame.
  if (!options.screenshot.empty() && options.headless && drawn_frame != engine.Time().frame) {
    // Quit came after the last frame's drawing (or no frame ran): save what that frame left.
    platform::DrawList frame;
    platform::CollectDrawList(engine, frame);
    window->Draw(frame);
  }
  // Runs after the last picture is drawn, so what the late answers change does not appear in the
  // screenshot, and while the engine whose queue they use still exists.
  FinishPendingWork(engine);

  if (!options.screenshot.empty()) {
    std::string error;
    // Saves what the window or the offscreen surface drew last. A failure changes the exit code to
    // 1 even when the run itself went well.
    if (window->SaveScreenshot(options.screenshot, error)) {
      platform::Log::Info("qev: screenshot written to " + options.screenshot);
    } else {
      platform::Log::Error("qev: " + error);
      status = 1;
    }
  }
  // The engine outlives `script`, so its input must let go of the pointer before main returns.
  engine.GetInput().RemoveSource(&script);
  // The drawing callback refers to the player and the window, both locals of main, so it is cut
  // off before they are destroyed.
  render.Disconnect();
  platform::Audio::SetOutput(nullptr);
  return status;
}
