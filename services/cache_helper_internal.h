/*
 * Gives the CacheHelper sources their JSON request texts and turns a bad reply into an exception.
 * A caller fills a body struct and passes it to ToJson; the struct's Describe names its fields to
 * the mapper.
 */
#pragma once
// Request bodies and small helpers shared by the CacheHelper sources.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/config/app_config.h"
#include "foundation/json_mapper/json_mapper.h"
#include "services/cache_helper.h"

namespace cache_helper_detail {

struct SessionBody {
  std::string session_token;
  std::string app_tag = std::string(AppConfig::Tag);
  template <typename V>
  void Describe(V& v) {
    v.Field("session_token", session_token);
    v.Field("app_tag", app_tag);
  }
};

// Callers fill this with braces by position, as in KeyBody{token, tag, key}, so the order of the
// members matters: two swapped strings would still compile.
struct KeyBody {
  std::string session_token;
  std::string app_tag = std::string(AppConfig::Tag);
  std::string key;
  template <typename V>
  void Describe(V& v) {
    v.Field("session_token", session_token);
    v.Field("app_tag", app_tag);
    v.Field("key", key);
  }
};

struct KeyDataBody {
  std::string session_token;
  std::string app_tag = std::string(AppConfig::Tag);
  std::string key;
  std::string data;
  template <typename V>
  void Describe(V& v) {
    v.Field("session_token", session_token);
    v.Field("app_tag", app_tag);
    v.Field("key", key);
    v.Field("data", data);
  }
};

template <typename T>
std::string ToJson(const T& value) {
  return JsonMapper_1_0::JsonMapper::ToJson(value);
}

// The body of a reply, or an empty text when it has none.
inline std::string BodyOf(const NetworkHelper::ResponseData& reply) { return reply.data.value_or(std::string()); }

// Marked noreturn, so a caller can use it as a guard and go on as if the condition held.
[[noreturn]] inline void Fail(const std::string& tag) { throw BackendError(tag); }

}  // namespace cache_helper_detail
