/*
 * Turns stored text into checked values and back. Both readers first pass through Parsed, which
 * handles empty, oversized and malformed text, and then test the shape of the JSON themselves.
 * Stars are filtered member by member, while a word list is taken whole or not at all.
 */
#include "games/quiz/stored_values.h"

#include <fmt/format.h>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/json_mapper.h"
#include "games/common/game_kit.h"
#include "platform/core/log.h"

namespace games::quiz {
namespace {

using JsonMapper_1_0::JsonData;
using JsonMapper_1_0::JsonMapper;

// The stored text as dynamic JSON, or nullopt (logged) when it is too long or not JSON. Empty text is no value.
std::optional<JsonData> Parsed(std::string_view text, std::string_view what) {
  if (text.empty()) return std::nullopt;
  // Tested before the text is copied and parsed, so an oversized value costs neither.
  if (text.size() > kMaxStoredText) {
    platform::Log::Warning(
        fmt::format("stored {} of {} bytes is over the limit of {}: read as empty", what, text.size(), kMaxStoredText));
    return std::nullopt;
  }
  // A parse failure arrives as an exception and ends here, so callers only have to test the
  // optional.
  try {
    return JsonMapper::ToObject<JsonData>(std::string(text));
  } catch (const std::exception& e) {
    platform::Log::Warning(fmt::format("stored {} is not JSON ({}): read as empty", what, e.what()));
    return std::nullopt;
  }
}

}  // namespace

Stars ParseStars(std::string_view text) {
  Stars stars;
  const std::optional<JsonData> value = Parsed(text, "stars");
  if (!value) return stars;
  if (!value->IsObject()) {
    platform::Log::Warning("stored stars are no JSON object: read as empty");
    return stars;
  }
  for (const auto& [name, count] : value->ObjectValue) {
    // The range is tested on the stored integer before the narrowing cast below, so the cast
    // cannot change the value.
    const bool in_range = count.IsInteger() && count.IntegerValue >= 0 && count.IntegerValue <= kMaxStars;
    // With the limits 98 and 3, "98": 3 is kept, while "99": 1 and "5": 4 are skipped and the loop
    // goes on.
    if (!ParseBoundedInt(name, 0, kMaxUnitIndex) || !in_range) {
      // The name is cut to the entry limit so that a huge member name cannot flood the log.
      platform::Log::Warning(fmt::format("stored stars: member \"{}\" is left out", name.substr(0, kMaxEntryText)));
      continue;
    }
    stars.Add(name, static_cast<int>(count.IntegerValue));
  }
  return stars;
}

std::string StarsText(const Stars& stars) { return JsonMapper::ToJson(stars); }

std::vector<std::string> ParseWordList(std::string_view text) {
  const std::optional<JsonData> value = Parsed(text, "list");
  if (!value) return {};
  const std::optional<std::vector<std::string>> words = StringsOf(&*value);
  if (!words) {
    platform::Log::Warning("stored list is no JSON array of strings: read as empty");
    return {};
  }
  if (words->size() > kMaxListEntries) {
    platform::Log::Warning(fmt::format("stored list of {} entries is over the limit of {}: read as empty",
                                       words->size(), kMaxListEntries));
    return {};
  }
  // One overlong entry drops the whole list, so a caller never sees a list with gaps.
  for (const std::string& word : *words)
    if (word.size() > kMaxEntryText) {
      platform::Log::Warning(fmt::format("stored list holds an entry of {} bytes: read as empty", word.size()));
      return {};
    }
  return *words;
}

std::string WordListText(const std::vector<std::string>& words) { return JsonMapper::ToJson(words); }

std::optional<int> ParseBoundedInt(std::string_view text, int low, int high) {
  const std::optional<int> value = DecimalOf(text);
  // Both ends are included: for 0 to 98, "0" and "98" pass and "99" gives nullopt.
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

}  // namespace games::quiz
