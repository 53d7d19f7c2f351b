/*
 * Teaches a JsonMapper to turn C++ values into JSON and back, with writers and readers chosen by a
 * predicate over TypeInfo. Scalars are handled on the spot; containers, records and JsonData trees
 * hand their parts to the continuation, which treats each part by its own type. A reader is
 * entered with jr on the value's first token and must leave it on the token after the value, since
 * the callers test that one next. A false result means that the target got its default in place of
 * a value. Bad input throws a JsonException and can leave the target partly filled.
 */
#include "foundation/json_mapper/builtin_mappers.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/json_mapper.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace JsonMapper_1_0 {
namespace {

using Cont = JsonMapper::ToJsonContinuation;
using ReadCont = JsonMapper::ToObjectContinuation;

[[noreturn]] void FailParse(const TypeInfo& type) { throw JsonException("failed to parse " + type.name); }

// Every advance that finds the end of the input is a value cut short.
void Advance(JsonReader& jr, const TypeInfo& type) {
  if (!jr.Read()) FailParse(type);
}

// Stepping past the null comes first, so input that ends there throws before target is touched.
// The constant false lets a reader return this call directly as its own result for null.
bool ReadNull(JsonReader& jr, const TypeInfo& type, void* target) {
  Advance(jr, type);
  type.AssignDefault(target);
  return false;
}

template <typename T>
const T& As(const void* p) {
  return *static_cast<const T*>(p);
}
template <typename T>
T& As(void* p) {
  return *static_cast<T*>(p);
}

void WriteMembersAsObject(JsonWriter& jw, const void* obj, const TypeInfo& type, Cont cont) {
  jw.WriteObjectStart();
  type.ForEachMember(obj, [&](const MemberRef& m) {
    jw.WritePropertyName(m.name);
    cont(jw, m.value, *m.type);
  });
  jw.WriteObjectEnd();
}

// Drops the member names, so position alone identifies a member: 3 and "a" become [3,"a"].
// ReadMembersFromArray relies on the same order, so reordering a type's members changes what its
// stored arrays mean.
void WriteMembersAsArray(JsonWriter& jw, const void* obj, const TypeInfo& type, Cont cont) {
  jw.WriteArrayStart();
  type.ForEachMember(obj, [&](const MemberRef& m) { cont(jw, m.value, *m.type); });
  jw.WriteArrayEnd();
}

// Stands on the array start: the members in order, then the array's end.
void ReadMembersFromArray(JsonReader& jr, const TypeInfo& type, void* target, ReadCont cont) {
  Advance(jr, type);
  // With the readers here, a short array is caught by the member that meets the closing bracket in
  // place of its value, and a long one by the check below. For two integers, [1] fails in the
  // second read and [1,2,3] fails on the 3.
  type.ForEachMember(target, [&](const MemberRef& m) { cont(jr, *m.type, m.value); });
  if (jr.Token() != JsonToken::ArrayEnd) FailParse(type);
  Advance(jr, type);
}

// Returns null for an unknown name and then keeps hint, the caller's position between calls. hint
// may equal the number of members, in which case the scan takes over. With members a, b, c and the
// text order a, c, b, the first call leaves hint at 1, the scan finds c and leaves 3, and another
// scan finds b and leaves 2.
const MemberRef* FindMember(const std::vector<MemberRef>& members, std::string_view name, size_t& hint) {
  // Texts mostly list members in declaration order: try the one after the last match first.
  if (hint < members.size() && members[hint].name == name) return &members[hint++];
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].name == name) {
      hint = i + 1;
      return &members[i];
    }
  }
  return nullptr;
}

// Moves the reader past one whole value of any shape by reading it into a JsonData that is then
// thrown away. It therefore needs the mapper of RegisterJsonData, and a malformed value inside the
// skipped part still throws.
void SkipValue(JsonReader& jr, ReadCont cont) {
  JsonData dropped;
  cont(jr, TypeOf<JsonData>(), &dropped);
}

bool ReadRecord(JsonReader& jr, const TypeInfo& type, void* target, ReadCont cont) {
  if (jr.Token() == JsonToken::Null) return ReadNull(jr, type, target);
  if (jr.Token() != JsonToken::ObjectStart) FailParse(type);
  // The reset makes a member that the text leaves out come back as its default, not as whatever
  // target held before.
  type.AssignDefault(target);
  Advance(jr, type);
  // Gathered once for the whole object; the entries carry the addresses of target's members, into
  // which the values are read directly. FindMember returns pointers into this vector, so it must
  // not grow inside the loop.
  std::vector<MemberRef> members;
  type.ForEachMember(target, [&](const MemberRef& m) { members.push_back(m); });
  size_t hint = 0;
  for (;;) {
    if (jr.Token() == JsonToken::ObjectEnd) {
      Advance(jr, type);
      return true;
    }
    if (jr.Token() != JsonToken::PropertyName) FailParse(type);
    // Copied, because the next Advance moves the reader on while the key is still needed for the
    // lookup and the messages.
    const std::string key = jr.StringValue();
    Advance(jr, type);
    const MemberRef* member = FindMember(members, key, hint);
    if (!member) {
      platform::Log::Warning(fmt::format("field \"{}\" not found", key));
      SkipValue(jr, cont);
    } else if (!member->writable) {
      throw JsonException(fmt::format("member \"{}\" of {} cannot be stored", key, type.name));
    } else {
      cont(jr, *member->type, member->value);
    }
  }
}

void RegisterBool(JsonMapper& mapper) {
  mapper.Register([](const TypeInfo& t) { return &t == &TypeOf<bool>(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo&, Cont) { jw.WriteBool(As<bool>(obj)); },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont) {
                    if (jr.Token() != JsonToken::Boolean) FailParse(t);
                    As<bool>(target) = jr.BoolValue();
                    Advance(jr, t);
                    return true;
                  });
}

void RegisterIntegers(JsonMapper& mapper) {
  mapper.Register([](const TypeInfo& t) { return t.integer.has_value(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo& t, Cont) { jw.WriteInt(t.integer->get(obj)); },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont) {
                    if (jr.Token() != JsonToken::Int) FailParse(t);
                    const std::int64_t n = jr.IntValue();
                    // IntFits comes first, since n stands for the number only if it fits; min and
                    // max then narrow it to the type. With a max of 255, 255 passes and 300
                    // throws. The message takes NumberText because n may differ from the text.
                    if (!jr.IntFits() || n < t.integer->min || n > t.integer->max)
                      throw JsonException(fmt::format("value {} is outside the range of {}", jr.NumberText(), t.name));
                    t.integer->set(target, n);
                    Advance(jr, t);
                    return true;
                  });
}

void RegisterEnumerations(JsonMapper& mapper) {
  mapper.Register([](const TypeInfo& t) { return t.enumeration.has_value(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo& t, Cont) {
                    const std::int64_t n = t.enumeration->get(obj);
                    // The first entry with the value wins, so where two names share a value the
                    // earlier one is written, while the reader accepts either.
                    for (const auto& [value, name] : t.enumeration->names) {
                      if (value == n) {
                        jw.WriteString(name);
                        return;
                      }
                    }
                    jw.WriteNull();
                  },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont) {
                    if (jr.Token() != JsonToken::String) FailParse(t);
                    const std::string& text = jr.StringValue();
                    // Names are compared exactly, case included. text may refer to the reader's
                    // own string, so it is used up before Advance.
                    auto found = std::find_if(t.enumeration->names.begin(), t.enumeration->names.end(),
                                              [&](const auto& entry) { return entry.second == text; });
                    if (found == t.enumeration->names.end())
                      throw JsonException(fmt::format("\"{}\" names no value of {}", text, t.name));
                    t.enumeration->set(target, found->first);
                    Advance(jr, t);
                    return true;
                  });
}

void RegisterFloatingTypes(JsonMapper& mapper) {
  mapper.Register(
      [](const TypeInfo& t) { return t.floating.has_value(); }, 0,
      [](JsonWriter& jw, const void* obj, const TypeInfo& t, Cont) { jw.WriteDouble(t.floating->get(obj)); },
      [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont) {
        if (jr.Token() != JsonToken::Int && jr.Token() != JsonToken::Double) FailParse(t);
        t.floating->set(target, jr.DoubleValue());
        Advance(jr, t);
        return true;
      });
}

void RegisterString(JsonMapper& mapper) {
  mapper.Register([](const TypeInfo& t) { return &t == &TypeOf<std::string>(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo&, Cont) { jw.WriteString(As<std::string>(obj)); },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont) {
                    if (jr.Token() == JsonToken::Null) return ReadNull(jr, t, target);
                    if (jr.Token() != JsonToken::String) FailParse(t);
                    As<std::string>(target) = jr.StringValue();
                    Advance(jr, t);
                    return true;
                  });
}

// Bytes that are valid UTF-8 travel as "!" and the text; any others as Base64. "!" is no Base64 character, so the
// two forms never meet.
void RegisterBytes(JsonMapper& mapper) {
  mapper.Register([](const TypeInfo& t) { return &t == &TypeOf<Bytes>(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo&, Cont) {
                    const auto& bytes = As<Bytes>(obj);
                    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                    // The bytes 68 69 (hex) travel as "!hi"; FF FE is not valid UTF-8 and travels
                    // as "//4=".
                    if (platform::text::IsValidUtf8(text)) {
                      jw.WriteString("!" + std::string(text));
                    } else {
                      jw.WriteString(platform::text::Base64Encode(text));
                    }
                  },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont) {
                    if (jr.Token() == JsonToken::Null) return ReadNull(jr, t, target);
                    if (jr.Token() != JsonToken::String) FailParse(t);
                    const std::string& text = jr.StringValue();
                    auto& bytes = As<Bytes>(target);
                    if (!text.empty() && text[0] == '!') {
                      // Just one mark is removed, so content that itself begins with "!" survives:
                      // "!a" is written as "!!a" and read back as "!a".
                      bytes.assign(text.begin() + 1, text.end());
                    } else {
                      auto decoded = platform::text::Base64Decode(text);
                      if (!decoded) throw JsonException("invalid Base64 text for " + t.name);
                      bytes.assign(decoded->begin(), decoded->end());
                    }
                    Advance(jr, t);
                    return true;
                  });
}

}  // namespace

// Covers the leaf values, whose mappers never use their continuation. Of these, string and Bytes
// accept null; the other four throw on it.
void RegisterBasicTypes(JsonMapper& mapper) {
  RegisterBool(mapper);
  RegisterIntegers(mapper);
  RegisterEnumerations(mapper);
  RegisterFloatingTypes(mapper);
  RegisterString(mapper);
  RegisterBytes(mapper);
}

// Maps the untyped tree. An array or object goes through cont as a plain vector or OrderedMap,
// which RegisterBasicCollections serves, and its elements come back here, so nested data needs
// both registrations. The type field tells which value field counts.
void RegisterJsonData(JsonMapper& mapper) {
  using Array = std::vector<JsonData>;
  using Object = OrderedMap<std::string, JsonData>;
  mapper.Register([](const TypeInfo& t) { return &t == &TypeOf<JsonData>(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo&, Cont cont) {
                    const auto& d = As<JsonData>(obj);
                    switch (d.type) {
                      case JsonData::Type::Null: jw.WriteNull(); break;
                      case JsonData::Type::Bool: jw.WriteBool(d.BoolValue); break;
                      case JsonData::Type::Integer: jw.WriteInt(d.IntegerValue); break;
                      case JsonData::Type::Floating: jw.WriteDouble(d.FloatingValue); break;
                      case JsonData::Type::String: jw.WriteString(d.StringValue); break;
                      case JsonData::Type::Array: cont(jw, &d.ArrayValue, TypeOf<Array>()); break;
                      case JsonData::Type::Object: cont(jw, &d.ObjectValue, TypeOf<Object>()); break;
                    }
                  },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont cont) {
                    auto& d = As<JsonData>(target);
                    d = JsonData{};
                    switch (jr.Token()) {
                      // Null is an ordinary value of this type: d stays as just reset, and the
                      // result is true, not the false of ReadNull.
                      case JsonToken::Null: break;
                      case JsonToken::Boolean:
                        d.type = JsonData::Type::Bool;
                        d.BoolValue = jr.BoolValue();
                        break;
                      case JsonToken::Int:
                        if (jr.IntFits()) {
                          d.type = JsonData::Type::Integer;
                          d.IntegerValue = jr.IntValue();
                        } else {  // kept as the nearest floating value rather than refused
                          d.type = JsonData::Type::Floating;
                          d.FloatingValue = jr.DoubleValue();
                        }
                        break;
                      case JsonToken::Double:
                        d.type = JsonData::Type::Floating;
                        d.FloatingValue = jr.DoubleValue();
                        break;
                      case JsonToken::String:
                        d.type = JsonData::Type::String;
                        d.StringValue = jr.StringValue();
                        break;
                      case JsonToken::ArrayStart:
                        d.type = JsonData::Type::Array;
                        cont(jr, TypeOf<Array>(), &d.ArrayValue);
                        // Returns at once because the nested read has already passed the closing
                        // bracket; the Advance below would swallow the token after it. The object
                        // case does the same.
                        return true;
                      case JsonToken::ObjectStart:
                        d.type = JsonData::Type::Object;
                        cont(jr, TypeOf<Object>(), &d.ObjectValue);
                        return true;
                      default: FailParse(t);
                    }
                    Advance(jr, t);
                    return true;
                  });
}

void RegisterTuples(JsonMapper& mapper) {
  mapper.Register([](const TypeInfo& t) { return t.generic == GenericDefinition::Tuple; }, 1, WriteMembersAsArray,
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont cont) {
                    if (jr.Token() == JsonToken::Null) return ReadNull(jr, t, target);
                    if (jr.Token() != JsonToken::ArrayStart) FailParse(t);
                    t.AssignDefault(target);
                    ReadMembersFromArray(jr, t, target, cont);
                    return true;
                  });
}

void RegisterBasicCollections(JsonMapper& mapper) {
  // Takes maps whose key is exactly std::string, since a JSON name can only be text; the
  // collection mapper below has its own test and writes an array.
  mapper.Register([](const TypeInfo& t) { return t.map && t.map->key == &TypeOf<std::string>(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo& t, Cont cont) {
                    jw.WriteObjectStart();
                    t.map->for_each(obj, [&](const void* key, const void* value) {
                      jw.WritePropertyName(As<std::string>(key));
                      cont(jw, value, *t.map->value);
                    });
                    jw.WriteObjectEnd();
                  },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont cont) {
                    if (jr.Token() == JsonToken::Null) return ReadNull(jr, t, target);
                    if (jr.Token() != JsonToken::ObjectStart) FailParse(t);
                    t.AssignDefault(target);
                    Advance(jr, t);
                    for (;;) {
                      if (jr.Token() == JsonToken::ObjectEnd) {
                        Advance(jr, t);
                        return true;
                      }
                      if (jr.Token() != JsonToken::PropertyName) FailParse(t);
                      const std::string key = jr.StringValue();
                      Advance(jr, t);
                      // add runs before cont, as its argument: it makes the entry and gives the
                      // address into which the value is read. It needs the key copied above,
                      // because jr already stands on the value.
                      cont(jr, *t.map->value, t.map->add(target, &key));
                    }
                  });
  mapper.Register([](const TypeInfo& t) { return t.collection.has_value(); }, 0,
                  [](JsonWriter& jw, const void* obj, const TypeInfo& t, Cont cont) {
                    jw.WriteArrayStart();
                    t.collection->for_each(obj,
                                           [&](const void* element) { cont(jw, element, *t.collection->element); });
                    jw.WriteArrayEnd();
                  },
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont cont) {
                    if (jr.Token() == JsonToken::Null) return ReadNull(jr, t, target);
                    if (jr.Token() != JsonToken::ArrayStart) FailParse(t);
                    t.AssignDefault(target);
                    Advance(jr, t);
                    // Ends only through the closing bracket or a throw, so each element's reader
                    // must move jr forward; input cut off inside the array throws from Advance.
                    // For [] the body never runs and target stays at its default.
                    while (jr.Token() != JsonToken::ArrayEnd)
                      t.collection->add(target, [&](void* element) { cont(jr, *t.collection->element, element); });
                    Advance(jr, t);
                    return true;
                  });
}

void RegisterBasicStructures(JsonMapper& mapper) {
  // Null is refused for a pair, unlike a tuple. No reset is needed: a read that succeeds has
  // passed through every member.
  mapper.Register([](const TypeInfo& t) { return t.generic == GenericDefinition::Pair; }, 0, WriteMembersAsArray,
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont cont) {
                    if (jr.Token() != JsonToken::ArrayStart) FailParse(t);
                    ReadMembersFromArray(jr, t, target, cont);
                    return true;
                  });
}

// Request bodies are written and never read: reading skips the value and gives null.
void RegisterAnonymousTypes(JsonMapper& mapper) {
  mapper.Register([](const TypeInfo& t) { return t.anonymous; }, 0, WriteMembersAsObject,
                  [](JsonReader& jr, const TypeInfo& t, void* target, ReadCont cont) {
                    SkipValue(jr, cont);
                    t.AssignDefault(target);
                    return false;
                  });
}

void RegisterGeneralObject(JsonMapper& mapper) {
  // Accepts every TypeInfo, also those the other mappers claim, so a specific type reaches its own
  // mapper only if JsonMapper prefers that one to this.
  mapper.Register([](const TypeInfo&) { return true; }, 0, WriteMembersAsObject, ReadRecord);
}

}  // namespace JsonMapper_1_0
