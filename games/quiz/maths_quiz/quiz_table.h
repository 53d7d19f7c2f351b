#pragma once
// One unit of the maths quiz's table "Json/data_chuangguan", read and checked against the table's rules before the
// quiz uses any of it: a unit that breaks them is refused with the reason, so the quiz never indexes past an array.
//
// Free functions without state, any thread.

#include <optional>
#include <string>
#include <vector>

#include "foundation/json_mapper/json_data.h"

namespace QEV_Math_Dati_1_0 {

struct QuizUnit {
  std::vector<std::string> tigan;        // question texts, N of them
  std::vector<std::string> yinpin;       // voice names, at least N
  std::vector<int> shijian;              // time limits in seconds, one per time segment
  std::vector<int> shijian_fenge;        // first question (from 0) of the second and third segment
  std::vector<int> leixing;              // one-based number of the last question of each category but the last
  int fansi_fenge = 1;                   // the category (from 1) reflected question by question
  std::vector<std::string> fansi_audio;  // reflection voices of the other categories, in order
  std::vector<std::string> fenge_audio;  // reflection voices of the questions of category fansi_fenge

  int QuestionCount() const { return static_cast<int>(tigan.size()); }
  int CategoryCount() const { return static_cast<int>(leixing.size()) + 1; }
  // 0, the boundaries, N: category c (from 0) holds the questions bounds[c] + 1 to bounds[c + 1].
  std::vector<int> CategoryBounds() const;
  // The time segment of question q (from 0).
  int SegmentOf(int q) const;
};

struct QuizUnitRead {
  std::optional<QuizUnit> unit;
  std::string problem;  // why there is no unit
};

// The unit's member of the table, checked:
//   "tigan" 1 or more strings; "yinpin" at least as many strings; "shijian" decimal strings, at least one per
//   segment the boundaries make (up to three); "shijian_fenge" 0 to 2 increasing decimal strings within 1..N-1;
//   "leixing" increasing decimal strings within 1..N-1; "fansi_fenge" a decimal string naming a category;
//   "fansi_audio" a voice per category but that one; "fenge_audio" a voice per question of that category.
QuizUnitRead ReadQuizUnit(const JsonMapper_1_0::JsonData& table, const std::string& unit_key);

}  // namespace QEV_Math_Dati_1_0
