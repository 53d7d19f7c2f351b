#pragma once
// Generation-checked handles. Every scene object and component carries a life token; a Handle keeps the token and
// reads as absent (nullptr) once its target is destroyed, even after the memory is gone. Main thread only.

#include <memory>

namespace platform {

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
