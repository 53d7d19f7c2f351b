#pragma once
// The fixture of the services tests: a headless engine, the local backend (one per test suite) that the client
// reaches through its settings, a recording host bridge, and a pump that keeps engine time still while network
// work is under way, so that waits on engine time (retry spacing, poll intervals) can be asserted exactly.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/dispatcher.h"
#include "platform/host/host_bridge.h"
#include "platform/rx/observable.h"
#include "platform/task/frame_scheduler.h"
#include "platform/testing/headless_engine.h"
#include "services/backend_settings.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "services/value_text.h"
#include "tools/backend/launcher.h"

namespace services_test {

// Under the thread sanitizer the backend (a child that inherits the environment) is no part of what is checked:
// its HTTP library is not instrumented, so its process keeps quiet. Call before the backend starts.
inline void QuietBackendUnderThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
  setenv("TSAN_OPTIONS", "report_bugs=0 halt_on_error=0", 1);
#endif
}

// What a single-value stream ended with.
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
  bool ended = false;
  std::string ErrorText() const { return error ? ::ErrorText(error) : ""; }
};

class ServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend_ = new backend::Launcher(); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }

  void SetUp() override {
    engine_ = std::make_unique<platform::testing::HeadlessEngine>();
    PointAt(backend_->Port());
    CacheHelper::ResetForTests();
    TraceHelper::ResetForTests();
    host_ = std::make_shared<platform::host::RecordingHostBridge>();
    platform::host::Host::SetBridge(host_);
  }
  void TearDown() override {
    Settle();
    backend_->ClearFaults();
    platform::host::Host::SetBridge(nullptr);
    CacheHelper::ResetForTests();
    TraceHelper::ResetForTests();
    engine_.reset();
    BackendSettings::Reset();
  }

  static void PointAt(int port) {
    BackendSettings::Reset();
    BackendSettings::SetHost("127.0.0.1");
    BackendSettings::SetPort(port);
    BackendSettings::SetCaFile(backend::Launcher::CaFile().string());
  }
  static void Fault(const std::string& faults) { backend_->SetFaults(R"({"faults":[)" + faults + "]}"); }
  static nlohmann::json Requests() { return nlohmann::json::parse(backend_->Requests()); }
  // How many requests the backend got for a path since the test began.
  size_t RequestCount(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : Requests())
      if (r["path"] == path) ++n;
    return n - baseline_[path];
  }
  void MarkRequests() {
    baseline_.clear();
    for (const auto& r : Requests()) ++baseline_[r["path"].get<std::string>()];
  }

  platform::testing::HeadlessEngine& Engine() { return *engine_; }
  platform::CapturingLogSink& LogSink() { return engine_->log(); }
  double Now() const { return platform::FrameScheduler::OfCurrent().Now(platform::TimeKind::Scaled); }

  // Returns once every job that the worker pool held has finished and the main queue has been run (without
  // advancing engine time), kQuietRounds rounds in a row: enough for the longest chain of worker hand-overs of an
  // exchange (send, deliver, read, deliver), so what network work was under way has ended.
  static constexpr int kQuietRounds = 10;
  void Settle() {
    int quiet = 0;
    for (int round = 0; round < 5000 && quiet < kQuietRounds; ++round) {
      WorkersIdle();
      if (platform::MainThread::Queue().Pending() > 0) {
        engine_->RunFrames(1, 0.0);
        quiet = 0;
      } else {
        ++quiet;
      }
    }
  }
  // Runs frames, each after the network work settled, until done holds; false after max_frames.
  bool Pump(const std::function<bool()>& done, int max_frames = 20000) {
    for (int i = 0; i < max_frames; ++i) {
      Settle();
      if (done()) return true;
      engine_->RunFrames(1);
    }
    Settle();
    return done();
  }

  template <typename T>
  std::shared_ptr<Outcome<T>> Start(const platform::Observable<T>& stream) {
    auto outcome = std::make_shared<Outcome<T>>();
    stream.Subscribe([outcome](const T& v) { outcome->value = v; },
                     [outcome](std::exception_ptr e) {
                       outcome->error = e;
                       outcome->ended = true;
                     },
                     [outcome] { outcome->ended = true; });
    return outcome;
  }
  // Subscribes and pumps until the stream ended (or max_frames).
  template <typename T>
  Outcome<T> Await(const platform::Observable<T>& stream, int max_frames = 20000) {
    auto outcome = Start(stream);
    EXPECT_TRUE(Pump([outcome] { return outcome->ended; }, max_frames)) << "the stream did not end";
    return *outcome;
  }

  // A logged-in client: a QR login confirmed on the backend, traded through ReLogin's operation.
  int32_t LogInNewAccount() {
    auto login = Start(CacheHelper::Login({}));
    EXPECT_TRUE(Pump([&] { return !nlohmann::json::parse(backend_->WaitingQrSessions()).empty(); }, 400));
    backend_->ConfirmQrLogin(nlohmann::json::parse(backend_->WaitingQrSessions()).back().get<std::string>());
    EXPECT_TRUE(Pump([login] { return login->ended; }));
    EXPECT_FALSE(login->error) << login->ErrorText();
    EXPECT_TRUE(CacheHelper::s_session_token.has_value());
    return CacheHelper::GetCredential().account_id;
  }

  static inline backend::Launcher* backend_ = nullptr;
  std::unique_ptr<platform::testing::HeadlessEngine> engine_;
  std::shared_ptr<platform::host::RecordingHostBridge> host_;
  mutable std::map<std::string, size_t> baseline_;

 private:
  // Every worker runs one probe at the same moment: all that was queued before has finished.
  static void WorkersIdle() {
    auto& pool = platform::WorkerPool::Shared();
    const size_t n = pool.ThreadCount();
    struct Barrier {
      std::mutex mutex;
      std::condition_variable cv;
      size_t arrived = 0;
      bool released = false;
    };
    auto barrier = std::make_shared<Barrier>();
    for (size_t i = 0; i < n; ++i)
      pool.Post([barrier, n] {
        std::unique_lock lock(barrier->mutex);
        if (++barrier->arrived == n) barrier->cv.notify_all();
        barrier->cv.wait_for(lock, std::chrono::seconds(30),
                             [&] { return barrier->arrived == n || barrier->released; });
      });
    std::unique_lock lock(barrier->mutex);
    const bool all = barrier->cv.wait_for(lock, std::chrono::seconds(30), [&] { return barrier->arrived == n; });
    barrier->released = true;
    barrier->cv.notify_all();
    ASSERT_TRUE(all) << "worker pool did not settle";
  }
};

}  // namespace services_test
