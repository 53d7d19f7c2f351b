#pragma once
// Cancellation: a source requests it, tokens observe it. Thread-safe: cancel, register and read from any thread.
// Callbacks run on the thread that calls Cancel (at once, on the registering thread, when the source is already
// cancelled); a callback may still be running on another thread while its registration is being released.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

// The failure of an operation that was cancelled. Fire-and-forget tasks and unobserved tasks that end with it are
// not reported as unhandled errors: cancelling is not a fault.
class OperationCancelled : public std::runtime_error {
 public:
  OperationCancelled() : std::runtime_error("operation cancelled") {}
};

bool IsCancellation(const std::exception_ptr& error);

namespace detail {
struct CancellationState;
}

// Unregisters its callback when destroyed. Move-only.
class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(std::shared_ptr<detail::CancellationState> state, uint64_t id)
      : state_(std::move(state)), id_(id) {}
  CancellationRegistration(CancellationRegistration&& other) noexcept;
  CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
  CancellationRegistration(const CancellationRegistration&) = delete;
  CancellationRegistration& operator=(const CancellationRegistration&) = delete;
  ~CancellationRegistration() { Release(); }
  void Release();

 private:
  std::shared_ptr<detail::CancellationState> state_;
  uint64_t id_ = 0;
};

// Copyable view of a source. A default token is never cancelled.
class CancellationToken {
 public:
  CancellationToken() = default;
  bool CanBeCancelled() const { return state_ != nullptr; }
  bool IsCancellationRequested() const;
  void ThrowIfCancellationRequested() const;  // throws OperationCancelled
  // Runs callback once when cancellation is requested (at once when it already was).
  [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

 private:
  friend class CancellationSource;
  explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancellationState> state_;
};

class CancellationSource {
 public:
  CancellationSource();
  CancellationToken Token() const { return CancellationToken(state_); }
  // Runs the registered callbacks once; later calls do nothing.
  void Cancel();
  bool IsCancellationRequested() const;

 private:
  std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace platform
