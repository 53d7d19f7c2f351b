#pragma once
// One reflection mechanism for the whole tree. A type lists its fields once, in declaration order, with a member
// template that any visitor can walk:
//
//   struct Spinner : Component {
//     float speed = 90;
//     Handle<GameObject> target;
//     template <typename V> void Describe(V& v) { v.Field("speed", speed); v.Field("target", target); }
//   };
//
// Visitors (the scene-document reader, the JSON object mapper, test printers) implement
//   template <typename T> void Field(std::string_view name, T& value)
// for the kinds of value they support, and reach nested records through the record's own Describe.
// Enumerations that are read or written by name specialise EnumNames.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

template <typename T, typename Visitor>
concept DescribableWith = requires(T& t, Visitor& v) {
  t.Describe(v);
};

// The names of the fields of a describable type, in declaration order.
struct FieldNameCollector {
  std::vector<std::string> names;
  template <typename T>
  void Field(std::string_view name, T&) {
    names.emplace_back(name);
  }
};

template <typename T>
std::vector<std::string> FieldNames(T& value) {
  FieldNameCollector collector;
  value.Describe(collector);
  return collector.names;
}

// Specialise with   static constexpr std::array<std::pair<E, std::string_view>, N> kValues{{...}};
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::kValues;
};

template <NamedEnum E>
std::optional<std::string_view> EnumToName(E value) {
  for (const auto& [v, name] : EnumNames<E>::kValues)
    if (v == value) return name;
  return std::nullopt;
}

template <NamedEnum E>
std::optional<E> EnumFromName(std::string_view name) {
  for (const auto& [v, n] : EnumNames<E>::kValues)
    if (n == name) return v;
  return std::nullopt;
}

}  // namespace platform
