/*
 * Pins how a unit id becomes a media folder, a data key and a media root, and what is logged on
 * the way. One table drives UnitFolder, UnitNumber and UnitKey over well-formed, odd, empty and
 * missing ids, with the fallbacks given per row. Two smaller tests fix the wording of the fallback
 * warnings and the root built from a folder.
 */
#include "games/common/unit_folder.h"

#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"

namespace games {
namespace {

using platform::LogLevel;
using Strings = std::vector<std::string>;

TEST(UnitFolder, FoldersKeysAndLogLinesOfEveryKindOfId) {
  struct Row {
    std::optional<std::string> id;
    std::string fallback_folder, fallback_key;
    std::string folder, key;
    // In the order logged: the id as given, then the id without its Ms and with a 1 at the end, so
    // MM5 gives 5. An empty or missing id logs the first line alone.
    Strings errors;
  };
  const Row rows[] = {
      {"M3", "01", "M1", "03", "M3", {"M3传的序号是啥", "3传的序号是啥1"}},
      {"M9", "01", "M1", "09", "M9", {"M9传的序号是啥", "9传的序号是啥1"}},
      {"M10", "01", "M1", "10", "M10", {"M10传的序号是啥", "10传的序号是啥1"}},
      {"M21", "18", "M3", "21", "M21", {"M21传的序号是啥", "21传的序号是啥1"}},
      // a leading zero is no third digit
      {"M03", "01", "M1", "03", "M3", {"M03传的序号是啥", "03传的序号是啥1"}},
      {"MM5", "06", "M4", "05", "M5", {"MM5传的序号是啥", "5传的序号是啥1"}},
      {"M100", "01", "M1", "100", "M100", {"M100传的序号是啥", "100传的序号是啥1"}},
      // no unit: each game's own fallback
      {"M0", "06", "M4", "06", "M4", {"M0传的序号是啥", "0传的序号是啥1"}},
      {"M-2", "18", "M9", "18", "M9", {"M-2传的序号是啥", "-2传的序号是啥1"}},
      {"Mx", "12", "M3", "12", "M3", {"Mx传的序号是啥", "x传的序号是啥1"}},
      {"M3a", "01", "M1", "01", "M1", {"M3a传的序号是啥", "3a传的序号是啥1"}},
      {"M 3", "01", "M1", "01", "M1", {"M 3传的序号是啥", " 3传的序号是啥1"}},
      {"M", "01", "M1", "01", "M1", {"M传的序号是啥", "传的序号是啥1"}},
      {"M99999999999", "01", "M1", "01", "M1", {"M99999999999传的序号是啥", "99999999999传的序号是啥1"}},
      {"", "01", "M1", "01", "M1", {"传的序号是啥"}},
      {std::nullopt, "18", "M9", "18", "M9", {"传的序号是啥"}},
  };
  for (const Row& row : rows) {
    const std::string shown = row.id.value_or("<missing>");
    // A new engine per row keeps the log lines of one id out of the next id's counts.
    platform::testing::HeadlessEngine h;
    EXPECT_EQ(UnitFolder(row.id, row.fallback_folder), row.folder) << shown;
    EXPECT_EQ(h.log().Lines(LogLevel::Error), row.errors) << shown;
    // The warnings are counted before UnitKey runs, since a key fallback logs a warning too.
    const bool fell_back = !UnitNumber(row.id);
    EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), fell_back ? 1u : 0u) << shown;
    EXPECT_EQ(UnitKey(row.id, row.fallback_key), row.key) << shown;
  }
}

TEST(UnitFolder, AFallbackIsNamedInAWarning) {
  platform::testing::HeadlessEngine h;
  UnitFolder("Mx", "06");
  UnitKey(std::nullopt, "M4");
  EXPECT_EQ(h.log().Lines(LogLevel::Warning), (Strings{"unit id \"Mx\" names no unit: the media folder is \"06\"",
                                                       "unit id missing names no unit: the data key is \"M4\""}));
}

TEST(UnitFolder, MediaRootsOfUnitsAndOfTheRetryPage) {
  EXPECT_EQ(UnitMediaRoot(FolderOfUnit(3)), "PY03/");
  EXPECT_EQ(UnitMediaRoot("12"), "PY12/");
  EXPECT_EQ(UnitMediaRoot(FolderOfUnit(3), "SX"), "SX03/");
}

}  // namespace
}  // namespace games
