/*
 * Moves quiz results between memory and storage along two paths. The answer record goes to the
 * device settings as JSON text and comes back through ParseRecord, which turns unusable text into
 * an empty record, so callers need no error path. Stars and diamonds go through CacheHelper as a
 * chain: load the text, merge the new value in, save the result, log any failure. The merges never
 * lower a star count or add a diamond twice, so finishing a unit again does no harm.
 */
#include "games/quiz/maths_quiz/answer_record.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/json_mapper/json_mapper.h"
#include "games/common/game_kit.h"
#include "games/common/unit_folder.h"
#include "games/quiz/stored_values.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "services/cache_helper.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "shell/root_scene.h"

namespace QEV_Math_Dati_1_0 {
namespace {

using JsonMapper_1_0::JsonMapper;

// Logs a failed per-user update; nothing is retried and the quiz goes on.
void LogFailure(std::string_view what, const std::exception_ptr& error) {
  try {
    // Rethrowing is how the type behind an exception_ptr is recovered; the catch-all below keeps
    // an exception of a foreign type from escaping into the subscriber.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("{}: {}", what, e.what()));
  } catch (...) {
    platform::Log::Error(fmt::format("{}: unknown failure", what));
  }
}

}  // namespace

std::string RecordKey(const std::optional<std::string>& unit_id) { return games::UnitKey(unit_id, kFallbackRecordKey); }

std::string RecordText(const AnswerRecord& record) { return JsonMapper::ToJson(record); }

AnswerRecord ParseRecord(std::string_view text) {
  if (text.empty()) return {};
  // Measured before parsing, so oversized text costs a warning and not a parse.
  if (text.size() > games::quiz::kMaxStoredText) {
    platform::Log::Warning(fmt::format("answer record of {} bytes is over the limit: read as empty", text.size()));
    return {};
  }
  try {
    return JsonMapper::ToObject<AnswerRecord>(std::string(text));
  } catch (const std::exception& e) {
    platform::Log::Warning(fmt::format("answer record is no record ({}): read as empty", e.what()));
    return {};
  }
}

AnswerRecord StoredRecord(const std::string& key) { return ParseRecord(platform::Settings::Default().GetString(key)); }

void SaveAnswerRecord(const AnswerRecord& record, int right_count) {
  platform::Settings& settings = platform::Settings::Default();
  const std::string text = RecordText(record);
  const std::string key = RecordKey(games::MenuUnitId());
  // The count is tried only after the text was stored. If either write fails, both are written
  // again under the fallback key, so a text and its count can be found there as a pair.
  if (!settings.SetString(key, text) || !settings.SetInt(key + "_True", right_count)) {
    platform::Log::Warning(
        fmt::format("answer record not stored under \"{}\": stored under \"{}\"", key, kFallbackRecordKey));
    settings.SetString(kFallbackRecordKey, text);
    settings.SetInt(std::string(kFallbackRecordKey) + "_True", right_count);
  }
  platform::Log::Info(text + "___json");
}

AnswerRecord LoadAnswerRecord() {
  const std::string key = RecordKey(Navigator::Param);
  const std::string text = platform::Settings::Default().GetString(key);
  AnswerRecord record = ParseRecord(text);
  platform::Log::Info(text + "数据");
  platform::Log::Info(fmt::format("{}数量", record.answer_YesOrNo_list.size()));
  return record;
}

void SaveBestStars(int stars) {
  if (Navigator::Location.empty()) {
    platform::Log::Error("stars not saved: no lesson location");
    return;
  }
  const std::string key = std::to_string(Navigator::Location[0]);
  CacheHelper::LoadData("stars", 1)
      .SelectMany([key, stars](const std::string& text) {
        games::quiz::Stars best = games::quiz::ParseStars(text);
        int& stored = best[key];
        // A worse replay keeps the old result: stored 3 with a new 1 stays 3, stored 1 with a new
        // 2 becomes 2.
        stored = std::max(stored, stars);
        return CacheHelper::SaveData("stars", games::quiz::StarsText(best));
      })
      .Subscribe([](const int&) {}, [](std::exception_ptr error) { LogFailure("stars", error); });
}

void AddDiamond() {
  platform::Log::Info("get diamond");
  const std::vector<RootScene::RootScene::UnitInfo>& units = RootScene::RootScene::unitinfos;
  // The checks run left to right, so the index is proven in range before units is read with it.
  const bool found = !Navigator::Location.empty() && Navigator::Location[0] >= 0 &&
                     Navigator::Location[0] < static_cast<int>(units.size()) &&
                     !units[Navigator::Location[0]].items.empty();
  if (!found) {
    platform::Log::Error("no diamond id for the current unit");
    platform::Settings::Default().SetInt(kDiamondFailedKey, 1);
    return;
  }
  // A copy, because the lambda below captures it and may run after this function has returned.
  const std::string id = units[Navigator::Location[0]].items[0];
  platform::Log::Info("diamond: " + id);
  CacheHelper::LoadData("diamonds", 1)
      .SelectMany([id](const std::string& text) {
        std::vector<std::string> diamonds;
        // Also drops repeats already in the stored list, keeping first appearances in order: a, b,
        // a with the new id c is saved as a, b, c.
        for (std::string& stored : games::quiz::ParseWordList(text))
          if (std::find(diamonds.begin(), diamonds.end(), stored) == diamonds.end()) diamonds.push_back(stored);
        if (std::find(diamonds.begin(), diamonds.end(), id) == diamonds.end()) diamonds.push_back(id);
        return CacheHelper::SaveData("diamonds", games::quiz::WordListText(diamonds));
      })
      .Subscribe([](const int&) {}, [](std::exception_ptr error) { LogFailure("diamonds", error); });
}

}  // namespace QEV_Math_Dati_1_0
