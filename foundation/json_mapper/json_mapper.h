#pragma once
// The JSON object mapper: a value of a declared type to compact JSON text and back, through an ordered registry of
// entries. Each entry decides by a predicate over the declared type (a TypeInfo) whether it handles that type and
// brings a writer and a reader for it. The thirteen built-in entries (ids 0 to 12) are registered by the
// constructor; see builtin_mappers.h for what each one writes and reads.
//
// Selection: the entries are asked in order of priority, highest first, equal priorities by id, lowest first; the
// first that accepts the type is used and remembered for that type. The general-record entry (id 12) accepts every
// type. The declared type always decides, never what a value holds: ToJson<T> and ToObject<T> declare T, and the
// entries pass on a member's, element's or type argument's declared type.
//
// Values are passed as untyped pointers to instances of the declared type:
//   - writing takes `obj`; a null `obj` (and an empty std::optional) is written as null by the mapper itself, so an
//     entry's writer always receives a value;
//   - reading fills `target`, a live instance of the declared type, and answers false when the text held null; the
//     target then holds its default value (an empty optional, an empty string or list, a default record). An empty
//     std::optional<T> is the mapper's null: optional<T> reads null as empty and anything else as a T.
//   ToObject<T> fails when the text holds null and T is not an optional: ask for std::optional<T> to accept null.
//
// Failures are JsonException: "ToJson: unsupported type " / "ToObject: unsupported type " + the type's full name
// (only when no entry accepts the type), "fail to parse null", "failed to parse " + the full name of the type whose
// reader met a token it does not take, an early end, or nesting deeper than kMaxDepth arrays and objects; the
// reader's syntax errors; and the entries' conversion failures (out-of-range integer, unknown enumeration name,
// invalid Base64, duplicate map key, const member). Nothing partial is returned.
//
// Threads: every operation may be called from any thread. The registry and the entry cache are guarded by one lock
// of the mapper, which is not held while an entry's writer or reader runs; type predicates run under it and must not
// call the mapper. The process-wide instance is made on first use and may be replaced while other threads map: a
// call keeps the instance it started with.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/json_mapper/function_ref.h"
#include "foundation/json_mapper/json_exception.h"
#include "foundation/json_mapper/json_reader.h"
#include "foundation/json_mapper/json_writer.h"
#include "foundation/json_mapper/type_info.h"

namespace JsonMapper_1_0 {

class JsonMapper {
 public:
  // Writes one nested value through the whole mapper.
  using ToJsonContinuation = FunctionRef<void(JsonWriter& jw, const void* obj, const TypeInfo& type)>;
  // Reads one nested value through the whole mapper into `target`; false when it was null.
  using ToObjectContinuation = FunctionRef<bool(JsonReader& jr, const TypeInfo& type, void* target)>;
  using TypeJudge = std::function<bool(const TypeInfo& type)>;
  // Writes exactly one JSON value of `obj` (never null).
  using CustomTypeToJson =
      std::function<void(JsonWriter& jw, const void* obj, const TypeInfo& type, ToJsonContinuation cont)>;
  // Stands on the first token of the value, fills `target`, consumes exactly that one value and leaves the reader
  // on the token after it. Answers false for null, leaving `target` at its default value.
  using CustomTypeToObject =
      std::function<bool(JsonReader& jr, const TypeInfo& type, void* target, ToObjectContinuation cont)>;

  struct CustomMapper {
    std::int32_t _id;
    TypeJudge _type_judge;
    std::int32_t _priority;
    CustomTypeToJson _to_json;
    CustomTypeToObject _to_object;
  };

  // Arrays and objects nested deeper than this fail to read: texts from outside must not exhaust the stack.
  static constexpr int kMaxDepth = 128;

  // Operations on the process-wide instance.
  template <typename T>
  static std::string ToJson(const T& value) {
    return ToJson(&value, TypeOf<T>());
  }
  static std::string ToJson(const void* obj, const TypeInfo& type);
  template <typename T>
  static T ToObject(std::string_view json);
  // Reads the first JSON value of `json` into `target`; false when it was null.
  static bool ToObject(std::string_view json, const TypeInfo& type, void* target);
  static std::int32_t RegisterCustomMapper(TypeJudge type_judge, std::int32_t priority, CustomTypeToJson to_json,
                                           CustomTypeToObject to_object);
  static bool UnregisterCustomMapper(std::int32_t id);
  static std::shared_ptr<JsonMapper> Instance();
  // Replaces the instance for all later calls; calls under way finish on the one they started with. nullptr makes
  // the next use create a fresh mapper.
  static void SetInstance(std::shared_ptr<JsonMapper> mapper);

  JsonMapper();  // registers the built-in entries, ids 0 to 12
  JsonMapper(const JsonMapper&) = delete;
  JsonMapper& operator=(const JsonMapper&) = delete;

  // The recursive steps, on this instance.
  void ToJsonValue(JsonWriter& jw, const void* obj, const TypeInfo& type);
  bool ToObjectValue(JsonReader& jr, const TypeInfo& type, void* target);
  // The instance forms of RegisterCustomMapper and UnregisterCustomMapper.
  std::int32_t Register(TypeJudge type_judge, std::int32_t priority, CustomTypeToJson to_json,
                        CustomTypeToObject to_object);
  bool Unregister(std::int32_t id);
  // The entries in lookup order.
  std::vector<std::shared_ptr<const CustomMapper>> Mappers();
  // The entry for a declared type, or nullptr.
  std::shared_ptr<const CustomMapper> GetCustomMapper(const TypeInfo& type);

 private:
  class Call;

  void SortIfDirty();

  std::mutex mutex_;
  std::int32_t _mapper_id = 0;
  bool _mappers_dirty = false;
  std::vector<std::shared_ptr<const CustomMapper>> _mappers;
  std::unordered_map<const TypeInfo*, std::shared_ptr<const CustomMapper>> _mapper_cache;
};

template <typename T>
T JsonMapper::ToObject(std::string_view json) {
  T value{};
  const TypeInfo& type = TypeOf<T>();
  if (!ToObject(json, type, &value) && type.generic != GenericDefinition::Nullable)
    throw JsonException("failed to parse " + type.name);
  return value;
}

}  // namespace JsonMapper_1_0
