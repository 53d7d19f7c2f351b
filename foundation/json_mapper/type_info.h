#pragma once
// Run-time descriptions of C++ types, which the JSON object mapper and its entries select by and walk. One
// description per type, made on first use of TypeOf<T>() and kept for the run; compare descriptions by address.
//
// What a description gives:
//   - the full name, for failure messages ("int32", "list<string>", "map<string,int32>", "ns::Record");
//   - the generic definition and its type arguments (list, set, map, pair, tuple, nullable);
//   - an enumeration's values with their names (through platform::EnumNames), integer and floating access;
//   - the interfaces, asked in this fixed order: a map (key and value types), a collection (element type);
//   - a record's data members in declaration order, listed by its Describe member template on an instance;
//   - whether it is an anonymous record (a request body type declaring `static constexpr bool kAnonymousRecord
//     = true`);
//   - resetting an instance to its default value.
//
// Kinds of C++ type and what stands for them: std::vector<E> is a list (and std::vector<std::uint8_t>, `Bytes`, a
// byte array), OrderedSet<E> a set, OrderedMap<K, V> a map that is also a collection of std::pair<K, V>,
// std::pair<K, V> a pair, Tuple<T...> a tuple, std::optional<T> a nullable T. A type with a Describe member template
// is a record; any other type is described by its name alone and has no members.
//
// Thread-safety: descriptions are immutable once made; TypeOf may be called from any thread.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/json_mapper/function_ref.h"
#include "foundation/json_mapper/json_exception.h"
#include "foundation/json_mapper/ordered_map.h"
#include "foundation/json_mapper/tuple.h"
#include "platform/core/describe.h"

namespace JsonMapper_1_0 {

using Bytes = std::vector<std::uint8_t>;

struct TypeInfo;
template <typename T>
const TypeInfo& TypeOf();

// One data member of one record instance.
struct MemberRef {
  std::string_view name;
  const TypeInfo* type;
  void* value;    // the member itself, on the instance walked
  bool writable;  // false for a const member, which a read cannot store into
};
using MemberVisit = FunctionRef<void(const MemberRef&)>;

enum class GenericDefinition { None, List, Set, Map, Pair, Tuple, Nullable };

struct EnumDescription {
  std::vector<std::pair<std::int64_t, std::string_view>> names;  // empty for an enumeration without EnumNames
  std::int64_t (*get)(const void* value);
  void (*set)(void* value, std::int64_t number);
};

// The 16-, 32- and 64-bit signed integers.
struct IntegerDescription {
  std::int64_t min;
  std::int64_t max;
  std::int64_t (*get)(const void* value);
  void (*set)(void* value, std::int64_t number);  // number within [min, max]
};

// The 32- and 64-bit floating types.
struct FloatingDescription {
  double (*get)(const void* value);
  void (*set)(void* value, double number);  // rounds to the nearest finite value of the type
};

struct CollectionInterface {
  const TypeInfo* element;
  void (*for_each)(const void* collection, FunctionRef<void(const void* element)> visit);
  // Adds one element that `fill` reads in place. A set drops a repeat; a map refuses a key it holds already.
  void (*add)(void* collection, FunctionRef<void(void* element)> fill);
};

struct MapInterface {
  const TypeInfo* key;
  const TypeInfo* value;
  void (*for_each)(const void* map, FunctionRef<void(const void* key, const void* value)> visit);
  // A new default value under `key` (of the key type), at the end; JsonException when the key is present already.
  void* (*add)(void* map, const void* key);
};

struct NullableInterface {
  const void* (*get)(const void* nullable);  // the value held, or nullptr
  void (*reset)(void* nullable);
  void* (*emplace)(void* nullable);  // holds a new default value and returns it
};

struct TypeInfo {
  std::string name;
  GenericDefinition generic = GenericDefinition::None;
  std::vector<const TypeInfo*> type_arguments;
  std::optional<EnumDescription> enumeration;
  std::optional<IntegerDescription> integer;
  std::optional<FloatingDescription> floating;
  std::optional<MapInterface> map;
  std::optional<CollectionInterface> collection;
  std::optional<NullableInterface> nullable;
  bool anonymous = false;
  void (*members)(void* instance, MemberVisit visit) = nullptr;  // records only
  void (*assign_default)(void* instance) = nullptr;              // default-constructible types only

  std::string_view FullName() const { return name; }
  bool IsRecord() const { return members != nullptr; }
  // Walks the members in declaration order; nothing for a type that is no record. Writers walk a const instance
  // the same way and only read the members.
  void ForEachMember(const void* instance, MemberVisit visit) const {
    if (members) members(const_cast<void*>(instance), visit);
  }
  void AssignDefault(void* instance) const {
    if (assign_default) assign_default(instance);
  }
};

namespace type_info_detail {

template <typename T>
struct Traits {
  static constexpr GenericDefinition kGeneric = GenericDefinition::None;
};
template <typename E, typename A>
struct Traits<std::vector<E, A>> {
  static constexpr GenericDefinition kGeneric = GenericDefinition::List;
};
template <typename E>
struct Traits<OrderedSet<E>> {
  static constexpr GenericDefinition kGeneric = GenericDefinition::Set;
};
template <typename K, typename V>
struct Traits<OrderedMap<K, V>> {
  static constexpr GenericDefinition kGeneric = GenericDefinition::Map;
};
template <typename K, typename V>
struct Traits<std::pair<K, V>> {
  static constexpr GenericDefinition kGeneric = GenericDefinition::Pair;
};
template <typename... T>
struct Traits<Tuple<T...>> {
  static constexpr GenericDefinition kGeneric = GenericDefinition::Tuple;
};
template <typename T>
struct Traits<std::optional<T>> {
  static constexpr GenericDefinition kGeneric = GenericDefinition::Nullable;
};

template <typename T>
struct Arguments;
template <template <typename...> class G, typename... A>
struct Arguments<G<A...>> {
  static std::vector<const TypeInfo*> Get() { return {&TypeOf<A>()...}; }
};
template <typename E, typename A>
struct Arguments<std::vector<E, A>> {
  static std::vector<const TypeInfo*> Get() { return {&TypeOf<E>()}; }
};

template <typename T>
constexpr bool kIsInteger = std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, wchar_t> &&
                            (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
template <typename T>
constexpr bool kIsFloating = std::is_same_v<T, float> || std::is_same_v<T, double>;

struct MemberWalker {
  MemberVisit visit;
  template <typename F>
  void Field(std::string_view name, F& value) {
    using Plain = std::remove_cv_t<F>;
    visit(MemberRef{name, &TypeOf<Plain>(), const_cast<Plain*>(&value), !std::is_const_v<F>});
  }
};

template <typename T>
concept Anonymous = requires {
  T::kAnonymousRecord;
}
&&T::kAnonymousRecord;

std::string Demangle(const char* mangled);
std::string JoinNames(std::string_view prefix, const std::vector<const TypeInfo*>& arguments);

template <typename T>
std::string NameOf() {
  constexpr GenericDefinition g = Traits<T>::kGeneric;
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (kIsInteger<T>) return "int" + std::to_string(sizeof(T) * 8);
  else if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, double>) return "double";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, Bytes>) return "bytes";
  else if constexpr (g == GenericDefinition::List) return JoinNames("list", Arguments<T>::Get());
  else if constexpr (g == GenericDefinition::Set) return JoinNames("set", Arguments<T>::Get());
  else if constexpr (g == GenericDefinition::Map) return JoinNames("map", Arguments<T>::Get());
  else if constexpr (g == GenericDefinition::Pair) return JoinNames("pair", Arguments<T>::Get());
  else if constexpr (g == GenericDefinition::Tuple) return JoinNames("JsonMapper_1_0::Tuple", Arguments<T>::Get());
  else if constexpr (g == GenericDefinition::Nullable) return JoinNames("optional", Arguments<T>::Get());
  else return Demangle(typeid(T).name());
}

template <typename V>
void AddVectorInterface(TypeInfo& info) {
  using E = typename V::value_type;
  info.collection = CollectionInterface{&TypeOf<E>(),
                                        [](const void* c, FunctionRef<void(const void*)> visit) {
                                          for (const auto& e : *static_cast<const V*>(c)) {
                                            if constexpr (std::is_same_v<E, bool>) {
                                              const bool b = e;
                                              visit(&b);
                                            } else {
                                              visit(&e);
                                            }
                                          }
                                        },
                                        [](void* c, FunctionRef<void(void*)> fill) {
                                          auto& v = *static_cast<V*>(c);
                                          if constexpr (std::is_same_v<E, bool>) {
                                            bool b = false;
                                            fill(&b);
                                            v.push_back(b);
                                          } else {
                                            fill(&v.emplace_back());
                                          }
                                        }};
}

template <typename E>
void AddSetInterface(TypeInfo& info) {
  info.collection = CollectionInterface{&TypeOf<E>(),
                                        [](const void* c, FunctionRef<void(const void*)> visit) {
                                          for (const auto& e : *static_cast<const OrderedSet<E>*>(c)) visit(&e);
                                        },
                                        [](void* c, FunctionRef<void(void*)> fill) {
                                          E e{};
                                          fill(&e);
                                          static_cast<OrderedSet<E>*>(c)->Add(std::move(e));
                                        }};
}

template <typename K, typename V>
void AddMapInterfaces(TypeInfo& info) {
  using M = OrderedMap<K, V>;
  info.map = MapInterface{&TypeOf<K>(), &TypeOf<V>(),
                          [](const void* m, FunctionRef<void(const void*, const void*)> visit) {
                            for (const auto& [k, v] : *static_cast<const M*>(m)) visit(&k, &v);
                          },
                          [](void* m, const void* key) -> void* {
                            auto& map = *static_cast<M*>(m);
                            const K& k = *static_cast<const K*>(key);
                            if (map.Contains(k)) throw JsonException("duplicate key in " + TypeOf<M>().name);
                            return &map.Add(k, V{});
                          }};
  info.collection = CollectionInterface{&TypeOf<std::pair<K, V>>(),
                                        [](const void* m, FunctionRef<void(const void*)> visit) {
                                          for (const auto& entry : *static_cast<const M*>(m)) visit(&entry);
                                        },
                                        [](void* m, FunctionRef<void(void*)> fill) {
                                          auto& map = *static_cast<M*>(m);
                                          std::pair<K, V> entry{};
                                          fill(&entry);
                                          if (map.Contains(entry.first))
                                            throw JsonException("duplicate key in " + TypeOf<M>().name);
                                          map.Add(std::move(entry.first), std::move(entry.second));
                                        }};
}

template <typename T>
TypeInfo Build() {
  TypeInfo info;
  info.name = NameOf<T>();
  info.generic = Traits<T>::kGeneric;
  if constexpr (Traits<T>::kGeneric != GenericDefinition::None) info.type_arguments = Arguments<T>::Get();
  if constexpr (std::is_default_constructible_v<T> && std::is_move_assignable_v<T>)
    info.assign_default = [](void* p) { *static_cast<T*>(p) = T{}; };

  if constexpr (std::is_enum_v<T>) {
    EnumDescription e{{},
                      [](const void* p) { return static_cast<std::int64_t>(*static_cast<const T*>(p)); },
                      [](void* p, std::int64_t n) { *static_cast<T*>(p) = static_cast<T>(n); }};
    if constexpr (platform::NamedEnum<T>)
      for (const auto& [value, name] : platform::EnumNames<T>::kValues)
        e.names.emplace_back(static_cast<std::int64_t>(value), name);
    info.enumeration = std::move(e);
  } else if constexpr (kIsInteger<T>) {
    info.integer =
        IntegerDescription{std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                           [](const void* p) { return static_cast<std::int64_t>(*static_cast<const T*>(p)); },
                           [](void* p, std::int64_t n) { *static_cast<T*>(p) = static_cast<T>(n); }};
  } else if constexpr (kIsFloating<T>) {
    // A number beyond the type's range takes its largest value of that sign: as infinity it would be written
    // as null, which no floating member reads back.
    info.floating = FloatingDescription{[](const void* p) { return static_cast<double>(*static_cast<const T*>(p)); },
                                        [](void* p, double n) {
                                          constexpr double kLargest = std::numeric_limits<T>::max();
                                          *static_cast<T*>(p) = static_cast<T>(std::clamp(n, -kLargest, kLargest));
                                        }};
  } else if constexpr (Traits<T>::kGeneric == GenericDefinition::List) {
    AddVectorInterface<T>(info);
  } else if constexpr (Traits<T>::kGeneric == GenericDefinition::Set) {
    AddSetInterface<typename T::value_type>(info);
  } else if constexpr (Traits<T>::kGeneric == GenericDefinition::Map) {
    AddMapInterfaces<typename T::value_type::first_type, typename T::value_type::second_type>(info);
  } else if constexpr (Traits<T>::kGeneric == GenericDefinition::Pair) {
    info.members = [](void* p, MemberVisit visit) {
      auto& pair = *static_cast<T*>(p);
      visit(MemberRef{"key", &TypeOf<typename T::first_type>(), &pair.first, true});
      visit(MemberRef{"value", &TypeOf<typename T::second_type>(), &pair.second, true});
    };
  } else if constexpr (Traits<T>::kGeneric == GenericDefinition::Nullable) {
    info.nullable = NullableInterface{[](const void* p) -> const void* {
                                        const auto& o = *static_cast<const T*>(p);
                                        return o ? &*o : nullptr;
                                      },
                                      [](void* p) { static_cast<T*>(p)->reset(); },
                                      [](void* p) -> void* { return &static_cast<T*>(p)->emplace(); }};
  }
  if constexpr (platform::DescribableWith<T, MemberWalker>) {
    info.members = [](void* p, MemberVisit visit) {
      MemberWalker walker{visit};
      static_cast<T*>(p)->Describe(walker);
    };
    info.anonymous = Anonymous<T>;
  }
  return info;
}

}  // namespace type_info_detail

template <typename T>
const TypeInfo& TypeOf() {
  static_assert(!std::is_reference_v<T> && !std::is_void_v<T>, "describe value types");
  if constexpr (!std::is_same_v<T, std::remove_cv_t<T>>) {
    return TypeOf<std::remove_cv_t<T>>();
  } else {
    static const TypeInfo info = type_info_detail::Build<T>();
    return info;
  }
}

}  // namespace JsonMapper_1_0
