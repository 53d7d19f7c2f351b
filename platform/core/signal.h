#pragma once
// Typed signals: ordered lists of callbacks. Single-threaded (the main thread). Connecting or disconnecting during
// an emit is safe: an emit calls the callbacks connected when it began that are still connected when reached.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
struct SlotState {
  bool connected = true;
};
}  // namespace detail

// A handle to one connection. Copyable; Disconnect from any copy.
class Connection {
 public:
  Connection() = default;
  explicit Connection(std::weak_ptr<detail::SlotState> state) : state_(std::move(state)) {}
  void Disconnect() {
    if (auto s = state_.lock()) s->connected = false;
  }
  bool Connected() const {
    auto s = state_.lock();
    return s && s->connected;
  }

 private:
  std::weak_ptr<detail::SlotState> state_;
};

// Disconnects when destroyed; movable, not copyable.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(Connection c) : connection_(std::move(c)) {}  // NOLINT: implicit by design
  ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      connection_.Disconnect();
      connection_ = std::exchange(other.connection_, {});
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection() { connection_.Disconnect(); }
  void Disconnect() { connection_.Disconnect(); }
  bool Connected() const { return connection_.Connected(); }

 private:
  Connection connection_;
};

template <typename Signature>
class Signal;

template <typename... Args>
class Signal<void(Args...)> {
 public:
  using Callback = std::function<void(Args...)>;

  Connection Connect(Callback callback) {
    auto slot = std::make_shared<Slot>();
    slot->callback = std::move(callback);
    slots_.push_back(slot);
    return Connection(std::shared_ptr<detail::SlotState>(slot, &slot->state));
  }

  void Emit(Args... args) {
    auto snapshot = slots_;  // callbacks may connect or disconnect
    for (const auto& slot : snapshot)
      if (slot->state.connected) slot->callback(args...);
    Prune();
  }
  void operator()(Args... args) { Emit(std::forward<Args>(args)...); }

  void DisconnectAll() {
    for (auto& slot : slots_) slot->state.connected = false;
    slots_.clear();
  }
  size_t Count() const {
    return static_cast<size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->state.connected; }));
  }
  bool Empty() const { return Count() == 0; }

 private:
  struct Slot {
    detail::SlotState state;
    Callback callback;
  };
  void Prune() {
    std::erase_if(slots_, [](const auto& s) { return !s->state.connected; });
  }
  std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace platform
