#pragma once
// Built-in resources: the content folder shipped with the application (Paths::ResourcesFolder()), looked up by
// path without extension and by kind: Load<Sprite>("Pictures/star") finds "Pictures/star.png". The folder is
// listed once, at the first lookup. The same (kind, path) always gives the same object. Main thread only.

#include <memory>
#include <string_view>

#include "platform/assets/asset.h"

namespace platform {

class Resources {
 public:
  // The object, or nullptr when the folder holds no file of the kind under path (silently) or the file does not
  // decode (logged as an error naming the file).
  static std::shared_ptr<Asset> Load(const AssetKind& kind, std::string_view path);
  template <AssetType T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(Load(T::Kind(), path));
  }
  // Whether a file of the kind exists under path, or an object was provided there; decodes nothing.
  static bool Contains(const AssetKind& kind, std::string_view path);
  // Makes path answer with an object made by code, as a file of its kind there would (tests give voices known
  // lengths this way); it replaces a file or an earlier object under the same path. Forgotten by Reset.
  static void Provide(const AssetKind& kind, std::string_view path, std::shared_ptr<Asset> asset);
  template <AssetType T>
  static void Provide(std::string_view path, std::shared_ptr<T> asset) {
    Provide(T::Kind(), path, std::move(asset));
  }
  // Forgets the listing and every object handed out, so that the folder is listed again (tests, folder change).
  static void Reset();
};

}  // namespace platform
