/*
 * Turns one unit of the quiz table from raw JSON into a QuizUnit, or into a reason for refusing
 * it. ReadQuizUnit fetches the members first, then checks them one after another; the first
 * failing check returns at once with its message. The order matters, because later checks count
 * with values stored by earlier ones: the question count bounds the category ends, and these
 * decide how many reflection voices are needed.
 */
#include "games/quiz/maths_quiz/quiz_table.h"

#include <fmt/format.h>

#include "games/common/game_kit.h"

namespace QEV_Math_Dati_1_0 {
namespace {

using JsonMapper_1_0::JsonData;

// The decimal strings of an array member, or nullopt.
std::optional<std::vector<int>> NumbersOf(const JsonData* record, const char* key) {
  // One text that is not a decimal number refuses the whole array; skipping it would shift the
  // later entries to the wrong segment or category.
  const std::optional<std::vector<std::string>> texts = games::StringsOf(games::MemberOf(record, key));
  if (!texts) return std::nullopt;
  std::vector<int> numbers;
  for (const std::string& text : *texts) {
    const std::optional<int> number = games::DecimalOf(text);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

QuizUnitRead Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

}  // namespace

std::vector<int> QuizUnit::CategoryBounds() const {
  // With 10 questions and leixing {4, 7} this gives {0, 4, 7, 10}: the second category runs from
  // bounds[1] + 1 = 5 to bounds[2] = 7.
  std::vector<int> bounds{0};
  bounds.insert(bounds.end(), leixing.begin(), leixing.end());
  bounds.push_back(QuestionCount());
  return bounds;
}

int QuizUnit::SegmentOf(int q) const {
  // Boundaries {3, 7} put questions 0 to 2 in segment 0, 3 to 6 in segment 1 and the rest in
  // segment 2. Any count of boundaries other than one or two means a single segment.
  const std::vector<int>& b = shijian_fenge;
  if (b.size() == 1) return q >= b[0] ? 1 : 0;
  if (b.size() == 2) return q < b[0] ? 0 : q <= b[1] - 1 ? 1 : 2;
  return 0;
}

QuizUnitRead ReadQuizUnit(const JsonData& table, const std::string& unit_key) {
  const JsonData* record = games::MemberOf(&table, unit_key);
  if (!record || !record->IsObject()) return Refused(fmt::format("the table has no unit \"{}\"", unit_key));
  QuizUnit unit;
  const auto tigan = games::StringsOf(games::MemberOf(record, "tigan"));
  const auto yinpin = games::StringsOf(games::MemberOf(record, "yinpin"));
  const auto fansi_audio = games::StringsOf(games::MemberOf(record, "fansi_audio"));
  const auto fenge_audio = games::StringsOf(games::MemberOf(record, "fenge_audio"));
  const auto shijian = NumbersOf(record, "shijian");
  const auto shijian_fenge = NumbersOf(record, "shijian_fenge");
  const auto leixing = NumbersOf(record, "leixing");
  const auto fansi_fenge = games::TextOf(record, "fansi_fenge");
  if (!tigan || tigan->empty()) return Refused("\"tigan\" is no list of question texts");
  unit.tigan = *tigan;
  // Counts unit.tigan, so the texts have to be stored before this line.
  const int n = unit.QuestionCount();
  if (!yinpin || static_cast<int>(yinpin->size()) < n)
    return Refused(fmt::format("\"yinpin\" holds fewer than {} voice names", n));
  unit.yinpin = *yinpin;
  if (!shijian_fenge) return Refused("\"shijian_fenge\" is no list of numbers");
  unit.shijian_fenge = *shijian_fenge;
  // Mirrors SegmentOf: one boundary makes two segments, two make three, and more than two fall
  // back to one.
  const size_t segments = unit.shijian_fenge.size() <= 2 ? unit.shijian_fenge.size() + 1 : 1;
  if (!shijian || shijian->size() < segments)
    return Refused(fmt::format("\"shijian\" holds fewer than {} time limits", segments));
  unit.shijian = *shijian;
  if (!leixing) return Refused("\"leixing\" is no list of numbers");
  // Strictly increasing ends between 1 and n - 1 leave at least one question in every category,
  // the last included.
  for (size_t i = 0; i < leixing->size(); ++i)
    if ((*leixing)[i] < 1 || (*leixing)[i] >= n || (i > 0 && (*leixing)[i] <= (*leixing)[i - 1]))
      return Refused("\"leixing\" is no increasing list of category ends within the questions");
  unit.leixing = *leixing;
  const std::optional<int> fenge = fansi_fenge ? games::DecimalOf(*fansi_fenge) : std::nullopt;
  // Must pass before the bounds are indexed with fansi_fenge below.
  if (!fenge || *fenge < 1 || *fenge > unit.CategoryCount()) return Refused("\"fansi_fenge\" names no category");
  unit.fansi_fenge = *fenge;
  if (!fansi_audio || static_cast<int>(fansi_audio->size()) < unit.CategoryCount() - 1)
    return Refused(fmt::format("\"fansi_audio\" holds fewer than {} voice names", unit.CategoryCount() - 1));
  unit.fansi_audio = *fansi_audio;
  const std::vector<int> bounds = unit.CategoryBounds();
  // With bounds {0, 4, 7, 10} and fansi_fenge 2 this is 7 - 4 = 3, one voice per question of that
  // category.
  const int fenge_questions = bounds[unit.fansi_fenge] - bounds[unit.fansi_fenge - 1];
  if (!fenge_audio || static_cast<int>(fenge_audio->size()) < fenge_questions)
    return Refused(fmt::format("\"fenge_audio\" holds fewer than {} voice names", fenge_questions));
  unit.fenge_audio = *fenge_audio;
  return {std::move(unit), ""};
}

}  // namespace QEV_Math_Dati_1_0
