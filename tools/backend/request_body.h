#pragma once
// Reading request bodies: JSON whatever the headers say, nesting bounded, and the fields the routes take.
// Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend {

using json = nlohmann::ordered_json;

// Bodies nest a few levels at most; deeper ones are refused before anything walks them recursively.
inline constexpr size_t kMaxJsonDepth = 32;

struct JsonBody {
  std::optional<json> object;  // set when the body is a JSON object (an empty body counts as {})
  std::string error;           // why not, otherwise
};

// The body as a JSON object, with or without a leading byte-order mark.
JsonBody ReadJsonBody(std::string_view body);

std::optional<std::string> TextField(const json& j, const char* key);
// An integer given as a JSON number or as decimal text (the login scene sends the account id as text).
std::optional<int> IntField(const json& j, const char* key);
// The first of `keys` that is missing or not text, or nullptr when all are texts.
const char* MissingText(const json& j, std::initializer_list<const char*> keys);

// A copy with the text values of credential fields ("token", "session_token", "session", "verify_code")
// replaced by "***", at any depth.
json MaskSecrets(json j);

}  // namespace backend
