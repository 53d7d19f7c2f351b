/*
 * Creates one Store on the first Get and returns the same one until Reset destroys it, which
 * leaves earlier references dangling.
 */
#pragma once
// Internal to platform/settings: the lazily opened process-wide instance behind Settings::Default() and
// SecureStore::Default().

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/paths.h"

namespace platform::settings_detail {

template <class Store>
class LazyDefault {
 public:
  explicit LazyDefault(std::string file_name) : file_name_(std::move(file_name)) {}

  Store& Get() {
    std::lock_guard lock(mutex_);
    // The folder is asked for here, so a change made before opening still counts.
    if (!instance_) instance_ = std::make_unique<Store>(Paths::DataFolder() / file_name_);
    return *instance_;
  }

  void Reset() {
    std::lock_guard lock(mutex_);
    instance_.reset();
  }

 private:
  std::mutex mutex_;
  std::string file_name_;
  std::unique_ptr<Store> instance_;
};

}  // namespace platform::settings_detail
