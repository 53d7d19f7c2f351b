#pragma once
// Clocks. Seconds as double. RealClock is monotonic; ManualClock moves only when told (tests).
// Wall time (UTC milliseconds since the Unix epoch) is read through WallClock, which tests may fix.

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;  // seconds, monotonic
};

class RealClock final : public Clock {
 public:
  double Now() const override;
};

// Thread-safe: Advance from one thread, Now from any.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double Now() const override { return now_.load(); }
  void Advance(double seconds) { now_.store(now_.load() + seconds); }
  void Set(double seconds) { now_.store(seconds); }

 private:
  std::atomic<double> now_;
};

class WallClock {
 public:
  static int64_t UtcNowMilliseconds();
  // Replaces the wall clock (tests); an empty function restores the system clock. Main thread only.
  static void Override(std::function<int64_t()> now);
};

// The audio clock: monotonic, unscaled seconds since the engine started, advanced by the engine with the real
// delta of every frame. Readable from any thread.
class AudioClock {
 public:
  static double Now() { return time_.load(std::memory_order_relaxed); }
  static void Advance(double seconds) { time_.store(Now() + seconds, std::memory_order_relaxed); }
  static void Reset() { time_.store(0.0); }

 private:
  static inline std::atomic<double> time_{0.0};
};

}  // namespace platform
