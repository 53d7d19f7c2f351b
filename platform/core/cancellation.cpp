/*
 * A source, its tokens and its registrations share one heap state that holds the flag and the
 * callbacks by id, guarded by one mutex. Cancelling sets the flag and takes the whole map in one
 * locked step, then runs the callbacks in id order. Registering tests the flag under the same
 * lock, so a callback either gets into the map before that step or runs at once. Callbacks run
 * with the mutex free, so they may use the same source again.
 */
#include "platform/core/cancellation.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {
namespace detail {
struct CancellationState {
  std::mutex mutex;
  bool cancelled = false;
  // Starts at 1, so the id 0 of an empty registration matches no entry.
  uint64_t next_id = 1;
  std::map<uint64_t, std::function<void()>> callbacks;
};
}  // namespace detail

bool IsCancellation(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const OperationCancelled&) {
    return true;
  } catch (...) {
    return false;
  }
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
  if (this != &other) {
    // The old callback must go first, since its id is about to be overwritten.
    Release();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void CancellationRegistration::Release() {
  if (!state_) return;
  std::function<void()> dropped;  // destroyed outside the lock: it may own the last reference to anything
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->callbacks.find(id_);
    if (it != state_->callbacks.end()) {
      dropped = std::move(it->second);
      state_->callbacks.erase(it);
    }
  }
  // Without the state a second call, or the destructor after it, returns at once.
  state_.reset();
}

bool CancellationToken::IsCancellationRequested() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

void CancellationToken::ThrowIfCancellationRequested() const {
  if (IsCancellationRequested()) throw OperationCancelled();
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
  if (!state_) return {};
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->cancelled) {
      const uint64_t id = state_->next_id++;
      state_->callbacks.emplace(id, std::move(callback));
      return CancellationRegistration(state_, id);
    }
  }
  // Reached only when already cancelled, so the callback was not moved from above.
  callback();
  return {};
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

void CancellationSource::Cancel() {
  std::map<uint64_t, std::function<void()>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;
    state_->cancelled = true;
    callbacks.swap(state_->callbacks);
  }
  for (auto& [id, callback] : callbacks) callback();
}

bool CancellationSource::IsCancellationRequested() const { return CancellationToken(state_).IsCancellationRequested(); }

}  // namespace platform
