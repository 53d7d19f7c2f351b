// The JSON object mapper's reader, fed the texts that backend replies, stored values, tables and phone messages bring.
// For every input:
//   - reading fails only with JsonException, never with anything else;
//   - a text that strict JSON accepts reads as a dynamic value, unless it is one of the documented refusals (nesting
//     deeper than kMaxDepth, an integer beyond 64 bits, a repeated member name), and reads as the same value that
//     nlohmann's parser gives;
//   - what reads writes back as printable ASCII that reads again and writes the same text (a fixpoint), for the dynamic
//     value and for declared types of every kind the entries handle.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/config/bundle_filter.h"
#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/tuple.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace JsonMapper_1_0;
using qev_fuzz::Check;
using qev_fuzz::Fail;

using CorvixEngine::Tools::BundleFilter;

// A member of every kind the built-in entries read.
struct Everything {
  bool b = false;
  std::int16_t i16 = 0;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  float f32 = 0;
  double f64 = 0;
  std::string text;
  std::optional<std::string> maybe_text;
  Bytes bytes;
  BundleFilter::StoreType store = BundleFilter::StoreType::StreamingAsset;
  std::vector<std::int32_t> list;
  OrderedSet<std::int32_t> set;
  OrderedMap<std::string, std::vector<std::int32_t>> by_name;
  OrderedMap<std::int32_t, std::int32_t> by_number;
  Tuple<std::string, float, std::vector<std::int32_t>> tuple;
  std::pair<std::int32_t, std::string> pair;
  BundleFilter filter;
  std::optional<BundleFilter> maybe_filter;
  std::vector<BundleFilter> filters;
  std::vector<std::vector<std::string>> table;
  JsonData any;
  template <typename V>
  void Describe(V& v) {
    v.Field("b", b);
    v.Field("i16", i16);
    v.Field("i32", i32);
    v.Field("i64", i64);
    v.Field("f32", f32);
    v.Field("f64", f64);
    v.Field("text", text);
    v.Field("maybe_text", maybe_text);
    v.Field("bytes", bytes);
    v.Field("store", store);
    v.Field("list", list);
    v.Field("set", set);
    v.Field("by_name", by_name);
    v.Field("by_number", by_number);
    v.Field("tuple", tuple);
    v.Field("pair", pair);
    v.Field("filter", filter);
    v.Field("maybe_filter", maybe_filter);
    v.Field("filters", filters);
    v.Field("table", table);
    v.Field("any", any);
  }
};

using Json = nlohmann::ordered_json;

bool IsPrintableAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Reads text as T; nullopt when the mapper refuses it, which it may only do with JsonException.
template <typename T>
std::optional<T> Read(std::string_view text, std::string* refusal = nullptr) {
  try {
    return JsonMapper::ToObject<T>(text);
  } catch (const JsonException& e) {
    if (refusal) *refusal = e.what();
    return std::nullopt;
  }
}

// What reads as T writes back as printable ASCII, and that text reads again to the same text.
template <typename T>
void CheckFixpoint(std::string_view text) {
  const auto value = Read<T>(text);
  if (!value) return;
  const std::string written = JsonMapper::ToJson(*value);
  Check(IsPrintableAscii(written), "written text is not printable ASCII: " + written);
  std::string refusal;
  const auto again = Read<T>(written, &refusal);
  if (!again) Fail("written text does not read back (" + refusal + "): " + written);
  const std::string rewritten = JsonMapper::ToJson(*again);
  Check(rewritten == written, "text changes on a second round: " + written + " then " + rewritten);
}

size_t Depth(const Json& j) {
  size_t deepest = 0;
  std::vector<std::pair<const Json*, size_t>> stack{{&j, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    if (node->is_structured())
      for (const Json& child : *node) stack.push_back({&child, depth + 1});
  }
  return deepest;
}

bool HasUnsignedBeyondInt64(const Json& j) {
  if (j.is_number_unsigned()) return j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
  if (j.is_structured())
    for (const Json& child : j)
      if (HasUnsignedBeyondInt64(child)) return true;
  return false;
}

// Whether the mapper's value is the one nlohmann read; where reports the first difference.
bool SameValue(const JsonData& d, const Json& j, std::string& where) {
  auto differ = [&](std::string what) {
    where = std::move(what);
    return false;
  };
  switch (j.type()) {
    case Json::value_t::null: return d.IsNull() || differ("null");
    case Json::value_t::boolean: return (d.IsBool() && d.BoolValue == j.get<bool>()) || differ("boolean");
    case Json::value_t::number_integer:
      return (d.IsInteger() && d.IntegerValue == j.get<std::int64_t>()) || differ("integer " + j.dump());
    case Json::value_t::number_unsigned: {
      // Beyond 64-bit signed integers a dynamic value may hold the number as floating.
      const auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX))
        return (d.IsInteger() && d.IntegerValue == static_cast<std::int64_t>(u)) || differ("integer " + j.dump());
      return (d.IsFloating() && d.FloatingValue == static_cast<double>(u)) || differ("integer " + j.dump());
    }
    case Json::value_t::number_float:
      return (d.IsFloating() && d.FloatingValue == j.get<double>()) || differ("number " + j.dump());
    case Json::value_t::string:
      return (d.IsString() && d.StringValue == j.get_ref<const std::string&>()) || differ("string " + j.dump());
    case Json::value_t::array:
      if (!d.IsArray() || d.ArrayValue.size() != j.size()) return differ("array of " + std::to_string(j.size()));
      for (size_t i = 0; i < j.size(); ++i)
        if (!SameValue(d.ArrayValue[i], j[i], where)) return false;
      return true;
    case Json::value_t::object: {
      if (!d.IsObject() || d.ObjectValue.size() != j.size()) return differ("object of " + std::to_string(j.size()));
      auto member = d.ObjectValue.begin();
      for (auto it = j.begin(); it != j.end(); ++it, ++member) {
        if (member->first != it.key()) return differ("member " + it.key());
        if (!SameValue(member->second, it.value(), where)) return false;
      }
      return true;
    }
    default: return differ("a kind JSON does not have");
  }
}

// A strict JSON text with a repeated member name in one object (nlohmann keeps the last, the mapper refuses it).
bool HasRepeatedMember(std::string_view text) {
  bool repeated = false;
  std::vector<std::vector<std::string>> names;  // per open object
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) names.emplace_back();
    if (event == Json::parse_event_t::object_end) names.pop_back();
    if (event == Json::parse_event_t::key) {
      const std::string& key = parsed.get_ref<const std::string&>();
      for (const auto& seen : names.back()) repeated |= seen == key;
      names.back().push_back(key);
    }
    return true;
  };
  [[maybe_unused]] const Json parsed = Json::parse(text, callback, false);
  return repeated;
}

void CheckAgainstStrictJson(std::string_view text) {
  // nlohmann's parser takes a NUL byte for the end of the text; no JSON text holds one.
  if (text.find('\0') != std::string_view::npos) return;
  const Json strict = Json::parse(text, nullptr, false);
  if (strict.is_discarded()) return;
  std::string refusal;
  const auto value = Read<JsonData>(text, &refusal);
  if (!value) {
    const bool documented = Depth(strict) > static_cast<size_t>(JsonMapper::kMaxDepth) ||
                            HasUnsignedBeyondInt64(strict) || HasRepeatedMember(text) ||
                            refusal.find("integer out of range") != std::string::npos;
    Check(documented, "strict JSON refused (" + refusal + "): " + std::string(text));
    return;
  }
  std::string where;
  Check(SameValue(*value, strict, where), "read differs from strict JSON at " + where + ": " + std::string(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qev_fuzz::QuietLog();
  const std::string_view text = qev_fuzz::AsText(data, size);
  CheckAgainstStrictJson(text);
  CheckFixpoint<JsonData>(text);
  CheckFixpoint<Everything>(text);
  CheckFixpoint<std::vector<Everything>>(text);
  CheckFixpoint<OrderedMap<std::string, JsonData>>(text);
  CheckFixpoint<std::vector<std::optional<std::string>>>(text);
  CheckFixpoint<Tuple<std::string, float, std::vector<std::int32_t>>>(text);
  CheckFixpoint<Bytes>(text);
  CheckFixpoint<double>(text);
  return 0;
}
