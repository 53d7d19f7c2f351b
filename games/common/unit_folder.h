#pragma once
// Where a game finds its unit: the unit id that the shell hands over ("M" followed by the unit number, the text of
// RootScene::MenuManager::unitID or Navigator::Param) turned into the two-digit folder of the unit's media ("03":
// "PY03/...") and into the key of the unit's data ("M3"). Each game passes its own fallback, used when the id is
// missing or names no unit; nothing is shown to the child.
//
// Reading an id: every leading "M" is removed and the rest must be a decimal integer (an optional "-" and digits,
// nothing else) of at least 1. "M3", "MM3" and "M03" all name unit 3; "M0", "M-2", "Mx" and "M" name none. An
// empty id is a missing one (the shell's unit id is empty until a unit is chosen).
//
// Free functions without state; UnitFolder logs, from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace games {

// The fallback folder of most games.
inline constexpr std::string_view kDefaultUnitFolder = "01";
// Where the media shared by every unit lie.
inline constexpr std::string_view kCommonMediaRoot = "common/";

// The unit number the id names, or nullopt.
std::optional<int> UnitNumber(const std::optional<std::string>& unit_id);

// The folder of a unit number of at least 1: two digits at least ("03", "12", "100").
std::string FolderOfUnit(int unit);

// The unit's folder, else fallback. Writes the id to the error log as games do, byte for byte: the id followed by
// "传的序号是啥" (a missing id as nothing), then, when there is an id, the id without its leading "M"s followed by
// "传的序号是啥1"; a fallback taken is logged as a warning naming the id and the fallback.
std::string UnitFolder(const std::optional<std::string>& unit_id, std::string_view fallback);

// The key of the unit's data: "M" followed by the unit number ("M03" gives "M3"), else fallback. The writer and the
// reader of a unit's record use this one rule, so they always meet under the same key. A fallback taken is logged
// as a warning.
std::string UnitKey(const std::optional<std::string>& unit_id, std::string_view fallback);

// The root of a unit's media: prefix + folder + "/" ("PY03/"; the retry page's "SX03/").
std::string UnitMediaRoot(std::string_view folder, std::string_view prefix = "PY");

}  // namespace games
