#pragma once
// The subscriber side of the reactive streams: the observer a stream delivers to, and the failure of
// operators that need a value when a stream has none. Any thread (see observable.h for the delivery rules).

#include <exception>
#include <functional>
#include <stdexcept>

#include "platform/core/dispatcher.h"
#include "platform/task/task.h"

namespace platform {

// The failure of First, of awaiting a stream and of WhenAll when a stream ends without a value.
class SequenceEmpty : public std::runtime_error {
 public:
  SequenceEmpty() : std::runtime_error("sequence contains no elements") {}
};

template <typename T>
struct Observer {
  std::function<void(const T&)> on_next;
  std::function<void(std::exception_ptr)> on_error;
  std::function<void()> on_completed;

  void OnNext(const T& value) const {
    if (on_next) on_next(value);
  }
  void OnError(std::exception_ptr error) const {
    if (on_error) on_error(std::move(error));
    else UnhandledErrors::Report(std::move(error));
  }
  void OnCompleted() const {
    if (on_completed) on_completed();
  }
};

template <typename T = Unit>
class Observable;

}  // namespace platform
