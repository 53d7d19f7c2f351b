#pragma once
// The headless test fixture: an engine driven by hand with a fixed frame delta (1/64 s keeps the arithmetic exact),
// scripted input, a capturing log, fresh data and cache folders (the default settings stores open there), a null
// audio output whose play log tests read, and the default screen size. At the end, the bundles left open and the
// built-in objects handed out are forgotten, so tests do not see each other's. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/assets/asset_bundle.h"
#include "platform/assets/resources.h"
#include "platform/audio/audio_output.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/settings/secure_store.h"
#include "platform/settings/settings.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/screen.h"

namespace platform::testing {

inline constexpr double kFrameDelta = 1.0 / 64.0;

class HeadlessEngine {
 public:
  HeadlessEngine() : log_(std::make_shared<CapturingLogSink>()), scoped_log_(log_) {
    Paths::SetDataFolder(folder_ / "data");
    Paths::SetCacheFolder(folder_ / "cache");
    Settings::ResetDefault();
    SecureStore::ResetDefault();
    previous_audio_ = Audio::SetOutput(audio_);
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    engine_ = std::make_unique<Engine>();
    engine_->GetInput().AddSource(&keys_);
  }
  ~HeadlessEngine() {
    engine_->GetInput().RemoveSource(&keys_);
    engine_.reset();
    Settings::ResetDefault();
    SecureStore::ResetDefault();
    AssetBundle::UnloadAll(false);
    Resources::Reset();
    Audio::SetOutput(previous_audio_);
    Paths::ResetToDefaults();
  }
  HeadlessEngine(const HeadlessEngine&) = delete;
  HeadlessEngine& operator=(const HeadlessEngine&) = delete;

  Engine& engine() { return *engine_; }
  CapturingLogSink& log() { return *log_; }
  ScriptedInput& keys() { return keys_; }
  NullAudioOutput& audio() { return *audio_; }
  const TempFolder& folder() const { return folder_; }
  int64_t Frame() const { return engine_->Time().frame; }

  void RunFrames(int count, double dt = kFrameDelta) {
    for (int i = 0; i < count; ++i) engine_->RunFrame(dt);
  }
  // Runs frames until done() holds, for work that other threads do in real time: between frames the main thread
  // sleeps a millisecond, and a machine under load gets `limit` of real time, not a count of frames that a fast
  // loop would use up before a busy machine schedules the other thread. False when the time ran out.
  bool RunUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30),
                      double dt = kFrameDelta) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return done();
      engine_->RunFrame(dt);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Runs frames until done() holds (checked before each frame); false when max_frames ran out first.
  bool RunUntil(const std::function<bool()>& done, int max_frames = 10000, double dt = kFrameDelta) {
    for (int i = 0; i < max_frames; ++i) {
      if (done()) return true;
      engine_->RunFrame(dt);
    }
    return done();
  }

 private:
  TempFolder folder_;
  std::shared_ptr<CapturingLogSink> log_;
  ScopedLogSink scoped_log_;
  ScriptedInput keys_;
  std::shared_ptr<NullAudioOutput> audio_ = std::make_shared<NullAudioOutput>();
  std::shared_ptr<AudioOutput> previous_audio_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace platform::testing
