/*
 * Turns a std::any into a record value and then into bytes, and back again. ToRecord and
 * EventRecord call each other, so an event can carry another event as its argument, and FromRecord
 * mirrors them. One schema serves both directions, so a change to an event's members has to be
 * made in the schema, the writer and the reader together.
 */
#include "interaction/event_bus/payload_codec.h"

#include <stdexcept>
#include <string>

#include "interaction/event_bus/event_dispatcher.h"
#include "interaction/event_bus/scene_switcher.h"
#include "platform/core/log.h"
#include "platform/scene/component.h"

namespace CorvixEngine::Tools {
namespace {

using platform::codec::RecordMemberType;
using platform::codec::RecordObject;
using platform::codec::RecordObjectPtr;
using platform::codec::RecordValue;

// The writer and the schema share these texts, and FromRecord tells the two events apart by them.
// They are part of the stream, so devices must agree on them.
constexpr const char* kEventClass = "CorvixEngine.EventDispatcher+Event";
constexpr const char* kSceneEventClass = "CorvixEngine.SceneSwitcher+SceneEvent";

RecordValue ToRecord(const std::any& value);

template <typename E>
RecordValue EventRecord(const char* class_name, const E& e) {
  // Members go by position: name first, arg second, as in the schema and in FromRecord. An Event
  // with the name "ttest" and the text "hi" becomes the members {"ttest", "hi"}.
  return RecordObjectPtr(std::make_shared<RecordObject>(RecordObject{class_name, {e.name, ToRecord(e.arg)}}));
}

RecordValue ToRecord(const std::any& value) {
  if (!value.has_value()) return {};
  // any_cast matches the exact type and converts nothing: a float or a const char* passes all the
  // tests and raises the error below, so a text has to arrive as a std::string.
  if (const auto* v = std::any_cast<bool>(&value)) return *v;
  if (const auto* v = std::any_cast<int32_t>(&value)) return *v;
  if (const auto* v = std::any_cast<int64_t>(&value)) return *v;
  if (const auto* v = std::any_cast<double>(&value)) return *v;
  if (const auto* v = std::any_cast<std::string>(&value)) return *v;
  if (const auto* v = std::any_cast<EventDispatcher::Event>(&value)) return EventRecord(kEventClass, *v);
  if (const auto* v = std::any_cast<SceneSwitcher::SceneEvent>(&value)) return EventRecord(kSceneEventClass, *v);
  throw platform::codec::RecordFormatError("a value of type " + platform::DottedTypeName(value.type()) +
                                           " cannot travel on the bus");
}

std::any FromRecord(const RecordValue& value) {
  return std::visit(
      [](const auto& v) -> std::any {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<V, RecordObjectPtr>) {
          // The schema admits only the two event classes, each {name: string or null, arg}.
          const std::string* name = std::get_if<std::string>(&v->members[0]);
          // A null name comes back as an empty text; after reading, the two cannot be told apart.
          std::string text = name ? *name : std::string();
          if (v->class_name == kEventClass) return EventDispatcher::Event{std::move(text), FromRecord(v->members[1])};
          return SceneSwitcher::SceneEvent{std::move(text), FromRecord(v->members[1])};
        } else {
          return v;
        }
      },
      value);
}

}  // namespace

const platform::codec::RecordSchema& PayloadSchema() {
  static const platform::codec::RecordSchema schema{
      "Qev.Interaction",
      {{kEventClass, {{"name", RecordMemberType::String}, {"arg", RecordMemberType::Object}}},
       {kSceneEventClass, {{"name", RecordMemberType::String}, {"arg", RecordMemberType::Object}}}}};
  return schema;
}

std::vector<uint8_t> Serialize(const std::any& object) {
  try {
    // ToRecord belongs inside the try as well, since it raises the same error type for a value
    // that cannot travel.
    return platform::codec::WriteRecordStream(ToRecord(object), PayloadSchema());
  } catch (const platform::codec::RecordFormatError& e) {
    throw std::runtime_error(std::string("serilize faild:") + e.what());
  }
}

std::any Deserialize(std::span<const uint8_t> bytes) {
  RecordValue value;
  std::string error;
  if (!platform::codec::ReadRecordStream(bytes, PayloadSchema(), value, error)) {
    platform::Log::Warning("object deserilize falid ," + error);
    return {};
  }
  return FromRecord(value);
}

}  // namespace CorvixEngine::Tools
