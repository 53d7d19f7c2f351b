#pragma once
// Handles that know when their target is gone. Every scene object and component owns a life token, a flag shared
// (by reference count) with each handle to it, which destruction clears; a Handle keeps the token alive and reads
// as absent (nullptr) once its target is destroyed, even after the target's memory is freed. There is no
// generation count: a handle names one object for its whole life, never a slot that is reused. Main thread only.

#include <memory>

namespace platform {

// Shared by an object (or component) and its handles; cleared when the target is destroyed.
struct LifeToken {
  bool alive = true;
};

template <typename T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}  // NOLINT: implicit by design
  Handle(T* target, std::shared_ptr<const LifeToken> token) : target_(target), token_(std::move(token)) {}
  template <typename U>
  Handle(const Handle<U>& other)  // NOLINT: upcasts
      : target_(other.target_), token_(other.token_) {}

  T* Get() const { return token_ && token_->alive ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Handle& other) const { return Get() == other.Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  void Reset() { *this = Handle(); }

 private:
  template <typename U>
  friend class Handle;
  T* target_ = nullptr;
  std::shared_ptr<const LifeToken> token_;
};

}  // namespace platform
