/*
 * Parses scene and template documents from JSON and builds live objects from them. Parsing checks
 * the size of the nesting and the top-level shape; building then runs in two phases. First
 * DocumentBuild creates the objects and components and queues each component's fields, then
 * ApplyFields reads those fields, when the objects they refer to exist. Each document or nested
 * template gets a BuildContext, which resolves its paths and assets and prefixes its error
 * messages. Most faults in a document are logged and skip just the part concerned, so the rest is
 * still built.
 */
#include "platform/scene/document.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/lifecycle.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_reader.h"

namespace platform {
using Json = nlohmann::json;

struct DocumentData {
  Json root;
  // Throws if the member is absent; ParseData and Part produce only data that has it.
  const Json& Objects() const { return root.at("objects"); }
};

// ---- Building ----

namespace {

// Empty until SetDocumentAssetLocator is called, and Locate then falls back to DefaultLocate. A
// function-local static is created on first use, so it can be set during the start-up of other
// code.
DocumentAssetLocator& Locator() {
  static DocumentAssetLocator locator;
  return locator;
}

std::shared_ptr<Asset> DefaultLocate(const AssetKind& kind, std::string_view path, AssetBundle* origin) {
  // Built-in resources come before the document's own bundle, so a resource hides a bundle entry
  // of the same path. Resources are looked up without the file extension, the bundle with the path
  // as written.
  if (auto built_in = Resources::Load(kind, StripExtension(path))) return built_in;
  if (origin) return origin->Load(kind, path);
  return nullptr;
}

std::shared_ptr<Asset> Locate(const AssetKind& kind, std::string_view path, AssetBundle* origin) {
  return Locator() ? Locator()(kind, path, origin) : DefaultLocate(kind, path, origin);
}

// The members every object has, read like fields so that their errors read alike.
struct ObjectHeader {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position;
  Vec3 rotation;
  Vec3 scale = Vec3::One();

  template <typename V>
  void Describe(V& v) {
    v.Field("name", name);
    v.Field("tag", tag);
    v.Field("active", active);
    v.Field("position", position);
    v.Field("rotation", rotation);
    v.Field("scale", scale);
  }
  // Takes over the current state of an object, so that reading a node afterwards changes only the
  // members the node names.
  void ReadFrom(const GameObject& o) {
    name = o.Name();
    tag = o.Tag();
    active = o.ActiveSelf();
    position = o.LocalPosition();
    rotation = o.LocalEulerAngles();
    scale = o.LocalScale();
  }
  void ApplyTo(GameObject& o) const {
    o.SetName(name);
    o.SetTag(tag);
    o.SetLocalPosition(position);
    o.SetLocalEulerAngles(rotation);
    o.SetLocalScale(scale);
    // Activation comes last, when name, tag and transform are already in place.
    if (o.ActiveSelf() != active) o.SetActive(active);
  }
};

struct ComponentEntry {
  std::string type;
  bool enabled = true;
  template <typename V>
  void Describe(V& v) {
    v.Field("type", type);
    v.Field("enabled", enabled);
  }
};

struct BindingEntry {
  std::string target;
  std::string component;
  std::string method;
  template <typename V>
  void Describe(V& v) {
    v.Field("target", target);
    v.Field("component", component);
    v.Field("method", method);
  }
};

std::string JoinPath(const std::string& parent, std::string_view name) {
  return parent.empty() ? std::string(name) : parent + "/" + std::string(name);
}

}  // namespace

void SetDocumentAssetLocator(DocumentAssetLocator locator) { Locator() = std::move(locator); }

// One document (scene or template) while it is being built: where its messages point, and its roots.
class BuildContext final : public FieldContext {
 public:
  BuildContext(const Document& document, std::shared_ptr<const Document> keep_alive)
      : location_(document.Location()), bundle_(document.Bundle()), keep_alive_(std::move(keep_alive)) {}

  // The index is dropped and rebuilt at the next lookup, so a path that was looked up early does
  // not hide a root added later.
  void AddRoot(GameObject* root) {
    roots_.push_back({root->Name(), root});
    paths_.clear();
  }

  // Puts the document and the current places before the message, outermost place first: with two
  // places on the stack the line reads "location: object, component: message".
  void Error(std::string_view message) override {
    std::string line = location_ + ": ";
    for (size_t i = 0; i < places_.size(); ++i) line += (i ? ", " : "") + places_[i].Text();
    line += (places_.empty() ? "" : ": ") + std::string(message);
    Log::Error(line);
  }
  void PushPlace(DocPlace place) override { places_.push_back(place); }
  void PopPlace() override { places_.pop_back(); }

  GameObject* FindObject(std::string_view path) override {
    if (paths_.empty()) IndexPaths();
    if (auto it = paths_.find(path); it != paths_.end()) return it->second;
    Error("no object at path \"" + std::string(path) + "\"");
    return nullptr;
  }

  std::shared_ptr<Asset> FindAsset(const AssetKind& kind, std::string_view path) override {
    auto asset = Locate(kind, path, bundle_.get());
    if (!asset) Error(std::string(kind.name) + " \"" + std::string(path) + "\" not found");
    return asset;
  }

  void ReadEvents(DocValue value, EventList& out) override {
    if (!value.IsArray()) {
      Error("expected a list of bindings, found " + value.Brief());
      return;
    }
    // Reached only for a list: a value of another kind is reported above and leaves the existing
    // bindings alone.
    out.Clear();
    for (size_t i = 0; i < value.Size(); ++i) {
      PushPlace({DocPlace::Kind::Binding, {}, i});
      ReadBinding(value.At(i), out);
      PopPlace();
    }
  }

 private:
  // Reads one binding and adds it to out. A fault is reported and drops this binding only; the
  // ones after it are still read.
  void ReadBinding(DocValue v, EventList& out) {
    if (!v.IsObject()) {
      Error("expected a binding object, found " + v.Brief());
      return;
    }
    BindingEntry entry;
    FieldReader reader(*this, v);
    // The argument has no fixed type, so it is let through here and read by ReadArgument.
    reader.Allow({"argument"});
    entry.Describe(reader);
    reader.ReportUnknownFields();
    GameObject* target = FindObject(entry.target);
    if (!target) return;
    EventArgument argument;
    // A missing argument leaves the default EventArgument; one that cannot be read drops the
    // binding.
    if (auto a = v.Member("argument"); a && !ReadArgument(*a, argument)) return;
    std::string error;
    // Without a component name the method is one of the object itself.
    if (entry.component.empty()) {
      error = out.Bind(*target, entry.method, std::move(argument));
    } else if (const ComponentType* type = ComponentRegistry::Shared().Find(entry.component); !type) {
      error = "unknown component type \"" + entry.component + "\"";
    } else {
      Component* component = nullptr;
      // The first component of exactly the registered type is taken. Comparing type_index values
      // rather than names lets an alias in the document work too.
      for (Component* c : target->AllComponents())
        if (!component && std::type_index(typeid(*c)) == type->type) component = c;
      error = component ? out.Bind(*component, *type, entry.method, std::move(argument))
                        : "object \"" + entry.target + "\" has no " + type->name;
    }
    if (!error.empty()) Error(error);
  }

  bool ReadArgument(DocValue a, EventArgument& out) {
    if (a.IsBool()) {
      out = a.AsBool();
    } else if (a.IsInteger()) {
      // Tested before the general number case, so 2 arrives as an int and 2.5 as a float. Integers
      // beyond the range of int are clamped: 3000000000 becomes 2147483647.
      out = static_cast<int>(std::clamp<int64_t>(a.AsInteger(), INT32_MIN, INT32_MAX));
    } else if (a.IsNumber()) {
      out = static_cast<float>(a.AsNumber());
    } else if (a.IsString()) {
      out = std::string(a.AsString());
    } else if (auto path = a.Member("object"); a.IsObject() && a.Size() == 1 && path && path->IsString()) {
      // The path is resolved in this document's context, like the binding's target.
      GameObject* o = FindObject(path->AsString());
      if (!o) return false;
      out = o->SelfHandle();
    } else {
      Error("expected an argument (bool, number, text or {\"object\": path}), found " + a.Brief());
      return false;
    }
    return true;
  }

  // Every path a reference can name, made once the objects exist (fields are read after all are built). Roots
  // of one name are tried in order; below a root, a path follows the first child of each name.
  void IndexPaths() {
    for (const auto& [name, root] : roots_) {
      // try_emplace keeps the first entry for a path. With two roots named "A", "A" is the first
      // one, but "A/x" is found in the second if the first has no child "x".
      paths_.try_emplace(name, root);
      IndexChildren(*root, name);
    }
  }
  void IndexChildren(const GameObject& object, const std::string& path) {
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < object.ChildCount(); ++i) {
      GameObject* child = object.GetChild(i);
      if (!seen.insert(child->Name()).second) continue;  // a later sibling of the same name is never reached
      const std::string child_path = path + "/" + child->Name();
      if (!child->Name().empty()) paths_.try_emplace(child_path, child);  // "A/" names no child
      IndexChildren(*child, child_path);
    }
  }

  // Transparent hashing lets FindObject search with a string_view without building a std::string.
  struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
  };

  std::string location_;
  std::shared_ptr<AssetBundle> bundle_;
  std::shared_ptr<const Document> keep_alive_;              // templates, whose nodes the pending fields point into
  std::vector<std::pair<std::string, GameObject*>> roots_;  // named as in the document
  std::unordered_map<std::string, GameObject*, PathHash, std::equal_to<>> paths_;
  std::vector<DocPlace> places_;
};

// Builds one document instance: objects and components first, then every field.
class DocumentBuild {
 public:
  // One instance serves one build. The scene is held by reference and receives every object
  // created, those of nested templates included.
  explicit DocumentBuild(Scene& scene) : scene_(scene) {}
  static GameObject* Instantiate(const ObjectTemplate& object_template, GameObject* parent, Placement placement,
                                 const Vec3* world_position, const Quat* world_rotation);

  // Each context is allocated on its own, because pending entries and callers up the recursion
  // keep references to contexts while nested templates add more.
  BuildContext& NewContext(const Document& document, std::shared_ptr<const Document> keep_alive = nullptr) {
    contexts_.push_back(std::make_unique<BuildContext>(document, std::move(keep_alive)));
    return *contexts_.back();
  }

  // Creates the object of one node and, recursively, its children; component fields are only
  // queued. Returns null, after reporting, when the node gives no object, and the caller goes on
  // with the next sibling.
  GameObject* CreateObject(BuildContext& ctx, const Json& node, GameObject* parent, const std::string& parent_path) {
    if (!node.is_object()) {
      ctx.Error("expected an object, found " + DocValue(&node).Brief());
      return nullptr;
    }
    if (node.contains("template")) return CreateInstance(ctx, node, parent, parent_path);
    const auto name_it = node.find("name");
    // Used for messages, not for lookups. A missing name falls back to the same default as
    // ObjectHeader, so a nameless child of "Root" is reported as "Root/GameObject".
    const std::string path =
        JoinPath(parent_path, name_it != node.end() && name_it->is_string() ? name_it->get_ref<const std::string&>()
                                                                            : std::string("GameObject"));
    ctx.PushPlace({DocPlace::Kind::Object, path});
    ObjectHeader header;
    FieldReader reader(ctx, DocValue(&node));
    // These members are handled further down; without this they would be reported as unknown.
    reader.Allow({"rect", "components", "children"});
    header.Describe(reader);
    reader.ReportUnknownFields();

    GameObject* object = scene_.CreateObject(header.name);
    // Parented before the header is applied, since the header holds local position, rotation and
    // scale.
    if (parent) object->SetParent(parent, false);
    header.ApplyTo(*object);
    // Comes before the components, so the rect component is the first one the document adds to the
    // object.
    if (auto rect = node.find("rect"); rect != node.end()) AddRect(ctx, *object, *rect, path);
    if (auto components = node.find("components"); components != node.end()) {
      if (!components->is_array()) ctx.Error("expected a list of components, found " + DocValue(&*components).Brief());
      else
        for (const Json& entry : *components) AddComponent(ctx, *object, entry, path);
    }
    const auto children = node.find("children");
    const bool has_children = children != node.end() && children->is_array();
    if (children != node.end() && !has_children)
      ctx.Error("expected a list of children, found " + DocValue(&*children).Brief());
    ctx.PopPlace();  // children name their own place
    // A child that is not an object is reported by the call itself and does not stop its siblings.
    if (has_children)
      for (const Json& child : *children) CreateObject(ctx, child, object, path);
    return object;
  }

  // The second phase: reads the fields of every queued component, nested templates included, and
  // then runs their built hooks. It must come after all roots are added to their contexts, or
  // references would find no object.
  void ApplyFields() {
    std::vector<Handle<Component>> built;
    built.reserve(pending_.size());
    for (const Pending& p : pending_) {
      built.push_back(p.component->SelfHandle());
      // The entry brings its own context, so a component from a template reports and looks up
      // paths within that template.
      p.context->PushPlace({DocPlace::Kind::Object, p.object_path});
      p.context->PushPlace({DocPlace::Kind::Component, p.type->name});
      FieldReader reader(*p.context, DocValue(p.fields));
      p.type->read_fields(*p.component, reader);
      reader.ReportUnknownFields();
      p.context->PopPlace();
      p.context->PopPlace();
      // Disabled once its fields have been read, so the document's flag has the last word over
      // what reading them did.
      if (!p.enabled) p.component->SetEnabled(false);
    }
    pending_.clear();
    // A separate loop, so that each OnBuilt finds the fields of all components read, not just its
    // own. The handles skip a component that an earlier hook destroyed.
    for (const Handle<Component>& c : built)
      if (c) Lifecycle::Built(*c.Get());
  }

 private:
  // A created component whose fields are still to be read. The pointers are not owning: fields
  // points into the document's JSON, which must stay loaded until ApplyFields is done, and context
  // belongs to the same DocumentBuild.
  struct Pending {
    Component* component;
    const ComponentType* type;
    const Json* fields;  // nullptr: none
    BuildContext* context;
    std::string object_path;
    bool enabled;
  };

  void AddRect(BuildContext& ctx, GameObject& object, const Json& rect, const std::string& path) {
    const ComponentType* type = ComponentRegistry::Shared().RectType();
    if (!type) {
      ctx.Error("\"rect\" given, but no rect type is registered");
      return;
    }
    if (!rect.is_object()) {
      ctx.Error("expected a rect object, found " + DocValue(&rect).Brief());
      return;
    }
    // A rect has no enabled flag in the document, so it always counts as enabled.
    pending_.push_back({object.AddComponent(type->create()), type, &rect, &ctx, path, true});
  }

  void AddComponent(BuildContext& ctx, GameObject& object, const Json& entry_node, const std::string& path) {
    if (!entry_node.is_object()) {
      ctx.Error("expected a component object, found " + DocValue(&entry_node).Brief());
      return;
    }
    ComponentEntry entry;
    FieldReader reader(ctx, DocValue(&entry_node));
    reader.Allow({"fields"});
    entry.Describe(reader);
    reader.ReportUnknownFields();
    const ComponentType* type = ComponentRegistry::Shared().Find(entry.type);
    // Only this component is dropped; the object and its other components are still built.
    if (!type) {
      ctx.Error("unknown component type \"" + entry.type + "\"");
      return;
    }
    // Stays null when fields are missing or not an object. The component is added all the same and
    // keeps the defaults of its class.
    const Json* fields = nullptr;
    if (auto it = entry_node.find("fields"); it != entry_node.end()) {
      if (it->is_object()) fields = &*it;
      else ctx.Error("component \"" + entry.type + "\": expected an object of fields, found " + DocValue(&*it).Brief());
    }
    pending_.push_back({object.AddComponent(type->create()), type, fields, &ctx, path, entry.enabled});
  }

  // Builds a node that names a template instead of describing an object. The place pushed here
  // belongs to the outer document, so a missing or unloaded template is reported where it is used.
  GameObject* CreateInstance(BuildContext& ctx, const Json& node, GameObject* parent, const std::string& parent_path) {
    const Json& template_path = node.at("template");
    const auto name_it = node.find("name");
    // Without a name in the node, "(template)" stands in for it in messages; the object itself
    // keeps the name its template gives it.
    const std::string path = JoinPath(
        parent_path, name_it != node.end() && name_it->is_string() ? name_it->get<std::string>() : "(template)");
    ctx.PushPlace({DocPlace::Kind::Object, path});
    GameObject* root = nullptr;
    if (!template_path.is_string()) {
      ctx.Error("expected a template path, found " + DocValue(&template_path).Brief());
    } else if (auto found = std::dynamic_pointer_cast<ObjectTemplate>(
                   ctx.FindAsset(ObjectTemplate::Kind(), template_path.get_ref<const std::string&>()))) {
      root = BuildInstance(ctx, std::move(found), node, parent);
    }
    ctx.PopPlace();
    return root;
  }

  // Builds the template's root under parent, then lays the node's own header members over it.
  GameObject* BuildInstance(BuildContext& ctx, std::shared_ptr<const ObjectTemplate> found, const Json& node,
                            GameObject* parent) {
    // The stack holds the templates being built at this moment, so it catches cycles: in a scene
    // that uses A, where A uses B and B uses A, the second A is refused. Using one template twice
    // side by side is fine, because it is popped in between.
    if (std::find(template_stack_.begin(), template_stack_.end(), found.get()) != template_stack_.end()) {
      ctx.Error("template \"" + found->Location() + "\" instantiates itself");
      return nullptr;
    }
    if (!found->data_) {
      ctx.Error("template \"" + found->Location() + "\" is unloaded");
      return nullptr;
    }
    template_stack_.push_back(found.get());
    const Json& root_node = found->data_->Objects().at(0);
    // A context of its own makes paths in the template's fields resolve inside this instance and
    // errors name the template. It also holds the template, since queued fields point into its
    // JSON until ApplyFields.
    BuildContext& inner = NewContext(*found, found);
    GameObject* root = CreateObject(inner, root_node, parent, "");
    template_stack_.pop_back();
    if (!root) return nullptr;
    // Registered before the node's header can rename the root, so the template's own references
    // keep working: if the root \"Enemy\" is renamed \"Boss\" by the node, \"Enemy/Gun\" still
    // resolves inside the template.
    inner.AddRoot(root);
    ObjectHeader header;
    // Starting from the built root, a node that gives just a position keeps the template's name,
    // tag, active state, rotation and scale.
    header.ReadFrom(*root);
    FieldReader reader(ctx, DocValue(&node));
    // An instance can override header members only; "components" or "children" next to "template"
    // are reported as unknown.
    reader.Allow({"template"});
    header.Describe(reader);
    reader.ReportUnknownFields();
    header.ApplyTo(*root);
    return root;
  }

  Scene& scene_;
  std::vector<std::unique_ptr<BuildContext>> contexts_;
  std::vector<Pending> pending_;
  std::vector<const Document*> template_stack_;
};

// ---- Documents ----

namespace {

// Building walks documents recursively; a deeper one (only a damaged or hostile file) is refused when parsed.
constexpr size_t kMaxDepth = 256;

// Uses a stack of its own instead of recursion, so that measuring a very deep document cannot
// exhaust the call stack. Scalars count as a level too: {"objects": [{"name": "A"}]} has depth 4.
size_t Depth(const Json& root) {
  size_t deepest = 0;
  std::vector<std::pair<const Json*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    // One level too many settles the answer, so the rest is not visited; the result is then 257,
    // not the true depth.
    if (depth > kMaxDepth) break;
    if (node->is_structured())
      for (const Json& child : *node) stack.push_back({&child, depth + 1});
  }
  return deepest;
}

// Returns the checked data, or null with the reason in error. What passes has an "objects" list
// and nothing else at the top; the objects themselves are checked during building.
std::shared_ptr<const DocumentData> ParseData(const AssetSource& source, bool single_root, std::string& error) {
  TextAsset text(source.name, source.bytes);
  auto data = std::make_shared<DocumentData>();
  try {
    data->root = Json::parse(text.Text());
  } catch (const Json::exception& e) {
    error = std::string("not JSON: ") + e.what();
    return nullptr;
  }
  // Must come before the data is handed out, because CollectTemplates and CreateObject recurse
  // once per level or more.
  if (Depth(data->root) > kMaxDepth) {
    error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return nullptr;
  }
  // contains() is asked first because operator[] on a non-const object would insert a missing
  // member as null.
  if (!data->root.is_object() || !data->root.contains("objects") || !data->root["objects"].is_array()) {
    error = "no \"objects\" list at the top";
    return nullptr;
  }
  for (auto it = data->root.begin(); it != data->root.end(); ++it)
    if (it.key() != "objects") {
      error = "unknown member \"" + it.key() + "\" at the top";
      return nullptr;
    }
  // Instantiate, BuildInstance and Part read object 0 without looking at the size.
  if (single_root && data->root["objects"].size() != 1) {
    error = "a template holds exactly one object, not " + std::to_string(data->root["objects"].size());
    return nullptr;
  }
  return data;
}

// Gathers every text member named "template" at any depth, component fields included, not just
// those of object nodes. Repeated paths stay in the list.
void CollectTemplates(const Json& node, std::vector<std::string>& out) {
  if (node.is_object()) {
    if (auto it = node.find("template"); it != node.end() && it->is_string()) out.push_back(it->get<std::string>());
    for (const auto& [key, value] : node.items()) CollectTemplates(value, out);
  } else if (node.is_array()) {
    for (const Json& element : node) CollectTemplates(element, out);
  }
}

void PreloadTemplates(const Document& document, const DocumentData* data, std::vector<const Document*>& seen) {
  if (!data || std::find(seen.begin(), seen.end(), &document) != seen.end()) return;
  seen.push_back(&document);
  std::vector<std::string> paths;
  CollectTemplates(data->root, paths);
  const auto bundle = document.Bundle();
  for (const std::string& path : paths)
    if (auto t = std::dynamic_pointer_cast<ObjectTemplate>(Locate(ObjectTemplate::Kind(), path, bundle.get())))
      t->Preload();
}

}  // namespace

Document::Document(std::string name, std::string location, std::weak_ptr<AssetBundle> bundle,
                   std::shared_ptr<const DocumentData> data)
    : Asset(std::move(name)), location_(std::move(location)), bundle_(std::move(bundle)), data_(std::move(data)) {}

Document::~Document() = default;

// Drops this document's hold on its JSON. Building from it afterwards logs an error and creates
// nothing; templates made earlier by Part hold their own copy and are not affected.
void Document::ReleaseData() { data_.reset(); }

void Document::Preload() const {
  std::vector<const Document*> seen;
  PreloadTemplates(*this, data_.get(), seen);
}

namespace {

// Each document class D gets one static kind, made by the first call; the arguments of later calls
// are ignored. The reference therefore stays valid and can serve as the identity of the kind.
template <typename D>
const AssetKind& DocumentKind(std::string_view name, std::string_view suffix) {
  static const AssetKind kind{name, {suffix}, [](AssetSource source, std::string& error) {
                                return std::static_pointer_cast<Asset>(D::Parse(std::move(source), error));
                              }};
  return kind;
}

}  // namespace

const AssetKind& SceneDocument::Kind() { return DocumentKind<SceneDocument>("scene document", ".scene.json"); }

std::shared_ptr<SceneDocument> SceneDocument::Parse(AssetSource source, std::string& error) {
  auto data = ParseData(source, false, error);
  if (!data) return nullptr;
  return std::shared_ptr<SceneDocument>(
      new SceneDocument(std::move(source.name), std::move(source.location), source.bundle, std::move(data)));
}

void SceneDocument::Build(Scene& scene) const {
  if (!data_) {
    Log::Error(location_ + ": unloaded; nothing built");
    return;
  }
  // Declared before build, so it is destroyed after it. The batch thus spans both phases, as the
  // order in component.h needs: OnBuilt before the creation hooks, and those after every object
  // exists.
  Engine::ConstructionBatch batch(scene.engine());
  DocumentBuild build(scene);
  // Passes no keep_alive, so the caller has to keep this document alive during the call.
  BuildContext& ctx = build.NewContext(*this);
  for (const Json& node : data_->Objects())
    if (GameObject* root = build.CreateObject(ctx, node, nullptr, "")) ctx.AddRoot(root);
  build.ApplyFields();
}

const AssetKind& ObjectTemplate::Kind() { return DocumentKind<ObjectTemplate>("object template", ".prefab"); }

std::shared_ptr<ObjectTemplate> ObjectTemplate::Parse(AssetSource source, std::string& error) {
  auto data = ParseData(source, true, error);
  if (!data) return nullptr;
  return std::shared_ptr<ObjectTemplate>(
      new ObjectTemplate(std::move(source.name), std::move(source.location), source.bundle, std::move(data)));
}

// Makes a template of one object inside this one, found by child names from the root. The root's
// own name is not part of the path, and an empty path gives the root. Returns null when a step
// finds no child.
std::shared_ptr<ObjectTemplate> ObjectTemplate::Part(std::string_view path) const {
  if (!data_) return nullptr;
  const Json* node = &data_->Objects().at(0);
  for (size_t start = 0; start < path.size();) {
    // Without a further slash, find gives npos and min turns it into the end. For "Body/Arm" the
    // names are 0 to 4, "Body", then 5 to 8, "Arm"; start becomes 9 and the loop ends.
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, slash - start);
    start = slash + 1;
    const auto children = node->find("children");
    if (children == node->end() || !children->is_array()) return nullptr;
    const Json* next = nullptr;
    // The first child of a name wins, as in path lookups, and a child without a name goes by the
    // default "GameObject".
    for (const Json& child : *children)
      if (child.is_object() && child.value("name", std::string("GameObject")) == name) {
        next = &child;
        break;
      }
    if (!next) return nullptr;
    node = next;
  }
  // Such a node only refers to another template and holds no object of its own to take out.
  if (node->contains("template")) return nullptr;
  auto data = std::make_shared<DocumentData>();
  // The node is copied, so the part does not depend on this document's data.
  data->root = Json{{"objects", Json::array({*node})}};
  // The path is added to name and location, so messages about the part show where it came from.
  const std::string part = path.empty() ? std::string() : "/" + std::string(path);
  return std::shared_ptr<ObjectTemplate>(new ObjectTemplate(Name() + part, location_ + part, bundle_, std::move(data)));
}

// Both public overloads end here. The order matters: create, register the root, parent, place, and
// read fields last. Returns null, after logging, when no engine runs or the template is unloaded.
GameObject* DocumentBuild::Instantiate(const ObjectTemplate& object_template, GameObject* parent, Placement placement,
                                       const Vec3* world_position, const Quat* world_rotation) {
  Engine* engine = parent ? &parent->engine() : Engine::Current();
  if (!engine) {
    Log::Error(object_template.Location() + ": not instantiated: no engine is running");
    return nullptr;
  }
  if (!object_template.data_) {
    Log::Error(object_template.Location() + ": not instantiated: unloaded");
    return nullptr;
  }
  // A parent that belongs to a scene decides the scene; otherwise the object goes to the active
  // one.
  Scene& scene = parent && parent->GetScene() ? *parent->GetScene() : engine->ActiveScene();
  Engine::ConstructionBatch batch(*engine);
  DocumentBuild build(scene);
  BuildContext& ctx = build.NewContext(object_template);
  // Built without a parent, so that the template's transform is first a world transform, which
  // KeepWorld can then preserve.
  GameObject* root = build.CreateObject(ctx, object_template.data_->Objects().at(0), nullptr, "");
  if (!root) return nullptr;
  ctx.AddRoot(root);
  // With a template position of (1, 0, 0) and an unrotated, unscaled parent at (10, 0, 0),
  // KeepWorld leaves the object at world x = 1, KeepLocal puts it at 11, and Reset, below, at 10.
  if (parent) root->SetParent(parent, placement == Placement::KeepWorld);
  if (placement == Placement::Reset) {
    root->SetLocalPosition({});
    root->SetLocalEulerAngles({});
    root->SetLocalScale(Vec3::One());
  }
  // Set after parenting, so that the given world values hold whatever the parent's transform is.
  if (world_position) root->SetPosition(*world_position);
  if (world_rotation) root->SetRotation(*world_rotation);
  build.ApplyFields();
  return root;
}

GameObject* Instantiate(const ObjectTemplate& object_template, GameObject* parent, Placement placement) {
  return DocumentBuild::Instantiate(object_template, parent, placement, nullptr, nullptr);
}

GameObject* Instantiate(const ObjectTemplate& object_template, Vec3 world_position, Quat world_rotation,
                        GameObject* parent) {
  // The pointers lead to this function's own parameters, which outlive the call.
  return DocumentBuild::Instantiate(object_template, parent, Placement::KeepLocal, &world_position, &world_rotation);
}

// Searches the open bundles in order and returns the first match, with the bundle that holds it
// and the full entry name; an empty result means there is none.
BundleScene FindBundleScene(std::string_view scene_name) {
  const AssetKind& kind = SceneDocument::Kind();
  for (auto& bundle : AssetBundle::OpenBundles())
    for (const std::string& entry : bundle->Names()) {
      // An empty suffix means that the entry is not a scene document.
      const std::string_view suffix = kind.SuffixOf(entry);
      if (suffix.empty()) continue;
      const size_t slash = entry.rfind('/');
      // Only the file name is compared, without folders or suffix and ignoring ASCII case:
      // "levels/Intro.scene.json" is found as "intro".
      const std::string_view file = std::string_view(entry).substr(slash == std::string::npos ? 0 : slash + 1);
      if (text::EqualsIgnoreCaseAscii(file.substr(0, file.size() - suffix.size()), scene_name)) return {bundle, entry};
    }
  return {};
}

}  // namespace platform
