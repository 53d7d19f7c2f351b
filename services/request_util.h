#pragma once
// The login scene's request utility over the engine-style web request (platform::net::WebRequest): one POST with
// a JSON, form or XML body, an image download, and reply texts mapped to records. No operation judges the status:
// the finished request is handed back and the caller reads status, error flags and text.
//
// JSON bodies are written compactly with members in declaration (or insertion) order and non-ASCII characters as
// they are. Records are described with their Describe member template; supported field types: std::string,
// bool, 32/64-bit integers, double, std::optional of these, nested records, std::vector of any of these, and
// text-keyed maps (OrderedMap or std::map) of any of these.
//
// Threads: main thread of a running engine; the tasks complete on the main thread. Every request carries the
// web request's default time-outs and trusts the CA file of BackendSettings on top of the system's authorities.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/ordered_map.h"
#include "platform/assets/texture.h"
#include "platform/core/text.h"
#include "platform/net/web_request.h"
#include "platform/task/task.h"
#include "services/value_text.h"

namespace request_util_detail {

using JsonMapper_1_0::JsonData;
using JsonMapper_1_0::OrderedMap;

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsTextMap : std::false_type {};
template <typename V>
struct IsTextMap<OrderedMap<std::string, V>> : std::true_type {};
template <typename V>
struct IsTextMap<std::map<std::string, V>> : std::true_type {};

template <typename T>
JsonData ToData(const T& value);
template <typename T>
void FromData(const JsonData& data, T& value);

struct DataWriter {
  JsonData object;
  template <typename T>
  void Field(std::string_view name, T& value) {
    object.ObjectValue.Add(std::string(name), ToData(value));
  }
};

struct DataReader {
  const JsonData& object;
  template <typename T>
  void Field(std::string_view name, T& value) {
    if (const JsonData* member = object.ObjectValue.Find(std::string(name))) FromData(*member, value);
  }
};

JsonData TextData(std::string text);
[[noreturn]] void Mismatch(std::string_view expected);

template <typename T>
JsonData ToData(const T& value) {
  JsonData d;
  if constexpr (std::is_same_v<T, std::string>) {
    d = TextData(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    d.type = JsonData::Type::Bool;
    d.BoolValue = value;
  } else if constexpr (std::is_integral_v<T>) {
    d.type = JsonData::Type::Integer;
    d.IntegerValue = value;
  } else if constexpr (std::is_floating_point_v<T>) {
    d.type = JsonData::Type::Floating;
    d.FloatingValue = value;
  } else if constexpr (std::is_same_v<T, JsonData>) {
    d = value;
  } else if constexpr (IsOptional<T>::value) {
    if (value) d = ToData(*value);
  } else if constexpr (IsVector<T>::value) {
    d.type = JsonData::Type::Array;
    for (const auto& element : value) d.ArrayValue.push_back(ToData(element));
  } else if constexpr (IsTextMap<T>::value) {
    d.type = JsonData::Type::Object;
    for (const auto& [key, element] : value) d.ObjectValue.Add(key, ToData(element));
  } else {
    DataWriter writer;
    writer.object.type = JsonData::Type::Object;
    const_cast<T&>(value).Describe(writer);
    d = std::move(writer.object);
  }
  return d;
}

template <typename T>
void FromData(const JsonData& data, T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (data.IsObject() || data.IsArray()) Mismatch("text");
    value = ::ScalarText(data);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!data.IsBool()) Mismatch("boolean");
    value = data.BoolValue;
  } else if constexpr (std::is_integral_v<T>) {
    if (data.IsString()) {
      value = static_cast<T>(std::stoll(data.StringValue));
    } else {
      if (!data.IsInteger()) Mismatch("integer");
      value = static_cast<T>(data.IntegerValue);
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!data.IsNumber()) Mismatch("number");
    value = static_cast<T>(data.GetNumber());
  } else if constexpr (std::is_same_v<T, JsonData>) {
    value = data;
  } else if constexpr (IsOptional<T>::value) {
    if (data.IsNull()) {
      value.reset();
    } else {
      value.emplace();
      FromData(data, *value);
    }
  } else if constexpr (IsVector<T>::value) {
    if (!data.IsArray()) Mismatch("array");
    value.clear();
    for (const auto& element : data.ArrayValue) FromData(element, value.emplace_back());
  } else if constexpr (IsTextMap<T>::value) {
    if (!data.IsObject()) Mismatch("object");
    value = T{};
    for (const auto& [key, element] : data.ObjectValue) FromData(element, value[key]);
  } else {
    if (!data.IsObject()) Mismatch("object");
    DataReader reader{data};
    value.Describe(reader);
  }
}

// JSON text of a value: compact, non-ASCII characters as they are.
std::string WriteJson(const JsonData& data);
// Throws std::invalid_argument for a text that is not one JSON value.
JsonData ReadJson(std::string_view text);

}  // namespace request_util_detail

class RequestUtil {
 public:
  using Request = std::shared_ptr<platform::net::WebRequest>;

  template <typename T>
  static platform::Task<Request> PostRequestAsync(const std::string& url, const T& data) {
    return Send(PostRequest(url, data));
  }
  static platform::Task<Request> PostRequestAsync(const std::string& url, std::nullptr_t) {
    return Send(PostRequest(url, nullptr));
  }
  // The request of PostRequestAsync, not sent: the caller sends it.
  template <typename T>
  static Request PostRequest(const std::string& url, const T& data) {
    return MakeJsonPost(url, request_util_detail::WriteJson(request_util_detail::ToData(data)));
  }
  static Request PostRequest(const std::string& url, std::nullptr_t) { return MakeJsonPost(url, "{}"); }

  // Form body "k=v&k2=v2" from a record or map of text values (an empty form is an empty body).
  template <typename T>
  static platform::Task<Request> PostRequestFormAsync(const std::string& url, const T& data) {
    return PostRequestFormAsync(url, FormBody(request_util_detail::ToData(data)));
  }
  static platform::Task<Request> PostRequestFormAsync(const std::string& url, std::nullptr_t) {
    return PostRequestFormAsync(url, std::string());
  }
  static platform::Task<Request> PostRequestFormAsync(const std::string& url, const std::string& data);
  static platform::Task<Request> PostRequestFormAsync(const std::string& url, const char* data) {
    return PostRequestFormAsync(url, std::string(data));
  }
  static platform::Task<Request> PostRequestFormAsyncXML(const std::string& url, const std::string& data);
  // nullptr for a network error, an error status or a reply that is no PNG/JPEG picture (logged).
  static platform::Task<std::shared_ptr<platform::Texture>> DownloadImage(const std::string& MediaUrl);

  // The reply text without its first character (one UTF-8 character, a byte-order mark being one) mapped to T;
  // failing that, the whole text (whose failure throws).
  template <typename T>
  static T ParseText(const Request& request) {
    return ParseText<T>(request->Text());
  }
  template <typename T>
  static T ParseText(const std::string& text) {
    T value{};
    try {
      if (text.empty()) throw std::invalid_argument("empty reply");
      const std::string_view rest = std::string_view(text).substr(platform::text::FirstUtf8CharLength(text));
      request_util_detail::FromData(request_util_detail::ReadJson(rest), value);
      return value;
    } catch (const std::exception&) {
      value = T{};
    }
    request_util_detail::FromData(request_util_detail::ReadJson(text), value);
    return value;
  }

  // A reply text mapped to T, a leading byte-order mark dropped (and nothing else); std::invalid_argument for a
  // text that is no JSON value or does not fit T.
  template <typename T>
  static T ParseReply(std::string_view text) {
    T value{};
    request_util_detail::FromData(request_util_detail::ReadJson(platform::text::WithoutByteOrderMark(text)), value);
    return value;
  }

  // Whole seconds from the Unix epoch to a local date and time (tm_isdst is worked out from the zone).
  static int64_t ConvertDateTimeToLong(std::tm time);
  // Backslash escapes turned into characters; std::invalid_argument on a malformed escape.
  static std::string UnicodeToString(const std::string& srcText);

  static std::string FormBody(const JsonMapper_1_0::JsonData& data);

 private:
  static Request MakeJsonPost(const std::string& url, const std::string& body);
  static platform::Task<Request> Send(Request request);
};
