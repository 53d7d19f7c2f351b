/*
 * Turns JSON text into a shared tree and writes the string and number literals from which Writer
 * builds its output. Parse reports an oversized, too deep or malformed text as nullopt with a
 * message. The append functions check nothing themselves: Writer first refuses non-finite numbers
 * and, through StringOk, text values that are not UTF-8.
 */
#include "platform/scene/json_utility.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/text.h"

namespace platform {
namespace {

using Json = nlohmann::json;

struct TooDeep {};

}  // namespace

std::optional<JsonUtility::Parsed> JsonUtility::Parsed::Parse(std::string_view text, std::string& error) {
  if (text.size() > kMaxTextBytes) {
    error = fmt::format("a text of {} bytes is over the cap of {}", text.size(), kMaxTextBytes);
    return std::nullopt;
  }
  // The parser reports the depth of every value it opens: a deeper one stops it before it goes on.
  const Json::parser_callback_t depth_check = [](int depth, Json::parse_event_t event, Json&) {
    // The outermost value has depth 0, so 32 nested levels (0 to 31) pass and the 33rd throws.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= kMaxDepth)
      throw TooDeep{};
    return true;
  };
  auto tree = std::make_shared<Json>();
  try {
    *tree = Json::parse(text.begin(), text.end(), depth_check);
  } catch (const TooDeep&) {
    error = fmt::format("nested deeper than {} levels", kMaxDepth);
    return std::nullopt;
  } catch (const Json::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  Parsed parsed;
  // The shared pointer keeps the deleter made for Json, so the tree is freed properly although
  // tree_ points to const void.
  parsed.tree_ = std::move(tree);
  return parsed;
}

void JsonUtility::AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed, and be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        else out += c;
    }
  }
  out += '"';
}

void JsonUtility::AppendNumber(std::string& out, double value) { out += fmt::format("{}", value); }
// Kept apart from double: 0.1f gives 0.1, while widened first it would give 0.10000000149011612.
void JsonUtility::AppendNumber(std::string& out, float value) { out += fmt::format("{}", value); }

bool JsonUtility::Writer::StringOk(const std::string& text) {
  if (text::IsValidUtf8(text)) return true;
  error_ = "a text that is not UTF-8";
  return false;
}

}  // namespace platform
