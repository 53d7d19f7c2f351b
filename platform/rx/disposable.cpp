/*
 * Runs each dispose action at most once, and lets handles be grouped or replaced. State changes
 * are made under a mutex, but the dispose actions run after it is released, so an action may call
 * back into the same object without deadlocking.
 */
#include "platform/rx/disposable.h"

#include <utility>

#include "platform/scene/component.h"

namespace platform {

Disposable Disposable::Create(std::function<void()> dispose) {
  Disposable d;
  d.state_ = std::make_shared<State>();
  d.state_->dispose = std::move(dispose);
  return d;
}

void Disposable::Dispose() const {
  if (!state_) return;
  std::function<void()> action;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) return;
    // Set before the action runs, so a nested or concurrent call returns at once, possibly while
    // the action is still running.
    state_->disposed = true;
    action = std::move(state_->dispose);
    state_->dispose = nullptr;
  }
  if (action) action();
}

bool Disposable::IsDisposed() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->disposed;
}

const Disposable& Disposable::AddTo(Component& component) const {
  component.WhenDestroyed([copy = *this] { copy.Dispose(); });
  return *this;
}

const Disposable& Disposable::AddTo(CompositeDisposable& composite) const {
  composite.Add(*this);
  return *this;
}

void CompositeDisposable::Add(Disposable disposable) {
  {
    std::lock_guard lock(mutex_);
    if (!disposed_) {
      // Prunes handles already disposed, empty ones included, so that a long-lived composite does
      // not keep them.
      std::erase_if(items_, [](const Disposable& d) { return d.IsDisposed(); });
      items_.push_back(std::move(disposable));
      return;
    }
  }
  disposable.Dispose();
}

void CompositeDisposable::Dispose() {
  std::vector<Disposable> items;
  {
    std::lock_guard lock(mutex_);
    disposed_ = true;
    items.swap(items_);
  }
  for (auto& d : items) d.Dispose();
}

bool CompositeDisposable::IsDisposed() const {
  std::lock_guard lock(mutex_);
  return disposed_;
}

void SerialDisposable::Set(Disposable next) {
  Disposable previous;
  {
    std::lock_guard lock(mutex_);
    if (!disposed_) {
      previous = std::exchange(current_, std::move(next));
    }
  }
  previous.Dispose();
  // After a successful exchange next is empty and this does nothing; once disposed_ is set,
  // previous is the empty one and next ends here.
  next.Dispose();
}

void SerialDisposable::Dispose() {
  Disposable current;
  {
    std::lock_guard lock(mutex_);
    disposed_ = true;
    current = std::exchange(current_, Disposable());
  }
  current.Dispose();
}

bool SerialDisposable::IsDisposed() const {
  std::lock_guard lock(mutex_);
  return disposed_;
}

}  // namespace platform
