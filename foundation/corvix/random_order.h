#pragma once
// A uniformly random order: a sort by a fresh random key in [0, 1) per element, from the process-wide random
// source (platform::Random::Global()). Main thread, like that source.

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/random.h"

namespace CorvixEngine::Tools {

template <typename T>
std::vector<T> RandomOrder(std::vector<T> items) {
  std::vector<std::pair<double, T>> keyed;
  keyed.reserve(items.size());
  for (T& item : items) keyed.emplace_back(platform::Random::Global().Value01(), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  items.clear();
  for (auto& [key, item] : keyed) items.push_back(std::move(item));
  return items;
}

}  // namespace CorvixEngine::Tools
