#pragma once
// Bounded waiting for work that finishes on worker threads: frames are run (and real time is given to the
// workers) until done holds or the bound is reached. No assertion depends on how long it took.

#include <chrono>
#include <functional>
#include <thread>

#include "platform/testing/headless_engine.h"

namespace platform::testing {

inline bool RunFramesUntil(HeadlessEngine& h, const std::function<bool()>& done, int max_rounds = 5000) {
  for (int i = 0; i < max_rounds; ++i) {
    if (done()) return true;
    h.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

inline bool WaitFor(const std::function<bool()>& done, int max_rounds = 5000) {
  for (int i = 0; i < max_rounds; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

}  // namespace platform::testing
