#pragma once
// Cooperative cancellation: a source requests it, any number of tokens observe it. Long operations check their
// token at the points their contracts name (for example before each chunk of a transfer). Thread-safe; copies of a
// token share one state. A default token is never cancelled.

#include <atomic>
#include <memory>

namespace platform {

class CancellationToken {
 public:
  CancellationToken() = default;
  bool IsCancellationRequested() const { return state_ && state_->load(std::memory_order_acquire); }

 private:
  friend class CancellationSource;
  explicit CancellationToken(std::shared_ptr<std::atomic<bool>> state) : state_(std::move(state)) {}
  std::shared_ptr<std::atomic<bool>> state_;
};

class CancellationSource {
 public:
  void Cancel() { state_->store(true, std::memory_order_release); }
  bool IsCancellationRequested() const { return state_->load(std::memory_order_acquire); }
  CancellationToken Token() const { return CancellationToken(state_); }

 private:
  std::shared_ptr<std::atomic<bool>> state_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform
