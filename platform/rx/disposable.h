#pragma once
// Handles that end subscriptions. Copies share one state; Dispose runs the action once, from any thread, and
// later calls do nothing. Dropping a handle does not dispose it: a subscription lives until its stream ends or
// someone disposes it.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class Component;
class CompositeDisposable;

class Disposable {
 public:
  Disposable() = default;  // nothing to dispose
  static Disposable Create(std::function<void()> dispose);
  void Dispose() const;
  bool IsDisposed() const;
  // Disposed when the component is destroyed (main thread). Returns this handle.
  const Disposable& AddTo(Component& component) const;
  const Disposable& AddTo(CompositeDisposable& composite) const;

 private:
  struct State {
    std::mutex mutex;
    bool disposed = false;
    std::function<void()> dispose;
  };
  std::shared_ptr<State> state_;
};

// Many handles disposed together. Thread-safe; a handle added after Dispose is disposed at once.
class CompositeDisposable {
 public:
  CompositeDisposable() = default;
  CompositeDisposable(const CompositeDisposable&) = delete;
  CompositeDisposable& operator=(const CompositeDisposable&) = delete;
  ~CompositeDisposable() { Dispose(); }
  void Add(Disposable disposable);
  void Dispose();
  bool IsDisposed() const;

 private:
  mutable std::mutex mutex_;
  bool disposed_ = false;
  std::vector<Disposable> items_;
};

// The one current subscription of an operator that replaces it over time (retry, repeat, catch). Thread-safe;
// setting a new one disposes the previous one; after Dispose every new one is disposed at once.
class SerialDisposable {
 public:
  void Set(Disposable next);
  void Dispose();
  bool IsDisposed() const;

 private:
  mutable std::mutex mutex_;
  bool disposed_ = false;
  Disposable current_;
};

}  // namespace platform
