#pragma once
// The maths quiz's results that outlive its scene: the answer record of its first round (device settings), the
// right-answer count and the diamond flags (device settings), and the per-user "stars" and "diamonds" (backend,
// through CacheHelper with its device mirror), which the selection screen reads to draw the unit cards.
//
// One record type serves every reader: the quiz, its retry page and the summary page all name the same struct.
//
// Keys. The record of a unit lives under the unit's data key, "M" followed by the unit number: the quiz writes it
// under the key of RootScene::MenuManager::unitID and the readers read it under the key of Navigator::Param, both
// through RecordKey, so writer and reader always meet ("M03" and "M3" are one unit); an id that names no unit
// gives "M1". The right-answer count lives under the key + "_True", the diamond-shown flag under the key +
// "_zuanshi". An absent or malformed stored record reads as an empty record.
//
// Main thread only. SaveBestStars and AddDiamond return at once; their read-change-write of the per-user value
// completes later on the main thread, a failure only logged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The quiz answer record: five parallel lists, entry i for the i-th question of the first round, in asking order.
// Its text form is one JSON object with exactly these members, in this order.
struct AnswerRecord {
  std::vector<std::string> tigan_str_list;          // question texts
  std::vector<std::string> true_name_list;          // asset name of the right picture
  std::vector<std::string> left_sprite_name_list;   // asset name of the picture shown on the left
  std::vector<std::string> right_sprite_name_list;  // asset name of the picture shown on the right
  std::vector<bool> answer_YesOrNo_list;            // answered right (false: wrong or timed out)

  template <typename V>
  void Describe(V& v) {
    v.Field("tigan_str_list", tigan_str_list);
    v.Field("true_name_list", true_name_list);
    v.Field("left_sprite_name_list", left_sprite_name_list);
    v.Field("right_sprite_name_list", right_sprite_name_list);
    v.Field("answer_YesOrNo_list", answer_YesOrNo_list);
  }
  bool operator==(const AnswerRecord&) const = default;
};

namespace CommonGame_2_0 {
using AnswerRecord = ::AnswerRecord;
}

namespace QEV_Math_Dati_1_0 {

using AnswerRecord = ::AnswerRecord;

// The fallback key of every record, count and flag.
inline constexpr const char* kFallbackRecordKey = "M1";
// The device flag set when the diamond id could not be found.
inline constexpr const char* kDiamondFailedKey = "M1_CG_ZuanShi";
// The device flag set once the first diamond voice has played.
inline constexpr const char* kFirstDiamondVoiceKey = "zuanshi_clip";

// The stored key of a unit's record: "M" + unit number, "M1" for an id that names no unit.
std::string RecordKey(const std::optional<std::string>& unit_id);
// The record's text form; the record read back from text (empty, with a warning, for text that is no record).
std::string RecordText(const AnswerRecord& record);
AnswerRecord ParseRecord(std::string_view text);
// The record stored under key, empty when there is none.
AnswerRecord StoredRecord(const std::string& key);

// Writes the record under the key of RootScene::MenuManager::unitID and right_count under that key + "_True";
// when either write fails, both go to "M1" and "M1_True". Logs the text followed by "___json".
void SaveAnswerRecord(const AnswerRecord& record, int right_count);
// Reads the record under the key of Navigator::Param; logs the text followed by "数据" and the flag count
// followed by "数量".
AnswerRecord LoadAnswerRecord();

// Raises the current unit's member of "stars" (unit index Navigator::Location[0]) to stars when it holds fewer.
void SaveBestStars(int stars);
// Adds the current unit's diamond id (the first item of its unit record) to "diamonds". When it cannot be found,
// sets "M1_CG_ZuanShi" to 1 instead.
void AddDiamond();

}  // namespace QEV_Math_Dati_1_0
