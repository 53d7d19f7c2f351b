#pragma once
// Reading component fields from a scene document through their Describe visitor (platform/core/describe.h).
// Used by the document builder and by ComponentRegistry::Register; not called directly by components.
//
// Field kinds and their document form:
//   bool                     true / false
//   integers                 whole numbers within the type's range
//   float, double            numbers
//   std::string              text
//   Vec2, Vec3, Color        [x, y], [x, y] or [x, y, z], [r, g, b] or [r, g, b, a]
//   named enums (EnumNames)  the enumerator's name as text
//   Handle<GameObject>       path of an object in the same document ("Canvas/Panel"); null or "" for none
//   Handle<T>, T a component the first T on the object at that path
//   std::shared_ptr<T>, T an asset kind (Sprite, Texture, AudioClip, TextAsset, ObjectTemplate)
//                            resource path ("Pictures/star.png"); null or "" for none
//   EventList                list of bindings (see document.h)
//   std::vector<T>           list of any of these; elements that do not read are left out
//   std::map<std::string, T> object whose members are values of T; members that do not read are left out
//   std::optional<T>         a value of T; null for none
//   records with Describe    object of the record's fields
//   std::shared_ptr<R>, std::shared_ptr<const R>, R a record (not an asset kind)
//                            the record, read into a new object the field holds; null for none
//   events taking bindings   list of bindings handed to the event's AddPersistentCalls (UI events)
// A value of the wrong kind is reported and the field keeps its value; members that name no field are reported.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/scene/event_list.h"
#include "platform/scene/game_object.h"

namespace platform {

// A read-only view of one JSON value of a parsed document; valid while the document lives. The default view is
// null.
class DocValue {
 public:
  DocValue() = default;
  explicit DocValue(const void* node) : node_(node) {}

  bool IsNull() const;
  bool IsBool() const;
  bool IsInteger() const;
  bool IsNumber() const;
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;
  bool AsBool() const;
  int64_t AsInteger() const;
  double AsNumber() const;
  std::string_view AsString() const;
  size_t Size() const;  // elements of an array, members of an object
  DocValue At(size_t index) const;
  std::optional<DocValue> Member(std::string_view name) const;
  // Views into the document: valid while it lives.
  std::vector<std::string_view> MemberNames() const;
  // A short form of the value for messages: the text of a number or string, else its kind.
  std::string Brief() const;

 private:
  const void* node_ = nullptr;
};

// Where a message points inside a document: an object by path, a component by type, a field or member by name, a
// list element or a binding by index. The name is viewed, not copied: it outlives the place (the document's own
// texts, the described field names, the paths of the build). Made into text only for an error line.
struct DocPlace {
  enum class Kind { Object, Component, Field, Member, Element, Binding };
  Kind kind;
  std::string_view name;
  size_t index = 0;
  std::string Text() const;  // object "Canvas/Panel", component "Image", field "speed", [2], binding 0, ...
};

// What the reader needs from the document being built.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // One error line naming the document and the current place, followed by message.
  virtual void Error(std::string_view message) = 0;
  virtual void PushPlace(DocPlace place) = 0;
  virtual void PopPlace() = 0;
  // The object at a path of the same document, or nullptr after an error line.
  virtual GameObject* FindObject(std::string_view path) = 0;
  // The asset at a resource path, or nullptr after an error line.
  virtual std::shared_ptr<Asset> FindAsset(const AssetKind& kind, std::string_view path) = 0;
  virtual void ReadEvents(DocValue value, EventList& out) = 0;
};

namespace detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsTextMap : std::false_type {};
template <typename T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};
template <typename T>
struct HandleTarget {};
template <typename T>
struct HandleTarget<Handle<T>> {
  using type = T;
};
template <typename T>
struct SharedTarget {};
template <typename T>
struct SharedTarget<std::shared_ptr<T>> {
  using type = T;
};
template <typename T>
concept ComponentHandle = requires {
  typename HandleTarget<T>::type;
}
&&std::is_base_of_v<Component, typename HandleTarget<T>::type>;
template <typename T>
concept AssetPointer = requires {
  typename SharedTarget<T>::type;
}
&&AssetType<typename SharedTarget<T>::type>;
template <typename T>
struct SharedRecord : std::false_type {};
template <typename R>
struct SharedRecord<std::shared_ptr<const R>> : std::bool_constant<!AssetType<R>> {
  using type = R;
};
template <typename R>
struct SharedRecord<std::shared_ptr<R>> : std::bool_constant<!AssetType<R>> {
  using type = R;
};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// An event whose scene-bound listeners documents give as a list of bindings.
template <typename T>
concept TakesPersistentCalls = requires(T& event, EventList calls) {
  event.AddPersistentCalls(std::move(calls));
};

class FieldReader {
 public:
  FieldReader(FieldContext& context, DocValue object) : context_(context), object_(object) { described_.reserve(8); }
  // Members that are not fields but are read by the caller.
  void Allow(std::vector<std::string_view> names) { described_.insert(described_.end(), names.begin(), names.end()); }

  template <typename T>
  void Field(std::string_view name, T& value) {
    described_.push_back(name);
    std::optional<DocValue> member = object_.Member(name);
    if (!member) return;
    context_.PushPlace({DocPlace::Kind::Field, name});
    Read(*member, value);
    context_.PopPlace();
  }
  // Reports each member of the object that no Field or Allow named.
  void ReportUnknownFields();

  template <typename T>
  bool Read(DocValue v, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.IsBool()) return Wrong(v, "true or false");
      out = v.AsBool();
    } else if constexpr (std::is_integral_v<T>) {
      if (!v.IsInteger()) return Wrong(v, "a whole number");
      const int64_t i = v.AsInteger();
      if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
        return Wrong(v, "a whole number in range");
      out = static_cast<T>(i);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!v.IsNumber()) return Wrong(v, "a number");
      out = static_cast<T>(v.AsNumber());
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!v.IsString()) return Wrong(v, "a text");
      out = std::string(v.AsString());
    } else if constexpr (std::is_same_v<T, Vec2>) {
      float f[2] = {};
      if (!Floats(v, f, 2, 2, "[x, y]")) return false;
      out = {f[0], f[1]};
    } else if constexpr (std::is_same_v<T, Vec3>) {
      float f[3] = {};
      if (!Floats(v, f, 2, 3, "[x, y, z]")) return false;
      out = {f[0], f[1], f[2]};
    } else if constexpr (std::is_same_v<T, Color>) {
      float f[4] = {0, 0, 0, 1};
      if (!Floats(v, f, 3, 4, "[r, g, b, a]")) return false;
      out = {f[0], f[1], f[2], f[3]};
    } else if constexpr (NamedEnum<T>) {
      if (!v.IsString()) return Wrong(v, "the name of a value");
      auto e = EnumFromName<T>(v.AsString());
      if (!e) return Wrong(v, "the name of a value");
      out = *e;
    } else if constexpr (std::is_same_v<T, Handle<GameObject>>) {
      GameObject* o = nullptr;
      if (!Object(v, o)) return false;
      out = o ? o->SelfHandle() : Handle<GameObject>();
    } else if constexpr (detail::ComponentHandle<T>) {
      using C = typename detail::HandleTarget<T>::type;
      GameObject* o = nullptr;
      if (!Object(v, o)) return false;
      if (!o) {
        out = nullptr;
        return true;
      }
      C* c = o->GetComponent<C>();
      if (!c) {
        context_.Error("object \"" + std::string(v.AsString()) + "\" has no component of the field's type");
        return false;
      }
      out = c->template HandleAs<C>();
    } else if constexpr (detail::AssetPointer<T>) {
      using A = typename detail::SharedTarget<T>::type;
      if (v.IsNull() || (v.IsString() && v.AsString().empty())) {
        out = nullptr;
        return true;
      }
      if (!v.IsString()) return Wrong(v, "a resource path");
      auto asset = std::dynamic_pointer_cast<A>(context_.FindAsset(A::Kind(), v.AsString()));
      if (!asset) return false;
      out = std::move(asset);
    } else if constexpr (detail::SharedRecord<T>::value) {
      if (v.IsNull()) {
        out = nullptr;
        return true;
      }
      auto record = std::make_shared<typename detail::SharedRecord<T>::type>();
      if (!Read(v, *record)) return false;
      out = std::move(record);
    } else if constexpr (detail::IsOptional<T>::value) {
      if (v.IsNull()) {
        out.reset();
        return true;
      }
      typename T::value_type value{};
      if (!Read(v, value)) return false;
      out = std::move(value);
    } else if constexpr (std::is_same_v<T, EventList>) {
      context_.ReadEvents(v, out);
    } else if constexpr (TakesPersistentCalls<T>) {
      EventList calls;
      context_.ReadEvents(v, calls);
      out.AddPersistentCalls(std::move(calls));
    } else if constexpr (detail::IsVector<T>::value) {
      if (!v.IsArray()) return Wrong(v, "a list");
      T list;
      for (size_t i = 0; i < v.Size(); ++i) {
        typename T::value_type element{};
        context_.PushPlace({DocPlace::Kind::Element, {}, i});
        if (Read(v.At(i), element)) list.push_back(std::move(element));
        context_.PopPlace();
      }
      out = std::move(list);
    } else if constexpr (detail::IsTextMap<T>::value) {
      if (!v.IsObject()) return Wrong(v, "an object");
      T map;
      for (const std::string_view name : v.MemberNames()) {
        typename T::mapped_type value{};
        context_.PushPlace({DocPlace::Kind::Member, name});
        if (Read(*v.Member(name), value)) map.emplace(std::string(name), std::move(value));
        context_.PopPlace();
      }
      out = std::move(map);
    } else if constexpr (DescribableWith<T, FieldReader>) {
      if (!v.IsObject()) return Wrong(v, "a record");
      FieldReader nested(context_, v);
      out.Describe(nested);
      nested.ReportUnknownFields();
    } else {
      static_assert(!sizeof(T), "a field of a kind that scene documents do not hold");
    }
    return true;
  }

 private:
  bool Wrong(DocValue v, std::string_view wanted);
  bool Floats(DocValue v, float* out, size_t min_count, size_t max_count, std::string_view form);
  // o is nullptr for null or "".
  bool Object(DocValue v, GameObject*& o);

  FieldContext& context_;
  DocValue object_;
  std::vector<std::string_view> described_;
};

}  // namespace platform
