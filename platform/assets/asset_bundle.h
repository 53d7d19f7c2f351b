#pragma once
// Asset bundles: zip containers of media and data, opened from a file or from bytes. Objects are loaded by their
// name relative to the bundle root, extension included ("Audios/hello.mp3"), matched ASCII case-free; the same name
// gives the same object. Main thread only.
//
// Opening reads the whole container into memory and checks every entry (sizes and checksums), so a bundle that
// opens is whole, and replacing or deleting its file afterwards changes nothing. A truncated or damaged container
// is one error line in the log and no bundle.
//
// An open bundle stays in the list of open bundles (OpenBundles) until it is unloaded, even when no caller holds
// it any more.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/asset.h"

namespace platform {

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
 public:
  // nullptr after an error line when the file cannot be read or is not a whole zip container.
  static std::shared_ptr<AssetBundle> OpenFile(const std::filesystem::path& file);
  // label names the bundle in messages.
  static std::shared_ptr<AssetBundle> OpenBytes(Bytes bytes, std::string label);
  // Every bundle opened and not unloaded, in the order they were opened.
  static std::vector<std::shared_ptr<AssetBundle>> OpenBundles();
  // Unloads every open bundle (see Unload).
  static void UnloadAll(bool unload_loaded_objects);

  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  const std::string& Label() const { return label_; }
  // Entry names as stored, in container order (folders are not entries).
  std::vector<std::string> Names() const;
  bool Contains(std::string_view name) const;

  // nullptr when the bundle holds no such entry, the entry's name does not end in one of the kind's suffixes, or
  // the bundle is unloaded (all silently); or when the entry does not decode (logged as an error).
  std::shared_ptr<Asset> Load(const AssetKind& kind, std::string_view name);
  template <AssetType T>
  std::shared_ptr<T> Load(std::string_view name) {
    return std::static_pointer_cast<T>(Load(T::Kind(), name));
  }

  // Closes the bundle and takes it out of the open list; later loads give nullptr. With unload_loaded_objects,
  // every object loaded from it is unloaded too (Asset::Unload); otherwise they stay as they are.
  void Unload(bool unload_loaded_objects);
  bool IsUnloaded() const { return archive_ == nullptr; }

 private:
  struct Archive;
  struct Entry {
    std::string name;
    uint64_t index;
  };
  AssetBundle(std::string label, Bytes bytes);
  static std::shared_ptr<AssetBundle> Open(Bytes bytes, std::string label);
  bool Index(std::string& error);
  bool ReadEntry(uint64_t index, Bytes* out, std::string& error) const;

  std::string label_;
  Bytes bytes_;
  std::unique_ptr<Archive> archive_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> by_lower_name_;                      // into entries_
  std::unordered_map<AssetKey, std::shared_ptr<Asset>, AssetKeyHash> loaded_;  // by lower-case entry name
};

}  // namespace platform
