#pragma once
// Scene documents (*.scene.json) and object templates (*.prefab): JSON trees of scene objects and their
// components, loaded as assets (built-in resources or bundles) and built into scenes. Main thread only.
//
// Document form (UTF-8 JSON, a leading byte-order mark allowed, at most 256 levels deep):
//   { "objects": [ <object>, ... ] }                 a template holds exactly one object, its root
//   <object>:
//     "name": text ("GameObject"), "tag": text ("Untagged"), "active": bool (true),
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z]   (local; 0, 0, 1)
//     "rect": { fields of the registered rect type }  (ComponentRegistry::SetRectType)
//     "components": [ { "type": registered name, "enabled": bool (true), "fields": { name: value, ... } } ]
//     "children": [ <object>, ... ]
//   or a template instance:
//     { "template": resource path of a .prefab, and any of name, tag, active, position, rotation, scale to
//       override those of the template's root }
// Field values: see field_reader.h. Object paths are names joined by "/" from a root of the same document
// ("Canvas/Panel/Button"; the first of equal siblings); inside a template they start at the template's root as it
// is named in the template. Event lists:
//   [ { "target": object path, "component": registered type (absent: the object itself), "method": name,
//       "argument": true | 3 | 0.5 | "text" | {"object": object path} (absent: none) } ]
// Asset paths are found through the document asset locator (below).
//
// Building creates every object and component first, then reads every field, all inside one construction batch,
// so every creation hook runs after the whole document exists (and Start as the engine defines). Bad content
// (unknown member, type, field or method; wrong kind of value; dangling path; missing asset) gives one error line
// naming the document and the place, and the rest is built.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/asset.h"
#include "platform/assets/asset_bundle.h"
#include "platform/core/math.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace platform {

struct DocumentData;

// What scene documents and templates have in common: their parsed tree and where it came from.
class Document : public Asset {
 public:
  ~Document() override;
  // For messages: the resource or bundle entry it was read from.
  const std::string& Location() const { return location_; }
  // The bundle it was read from, when it still is open; nullptr otherwise.
  std::shared_ptr<AssetBundle> Bundle() const { return bundle_.lock(); }
  // Loads the templates the document instantiates (and theirs), so that building finds them loaded.
  void Preload() const;

 protected:
  Document(std::string name, std::string location, std::weak_ptr<AssetBundle> bundle,
           std::shared_ptr<const DocumentData> data);
  void ReleaseData() override;
  friend class DocumentBuild;
  std::string location_;
  std::weak_ptr<AssetBundle> bundle_;
  std::shared_ptr<const DocumentData> data_;
};

class SceneDocument final : public Document {
 public:
  static const AssetKind& Kind();  // ".scene.json"
  // nullptr with a reason in error when text is not JSON or not a document.
  static std::shared_ptr<SceneDocument> Parse(AssetSource source, std::string& error);
  // Builds the document's objects as roots of scene (see above).
  void Build(Scene& scene) const;

 private:
  using Document::Document;
};

class ObjectTemplate final : public Document {
 public:
  static const AssetKind& Kind();  // ".prefab"
  static std::shared_ptr<ObjectTemplate> Parse(AssetSource source, std::string& error);
  // A template of one part of this one: the object at `path` below the root (names joined by "/", the first of
  // equal siblings; "" is the root) with its subtree as designed, to make more of that part. Its object paths start
  // at the part's own root, so it suits parts whose fields name no objects. nullptr when the path names no object
  // written out in the template (an instance of another template does not count) or the template is unloaded.
  std::shared_ptr<ObjectTemplate> Part(std::string_view path) const;

 private:
  using Document::Document;
};

// How an instance is placed under its parent:
//   KeepLocal  the template root's position, rotation and scale become its local values under the parent;
//   KeepWorld  they are its world values, kept under the parent;
//   Reset      local position zero, no rotation, scale one.
enum class Placement { KeepLocal, KeepWorld, Reset };

// Builds an instance of the template under parent (nullptr: a root of the running engine's active scene) and
// returns its root; nullptr after an error line when the template holds no object or no engine runs.
GameObject* Instantiate(const ObjectTemplate& object_template, GameObject* parent = nullptr,
                        Placement placement = Placement::KeepLocal);
// The same, placed at a world position and rotation.
GameObject* Instantiate(const ObjectTemplate& object_template, Vec3 world_position, Quat world_rotation,
                        GameObject* parent = nullptr);

// Finds the asset that a document names by resource path. origin is the bundle the document came from, if any.
using DocumentAssetLocator =
    std::function<std::shared_ptr<Asset>(const AssetKind& kind, std::string_view path, AssetBundle* origin)>;
// The default looks among the built-in resources (path without extension), then in the document's own bundle
// (the whole path). The application's resource loader replaces it; nullptr restores the default.
void SetDocumentAssetLocator(DocumentAssetLocator locator);

// The scene document named scene_name in an open bundle: the first entry, in bundle open order, whose file name is
// scene_name + ".scene.json" (ASCII case-free). Both empty when there is none.
struct BundleScene {
  std::shared_ptr<AssetBundle> bundle;
  std::string entry;
};
BundleScene FindBundleScene(std::string_view scene_name);

}  // namespace platform
