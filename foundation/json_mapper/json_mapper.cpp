/*
 * Runs writes and reads as a recursion over declared types and keeps the registry that the
 * recursion draws on. The static functions take the current shared instance and start a Call on
 * it. The Call finds the entry for a type and hands it a continuation leading back into the same
 * Call, which is how members and elements are reached. Optionals are settled in the Call before an
 * entry is asked. g_instance_mutex guards the shared instance, while mutex_ guards one mapper's
 * entries, their order and the cache.
 */
#include "foundation/json_mapper/json_mapper.h"

#include <algorithm>

#include "foundation/json_mapper/builtin_mappers.h"

namespace JsonMapper_1_0 {
namespace {

std::mutex g_instance_mutex;
// Empty until the first Instance(), and again after SetInstance(nullptr).
std::shared_ptr<JsonMapper> g_instance;

}  // namespace

// One top-level write or read. It remembers the entries it has looked up, so a long list of records takes the
// mapper's lock once per declared type rather than once per value.
class JsonMapper::Call {
 public:
  explicit Call(JsonMapper& mapper) : mapper_(mapper) {}

  void Write(JsonWriter& jw, const void* obj, const TypeInfo& type) {
    // An optional never reaches an entry: it is peeled off here and the held value is written
    // under its type argument, so nested optionals recurse once per layer.
    if (type.nullable) {
      const void* held = obj ? type.nullable->get(obj) : nullptr;
      if (held) {
        Write(jw, held, *type.type_arguments[0]);
      } else {
        jw.WriteNull();
      }
      return;
    }
    if (!obj) {
      jw.WriteNull();
      return;
    }
    const CustomMapper* entry = Entry(type);
    if (!entry) throw JsonException("ToJson: unsupported type " + type.name);
    entry->_to_json(jw, obj, type, [this](JsonWriter& w, const void* o, const TypeInfo& t) { Write(w, o, t); });
  }

  bool Read(JsonReader& jr, const TypeInfo& type, void* target) {
    // Nested values passed to the continuation come back through here, so testing the depth before
    // dispatch bounds the recursion.
    if (jr.Depth() > kMaxDepth) throw JsonException("failed to parse " + type.name);
    if (type.nullable) return ReadNullable(jr, type, target);
    const CustomMapper* entry = Entry(type);
    if (!entry) {
      // Even without an entry a null can be read, since it needs only the default value and no
      // knowledge of the type's layout.
      if (jr.Token() != JsonToken::Null) throw JsonException("ToObject: unsupported type " + type.name);
      if (!jr.Read()) throw JsonException("fail to parse null");
      type.AssignDefault(target);
      return false;
    }
    const auto tokens_before = jr.TokenCount();
    const bool present = entry->_to_object(jr, type, target,
                                           [this](JsonReader& r, const TypeInfo& t, void* v) { return Read(r, t, v); });
    // A reader that consumed nothing would leave a list of such values looping on the same token.
    if (jr.TokenCount() == tokens_before) throw JsonException("failed to parse " + type.name);
    return present;
  }

 private:
  bool ReadNullable(JsonReader& jr, const TypeInfo& type, void* target) {
    if (jr.Token() == JsonToken::Null) {
      if (!jr.Read()) throw JsonException("failed to parse " + type.name);
      type.nullable->reset(target);
      return false;
    }
    // The contained value is created first so that the reader has a live target. If that reader
    // answers false for some token other than null, the optional is emptied again rather than left
    // holding a default value.
    if (Read(jr, *type.type_arguments[0], type.nullable->emplace(target))) return true;
    type.nullable->reset(target);
    return false;
  }

  // The returned pointer stays good for the whole call: memo_ shares ownership, so neither growth
  // of the vector nor an Unregister on another thread destroys the entry. Types are matched by the
  // address of their TypeInfo.
  const CustomMapper* Entry(const TypeInfo& type) {
    for (const auto& [t, entry] : memo_)
      if (t == &type) return entry.get();
    auto entry = mapper_.GetCustomMapper(type);
    if (!entry) return nullptr;
    memo_.emplace_back(&type, std::move(entry));
    return memo_.back().second.get();
  }

  JsonMapper& mapper_;
  std::vector<std::pair<const TypeInfo*, std::shared_ptr<const CustomMapper>>> memo_;
};

JsonMapper::JsonMapper() {
  // Ids are handed out in registration order, so reordering these calls renumbers the built-in
  // entries.
  RegisterBasicTypes(*this);
  RegisterJsonData(*this);
  RegisterTuples(*this);
  RegisterBasicCollections(*this);
  RegisterBasicStructures(*this);
  RegisterAnonymousTypes(*this);
  RegisterGeneralObject(*this);
}

std::shared_ptr<JsonMapper> JsonMapper::Instance() {
  std::lock_guard lock(g_instance_mutex);
  // The constructor runs under g_instance_mutex here, so the built-in registrations must use the
  // mapper they are given; going through Instance() would lock the same mutex twice.
  if (!g_instance) g_instance = std::make_shared<JsonMapper>();
  return g_instance;
}

void JsonMapper::SetInstance(std::shared_ptr<JsonMapper> mapper) {
  std::shared_ptr<JsonMapper> replaced;  // released outside the lock
  std::lock_guard lock(g_instance_mutex);
  replaced = std::exchange(g_instance, std::move(mapper));
}

std::string JsonMapper::ToJson(const void* obj, const TypeInfo& type) {
  // This local pointer keeps the mapper alive until the text is finished, even if SetInstance
  // replaces it meanwhile.
  auto mapper = Instance();
  JsonWriter writer;
  mapper->ToJsonValue(writer, obj, type);
  return writer.TakeText();
}

bool JsonMapper::ToObject(std::string_view json, const TypeInfo& type, void* target) {
  auto mapper = Instance();
  JsonReader reader(json);
  reader.Read();  // the enclosing array
  reader.Read();  // the first token of the value, or the enclosing array's end for an empty text
  return mapper->ToObjectValue(reader, type, target);
}

std::int32_t JsonMapper::RegisterCustomMapper(TypeJudge type_judge, std::int32_t priority, CustomTypeToJson to_json,
                                              CustomTypeToObject to_object) {
  return Instance()->Register(std::move(type_judge), priority, std::move(to_json), std::move(to_object));
}

// Ids count per mapper, so after SetInstance the same number may name another entry.
bool JsonMapper::UnregisterCustomMapper(std::int32_t id) { return Instance()->Unregister(id); }

void JsonMapper::ToJsonValue(JsonWriter& jw, const void* obj, const TypeInfo& type) {
  Call(*this).Write(jw, obj, type);
}

bool JsonMapper::ToObjectValue(JsonReader& jr, const TypeInfo& type, void* target) {
  return Call(*this).Read(jr, type, target);
}

std::int32_t JsonMapper::Register(TypeJudge type_judge, std::int32_t priority, CustomTypeToJson to_json,
                                  CustomTypeToObject to_object) {
  std::lock_guard lock(mutex_);
  const std::int32_t id = _mapper_id++;
  _mappers.push_back(std::make_shared<const CustomMapper>(
      CustomMapper{id, std::move(type_judge), priority, std::move(to_json), std::move(to_object)}));
  // Sorting waits for the next lookup, so a run of registrations sorts once. The cache is dropped
  // because the new entry may outrank one already remembered for a type.
  _mappers_dirty = true;
  _mapper_cache.clear();
  return id;
}

bool JsonMapper::Unregister(std::int32_t id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(_mappers.begin(), _mappers.end(), [id](const auto& m) { return m->_id == id; });
  if (it == _mappers.end()) return false;
  // Erasing keeps the order of the rest, so no new sort is due, but the cache may still name the
  // removed entry.
  _mappers.erase(it);
  _mapper_cache.clear();
  return true;
}

// The caller holds mutex_. Unique ids make the order total: among the built-in entries, 7 with
// priority 1 comes first, then 0, 1, 2 and so on.
void JsonMapper::SortIfDirty() {
  if (!_mappers_dirty) return;
  std::sort(_mappers.begin(), _mappers.end(), [](const auto& a, const auto& b) {
    return a->_priority != b->_priority ? a->_priority > b->_priority : a->_id < b->_id;
  });
  _mappers_dirty = false;
}

std::vector<std::shared_ptr<const JsonMapper::CustomMapper>> JsonMapper::Mappers() {
  std::lock_guard lock(mutex_);
  SortIfDirty();
  return _mappers;
}

std::shared_ptr<const JsonMapper::CustomMapper> JsonMapper::GetCustomMapper(const TypeInfo& type) {
  std::lock_guard lock(mutex_);
  if (auto cached = _mapper_cache.find(&type); cached != _mapper_cache.end()) return cached->second;
  SortIfDirty();
  for (const auto& entry : _mappers) {
    if (entry->_type_judge(type)) {
      _mapper_cache.emplace(&type, entry);
      return entry;
    }
  }
  // A miss is not cached, so the predicates run again at the next lookup of such a type.
  return nullptr;
}

}  // namespace JsonMapper_1_0
