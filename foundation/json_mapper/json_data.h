#pragma once
// One JSON value of any kind, for replies whose shape the caller does not declare. Only the payload named by `type`
// is set; the others keep their defaults. A plain value type: copy, compare, move freely.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/json_mapper/ordered_map.h"

namespace JsonMapper_1_0 {

struct JsonData {
  enum class Type : std::int32_t { Null = 0, Bool = 1, Integer = 2, Floating = 3, String = 4, Array = 5, Object = 6 };

  Type type = Type::Null;
  bool BoolValue = false;
  std::int64_t IntegerValue = 0;
  double FloatingValue = 0.0;
  std::string StringValue;
  std::vector<JsonData> ArrayValue;
  OrderedMap<std::string, JsonData> ObjectValue;  // members in the order of the text

  // The destructor is defined below the class: made inside it, it would need the pairs of ObjectValue while
  // JsonData is still incomplete, which clang with libstdc++ refuses.
  JsonData() = default;
  JsonData(const JsonData&) = default;
  JsonData(JsonData&&) noexcept = default;
  JsonData& operator=(const JsonData&) = default;
  JsonData& operator=(JsonData&&) noexcept = default;
  ~JsonData();

  bool IsNull() const { return type == Type::Null; }
  bool IsBool() const { return type == Type::Bool; }
  bool IsInteger() const { return type == Type::Integer; }
  bool IsFloating() const { return type == Type::Floating; }
  bool IsString() const { return type == Type::String; }
  bool IsArray() const { return type == Type::Array; }
  bool IsObject() const { return type == Type::Object; }
  bool IsNumber() const { return IsInteger() || IsFloating(); }
  // IntegerValue widened for Integer, FloatingValue for every other tag.
  double GetNumber() const { return IsInteger() ? static_cast<double>(IntegerValue) : FloatingValue; }

  bool operator==(const JsonData& other) const {
    return type == other.type && BoolValue == other.BoolValue && IntegerValue == other.IntegerValue &&
           FloatingValue == other.FloatingValue && StringValue == other.StringValue && ArrayValue == other.ArrayValue &&
           ObjectValue == other.ObjectValue;
  }
};

inline JsonData::~JsonData() = default;

}  // namespace JsonMapper_1_0
