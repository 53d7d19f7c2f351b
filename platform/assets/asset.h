#pragma once
// Loaded media and data: the base of every asset kind, and the description of a kind that the built-in resources
// and the asset bundles use to find and decode files. Main thread only.
//
// An asset is shared: every load of the same (kind, path) hands out the same object. Unloading a bundle together
// with its objects releases their data in place: holders keep a valid object whose IsUnloaded() is true and whose
// data is empty.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class AssetBundle;

using Bytes = std::vector<std::uint8_t>;

class Asset {
 public:
  virtual ~Asset() = default;
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  // The file name without the kind's suffix ("star" for "Pictures/star.png").
  const std::string& Name() const { return name_; }
  bool IsUnloaded() const { return unloaded_; }
  // Releases the data (see above). Twice is harmless.
  void Unload();

 protected:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  virtual void ReleaseData() = 0;

 private:
  std::string name_;
  bool unloaded_ = false;
};

// What a decoder receives: the bytes of one file and where they came from.
struct AssetSource {
  std::string name;      // the file name without the kind's suffix
  std::string location;  // for messages: the file's path, or the bundle and entry
  Bytes bytes;
  std::weak_ptr<AssetBundle> bundle;  // the bundle it came from; empty for built-in resources
};

// A kind of asset: the file-name endings it is made from and its decoder. Each kind is one static object; its
// address is its identity.
struct AssetKind {
  std::string_view name;                   // for messages: "text", "texture", ...
  std::vector<std::string_view> suffixes;  // lower-case file-name endings with the dot, tried in order
  // Gives the object, or nullptr with a reason in error.
  std::shared_ptr<Asset> (*decode)(AssetSource source, std::string& error);

  // The suffix of this kind that file_name ends with (ASCII case-free), or empty.
  std::string_view SuffixOf(std::string_view file_name) const;
};

// One loaded object's identity in a cache: its kind and its path or entry name.
struct AssetKey {
  const AssetKind* kind;
  std::string name;
  bool operator==(const AssetKey&) const = default;
};
struct AssetKeyHash {
  size_t operator()(const AssetKey& key) const {
    return std::hash<std::string>()(key.name) ^ (std::hash<const void*>()(key.kind) << 1);
  }
};

// Asset types provide   static const AssetKind& Kind();
template <typename T>
concept AssetType = std::is_base_of_v<Asset, T> && requires {
  { T::Kind() } -> std::same_as<const AssetKind&>;
};

// The path without its final extension: from the last "." of the last path segment, dot included; the whole path
// when the last segment holds no ".".
std::string_view StripExtension(std::string_view path);

}  // namespace platform
