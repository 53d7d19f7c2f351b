/*
 * Turns each notification of a stream into one line of text in a shared list, so that a test can
 * check values, their order and the ending with a single comparison.
 */
#pragma once
// Records what a subscription receives, as text: "1", "2", "error: <what>", "completed".

#include <exception>
#include <string>
#include <vector>

#include "platform/rx/observable.h"

namespace platform::testing {

// The pointer must not be null, since std::rethrow_exception requires an exception to throw.
inline std::string WhatOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown";
  }
}

template <typename T>
std::string TextOf(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) return v;
  else if constexpr (std::is_same_v<T, Unit>) return "unit";
  else return std::to_string(v);
}

// The callbacks keep a pointer to this object, so it must stay in place until the subscription has
// ended. There is no lock, so delivery must not overlap with reading.
struct Events {
  std::vector<std::string> items;
  std::exception_ptr error;

  template <typename T>
  Disposable Record(const Observable<T>& stream) {
    return stream.Subscribe([this](const T& v) { items.push_back(TextOf(v)); },
                            [this](std::exception_ptr e) {
                              // Kept beside the text so that a test can compare the exception's
                              // identity.
                              error = e;
                              items.push_back("error: " + WhatOf(e));
                            },
                            [this] { items.push_back("completed"); });
  }
};

using Texts = std::vector<std::string>;

}  // namespace platform::testing
