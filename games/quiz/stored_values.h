#pragma once
// The per-user values the quiz games keep on the backend ("stars", "diamonds", "current_index", "cards"), read within
// bounds: they come from the network, so a value is taken only when it has its form, and nothing is ever indexed
// with a stored number that was not checked. Every reader gives the empty value (and logs a warning) for text that
// breaks the form or exceeds its size cap; the writers give the compact JSON text the selection screen reads.
//
// Free functions without state, any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_mapper/ordered_map.h"

namespace games::quiz {

// Longest stored text read (a larger one is malformed).
inline constexpr size_t kMaxStoredText = 64 * 1024;
// Most entries of a stored list, and the longest entry.
inline constexpr size_t kMaxListEntries = 1024;
inline constexpr size_t kMaxEntryText = 256;
// Unit indexes a "stars" member may name (units 1 to 99), and the star counts it may hold.
inline constexpr int kMaxUnitIndex = 98;
inline constexpr int kMaxStars = 3;

// "stars": unit index (decimal text) -> best star count.
using Stars = JsonMapper_1_0::OrderedMap<std::string, int>;

// A JSON object whose members are unit indexes with an integer 0 to 3; members that break this are left out.
Stars ParseStars(std::string_view text);
std::string StarsText(const Stars& stars);

// A JSON array of strings, each at most kMaxEntryText bytes, at most kMaxListEntries of them; anything else is empty.
std::vector<std::string> ParseWordList(std::string_view text);
std::string WordListText(const std::vector<std::string>& words);

// A decimal integer within [low, high]; nullopt for anything else (empty text included).
std::optional<int> ParseBoundedInt(std::string_view text, int low, int high);

}  // namespace games::quiz
