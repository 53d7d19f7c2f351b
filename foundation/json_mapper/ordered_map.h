#pragma once
// Map and set that enumerate in the order of first insertion, the order in which the system's JSON texts list map
// members and set elements. Neither removes elements: the system's maps and sets only grow before they are written.
// Lookups are hashed; iteration walks the insertion order. Not thread-safe; a value type like std::vector.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace JsonMapper_1_0 {

template <typename K, typename V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using iterator = typename std::vector<value_type>::iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> entries) {
    for (const auto& [k, v] : entries) Add(k, v);
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }

  bool Contains(const K& key) const { return index_.count(key) != 0; }
  const V* Find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  V* Find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  // Adds a new entry at the end; std::invalid_argument when the key is present already.
  V& Add(K key, V value) {
    if (Contains(key)) throw std::invalid_argument("an entry with the same key is present already");
    index_.emplace(key, entries_.size());
    return entries_.emplace_back(std::move(key), std::move(value)).second;
  }
  // The value under the key; a new default value at the end when the key is new.
  V& operator[](const K& key) {
    if (V* found = Find(key)) return *found;
    return Add(key, V{});
  }

  bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

 private:
  std::vector<value_type> entries_;
  std::unordered_map<K, size_t> index_;
};

template <typename T>
class OrderedSet {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  OrderedSet() = default;
  OrderedSet(std::initializer_list<T> values) {
    for (const auto& v : values) Add(v);
  }

  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  const_iterator begin() const { return values_.begin(); }
  const_iterator end() const { return values_.end(); }

  bool Contains(const T& value) const { return index_.count(value) != 0; }
  // Adds the value at the end; false (and nothing changes) when it is present already.
  bool Add(T value) {
    if (!index_.insert(value).second) return false;
    values_.push_back(std::move(value));
    return true;
  }

  bool operator==(const OrderedSet& other) const { return values_ == other.values_; }

 private:
  std::vector<T> values_;
  std::unordered_set<T> index_;
};

}  // namespace JsonMapper_1_0
