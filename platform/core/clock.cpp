/*
 * Reads the steady and the system clock, with a mutex-guarded function that can stand in for the
 * latter.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <mutex>

namespace platform {
namespace {
std::mutex wall_mutex;
std::function<int64_t()> wall_override;
}  // namespace

double RealClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t WallClock::UtcNowMilliseconds() {
  {
    std::lock_guard lock(wall_mutex);
    // Called with wall_mutex held, which is not recursive, so the replacement must not call
    // UtcNowMilliseconds or Override.
    if (wall_override) return wall_override();
  }
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void WallClock::Override(std::function<int64_t()> now) {
  std::lock_guard lock(wall_mutex);
  wall_override = std::move(now);
}

}  // namespace platform
