/*
 * Fills the component with one unit's data: Awake settles the key first, because both readers look
 * their table up by lessonNum, then each reader loads a whole table and copies out the matching
 * entry.
 */
#include "games/letters/card_machine/zmdmmmf_read_json.h"

#include <fmt/format.h>

#include "foundation/json_mapper/json_mapper.h"
#include "games/letters/letter_game.h"
#include "platform/core/log.h"
#include "shell/menu_manager.h"

namespace QEV_ZNDMMMF_1_0 {

namespace {

template <typename T>
bool ReadTable(const char* path, T& out) {
  std::optional<T> table = games::letters::ReadBuiltInTable<T>("card machine", path);
  if (!table) return false;
  out = std::move(*table);
  return true;
}

}  // namespace

void ZMDMMMF_ReadJson::Awake() {
  lessonNum = RootScene::MenuManager::unitID.empty() ? kFallbackKey : RootScene::MenuManager::unitID;
  platform::Log::Error("lessonNum:" + lessonNum);
  OnReadJson();
  OnReadJsonAllLetter();
}

void ZMDMMMF_ReadJson::OnReadJson() {
  JsonMapper_1_0::OrderedMap<std::string, JsonData> table;
  // Cleared before the read, so a repeated call that fails cannot leave the flag vouching for an
  // earlier record; jsonData itself keeps its old contents then, so callers must ask HasJsonData
  // first.
  has_json_data_ = false;
  if (!ReadTable(kThemeTable, table)) return;
  if (const JsonData* record = table.Find(lessonNum)) {
    jsonData = *record;
    has_json_data_ = true;
  }
}

void ZMDMMMF_ReadJson::OnReadJsonAllLetter() {
  JsonMapper_1_0::OrderedMap<std::string, Letters> table;
  has_letters_ = false;
  if (!ReadTable(kSyllableTable, table)) return;
  for (const auto& [key, letters] : table)
    if (key == lessonNum) {
      dic_Letter = letters;
      has_letters_ = true;
    }
}

}  // namespace QEV_ZNDMMMF_1_0
