/*
 * Wraps nlohmann::json nodes in typed reads that never throw on a wrong kind, and holds the parts
 * of field reading that need no template. A DocValue carries an untyped node pointer, which NodeOf
 * turns back into JSON for each query. FieldReader::Read asks a view for its kind, converts the
 * value, and on a mismatch goes through Wrong, which reports to the FieldContext.
 * ReportUnknownFields belongs after the Describe visit, because it compares the document's members
 * with the names gathered by then.
 */
#include "platform/scene/field_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace platform {
using Json = nlohmann::json;

// ---- DocValue ----

namespace {
// A view without a node reads as JSON null, so the queries below need no null check of their own.
const Json& NodeOf(const void* node) {
  static const Json null_value;
  return node ? *static_cast<const Json*>(node) : null_value;
}
}  // namespace

bool DocValue::IsNull() const { return NodeOf(node_).is_null(); }
bool DocValue::IsBool() const { return NodeOf(node_).is_boolean(); }
bool DocValue::IsInteger() const { return NodeOf(node_).is_number_integer(); }
bool DocValue::IsNumber() const { return NodeOf(node_).is_number(); }
bool DocValue::IsString() const { return NodeOf(node_).is_string(); }
bool DocValue::IsArray() const { return NodeOf(node_).is_array(); }
bool DocValue::IsObject() const { return NodeOf(node_).is_object(); }
bool DocValue::AsBool() const { return IsBool() && NodeOf(node_).get<bool>(); }
// Unsigned values above INT64_MAX are capped rather than wrapped to a negative number:
// 9223372036854775808 gives 9223372036854775807. A value written as 3.0 is a float in JSON terms
// and gives 0 here.
int64_t DocValue::AsInteger() const {
  const Json& j = NodeOf(node_);
  if (j.is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX));
  return j.is_number_integer() ? j.get<int64_t>() : 0;
}
double DocValue::AsNumber() const { return IsNumber() ? NodeOf(node_).get<double>() : 0.0; }
std::string_view DocValue::AsString() const {
  return IsString() ? std::string_view(NodeOf(node_).get_ref<const std::string&>()) : std::string_view();
}
size_t DocValue::Size() const {
  const Json& j = NodeOf(node_);
  return j.is_array() || j.is_object() ? j.size() : 0;
}
DocValue DocValue::At(size_t index) const {
  const Json& j = NodeOf(node_);
  return j.is_array() && index < j.size() ? DocValue(&j[index]) : DocValue();
}
// An absent member gives nullopt, while one written as null gives a view of null.
// FieldReader::Field relies on the difference: the first leaves the field alone, the second is
// read.
std::optional<DocValue> DocValue::Member(std::string_view name) const {
  const Json& j = NodeOf(node_);
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(name);
  if (it == j.end()) return std::nullopt;
  return DocValue(&*it);
}
std::vector<std::string_view> DocValue::MemberNames() const {
  std::vector<std::string_view> names;
  const Json& j = NodeOf(node_);
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) names.push_back(it.key());
  return names;
}
std::string DocValue::Brief() const {
  const Json& j = NodeOf(node_);
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: {
      // The replace handler matters: with the default one, dump throws on text that is not valid
      // UTF-8.
      std::string dumped = j.dump(-1, ' ', false, Json::error_handler_t::replace);
      return dumped.size() > 40 ? dumped.substr(0, 37) + "..." : dumped;
    }
  }
}

std::string DocPlace::Text() const {
  switch (kind) {
    case Kind::Object: return fmt::format("object \"{}\"", name);
    case Kind::Component: return fmt::format("component \"{}\"", name);
    case Kind::Field: return fmt::format("field \"{}\"", name);
    case Kind::Member: return fmt::format("member \"{}\"", name);
    case Kind::Element: return fmt::format("[{}]", index);
    case Kind::Binding: return fmt::format("binding {}", index);
  }
  return {};
}

// ---- FieldReader ----

void FieldReader::ReportUnknownFields() {
  for (const std::string_view name : object_.MemberNames())
    if (std::find(described_.begin(), described_.end(), name) == described_.end())
      context_.Error("unknown field \"" + std::string(name) + "\"");
}

// Returns false in every case, so that a reader can report and fail in one return statement.
bool FieldReader::Wrong(DocValue v, std::string_view wanted) {
  context_.Error("expected " + std::string(wanted) + ", found " + v.Brief());
  return false;
}

// May have written some of out before it fails, so callers pass a local array and use it only on
// true. Entries the list lacks keep the caller's defaults: [1, 0, 0] read as a Color keeps alpha
// 1.
bool FieldReader::Floats(DocValue v, float* out, size_t min_count, size_t max_count, std::string_view form) {
  if (!v.IsArray() || v.Size() < min_count || v.Size() > max_count) return Wrong(v, form);
  for (size_t i = 0; i < v.Size(); ++i) {
    if (!v.At(i).IsNumber()) return Wrong(v, form);
    out[i] = static_cast<float>(v.At(i).AsNumber());
  }
  return true;
}

// True with a null o means "none" was asked for; false means a failure, with FindObject or Wrong
// having reported it.
bool FieldReader::Object(DocValue v, GameObject*& o) {
  o = nullptr;
  if (v.IsNull() || (v.IsString() && v.AsString().empty())) return true;
  if (!v.IsString()) return Wrong(v, "an object path");
  o = context_.FindObject(v.AsString());
  return o != nullptr;
}

}  // namespace platform
