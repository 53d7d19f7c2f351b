// qev: the application. For now it runs an empty scene; the window and the start-up scene come later.
//   qev [--headless] [--frames N]
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace {

struct Options {
  bool headless = false;
  long frames = -1;  // -1: until quit
};

bool ParseArgs(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      options.frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || options.frames < 0) {
        platform::Log::Error("--frames needs a whole number of frames, not \"" + std::string(argv[i]) + "\"");
        return false;
      }
    } else {
      platform::Log::Error("unknown argument \"" + std::string(arg) + "\"; usage: qev [--headless] [--frames N]");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArgs(argc, argv, options)) return 2;
  platform::Engine engine;
  engine.RegisterScene("Empty", [](platform::Scene&) {});
  engine.LoadScene("Empty");

  constexpr double kFrame = 1.0 / 60.0;
  platform::RealClock clock;
  double last = clock.Now();
  for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    if (engine.QuitRequested()) break;
    if (options.headless) {
      engine.RunFrame(kFrame);
      continue;
    }
    const double now = clock.Now();
    engine.RunFrame(std::min(now - last, 0.1));  // a long stall must not become a burst of fixed steps
    last = now;
    const double spare = kFrame - (clock.Now() - now);
    if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
  }
  platform::Log::Info("qev: ran " + std::to_string(engine.Time().frame) + " frames");
  return 0;
}
