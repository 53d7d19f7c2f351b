#pragma once
// Frame-stepped routines as C++20 coroutines. A routine is started on a host (a component) through a
// RoutineScheduler; its first step runs inside the start call. It suspends on one of the waits below and is
// resumed by the scheduler at the engine's routine phase (or at the end of the frame), on the main thread.
//
//   Routine Blink(Image* image) {            // pass state by value or pointer, never through lambda captures
//     for (;;) { co_await WaitSeconds{0.5}; image->Toggle(); }
//   }
//
// Waits: NextFrame, WaitFrames{n} (n <= 0: no wait), WaitSeconds{s} (scaled time, at least one frame),
// WaitRealSeconds{s} (unscaled, at least one frame), WaitUntil{cond} (checked at once, then every frame),
// WaitEndOfFrame, and another Routine (co_await Child(...): runs inline, the caller resumes when it ends).
// A failure inside a routine ends it and is reported to the unhandled-error sink (a nested routine's failure is
// rethrown in its caller first).

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

struct NextFrame {};
struct WaitFrames {
  int count = 1;
};
struct WaitSeconds {
  double seconds = 0;
};
struct WaitRealSeconds {
  double seconds = 0;
};
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitEndOfFrame {};

namespace detail {
struct RoutineState;
RoutineState* CurrentRoutineState();
void SetCurrentRoutineState(RoutineState* state);
void SuspendOn(RoutineState* state, std::coroutine_handle<> leaf, const NextFrame&);
void SuspendOn(RoutineState* state, std::coroutine_handle<> leaf, const WaitFrames&);
void SuspendOn(RoutineState* state, std::coroutine_handle<> leaf, const WaitSeconds&);
void SuspendOn(RoutineState* state, std::coroutine_handle<> leaf, const WaitRealSeconds&);
void SuspendOn(RoutineState* state, std::coroutine_handle<> leaf, WaitUntil&&);
void SuspendOn(RoutineState* state, std::coroutine_handle<> leaf, const WaitEndOfFrame&);
void SetLeaf(RoutineState* state, std::coroutine_handle<> leaf);
}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    std::coroutine_handle<> continuation;  // the awaiting routine, when nested
    std::exception_ptr error;
    detail::RoutineState* state = nullptr;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        auto& p = h.promise();
        if (p.continuation) {
          detail::SetLeaf(p.state, p.continuation);
          return p.continuation;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    template <typename Wait>
    struct WaitAwaiter {
      Wait wait;
      bool ready;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(Handle h) { detail::SuspendOn(h.promise().state, h, std::move(wait)); }
      void await_resume() noexcept {}
    };
    WaitAwaiter<NextFrame> await_transform(NextFrame w) { return {w, false}; }
    WaitAwaiter<WaitFrames> await_transform(WaitFrames w) { return {w, w.count <= 0}; }
    WaitAwaiter<WaitSeconds> await_transform(WaitSeconds w) { return {w, false}; }
    WaitAwaiter<WaitRealSeconds> await_transform(WaitRealSeconds w) { return {w, false}; }
    WaitAwaiter<WaitUntil> await_transform(WaitUntil w) {
      const bool ready = !w.condition || w.condition();
      return {std::move(w), ready};
    }
    WaitAwaiter<WaitEndOfFrame> await_transform(WaitEndOfFrame w) { return {w, false}; }

    struct NestedAwaiter;
    NestedAwaiter await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  Handle handle() const { return handle_; }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Awaiting another routine runs it inline; the awaiting routine resumes when it ends.
struct Routine::promise_type::NestedAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.handle_; }
  std::coroutine_handle<> await_suspend(Handle parent) {
    auto& cp = child.handle_.promise();
    cp.continuation = parent;
    cp.state = parent.promise().state;
    detail::SetLeaf(cp.state, child.handle_);
    return child.handle_;
  }
  void await_resume() {
    if (child.handle_ && child.handle_.promise().error) std::rethrow_exception(child.handle_.promise().error);
  }
};

inline Routine::promise_type::NestedAwaiter Routine::promise_type::await_transform(Routine&& child) {
  return {std::move(child)};
}

}  // namespace platform
