/*
 * Parses request bodies and picks typed fields out of them without throwing on bad input.
 * ReadJsonBody bounds the nesting on the raw text before the recursive parser sees it, and the
 * field readers answer nullopt for a missing or unsuitable value. MaskSecrets rewrites a value
 * recursively.
 */
#include "request_body.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace backend {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 4> kSecretFields = {"token", "session_token", "session", "verify_code"};

// The deepest nesting of arrays and objects in a JSON text, strings skipped; malformed text is the parser's
// business.
size_t NestingDepth(std::string_view text) {
  // For {"a":[1,"]"]} the deepest level is 2: the bracket inside the string is skipped. The depth
  // > 0 test below keeps stray closing brackets from wrapping the unsigned counter.
  size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

JsonBody ReadJsonBody(std::string_view body) {
  // Removed first, since the mark's bytes would make a blank body look like content.
  if (body.starts_with(kBom)) body.remove_prefix(kBom.size());
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return {json::object(), ""};
  if (NestingDepth(body) > kMaxJsonDepth) return {std::nullopt, "the body nests too deeply"};
  // With exceptions off, malformed text comes back as a discarded value, tested below.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return {std::nullopt, "the body is not a JSON object"};
  return {std::move(parsed), ""};
}

std::optional<std::string> TextField(const json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  return j[key].get<std::string>();
}

std::optional<int> IntField(const json& j, const char* key) {
  if (!j.contains(key)) return std::nullopt;
  const auto& v = j[key];
  // Unsigned must be tested first, because is_number_integer also holds for unsigned values:
  // 18446744073709551615 read as int64_t would become -1 and pass the range check.
  if (v.is_number_unsigned()) {
    const auto n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(n);
  }
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
  }
  if (v.is_string()) {
    const auto s = v.get<std::string>();
    // Nine digits at most, 999999999, fit an int, so stoi cannot overflow. Text with a sign is
    // refused, although a JSON number may be negative.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(s);
  }
  return std::nullopt;
}

const char* MissingText(const json& j, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (!TextField(j, key)) return key;
  return nullptr;
}

json MaskSecrets(json j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const bool secret = std::find(kSecretFields.begin(), kSecretFields.end(), it.key()) != kSecretFields.end();
      // Values under a secret name that are not text are still searched: {"session":{"token":"x"}}
      // becomes {"session":{"token":"***"}}.
      it.value() = secret && it.value().is_string() ? json("***") : MaskSecrets(std::move(it.value()));
    }
  } else if (j.is_array()) {
    for (auto& value : j) value = MaskSecrets(std::move(value));
  }
  return j;
}

}  // namespace backend
